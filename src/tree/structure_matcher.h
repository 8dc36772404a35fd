// Which nodes of a structure model hold a text, told from the file's bytes and the decoders.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/decode.h"
#include "tree/structure_model.h"
#include "tree/tree_query.h"

// Answers as looking at the model's Label and Value would, without making the texts of every
// node: fixed labels and the texts of small value sets are looked at once per text, numbers
// only when the text could be one, names where the file holds them; whole records are passed
// over when nothing in them holds the text. One matcher serves one text on one model (which
// must outlive it).
class StructureMatcher final : public NodeMatcher {
public:
    StructureMatcher(const StructureModel& model, std::string_view text);

    bool Matches(Id node) override;
    bool AnyBelow(Id node) override;
    std::uint32_t NextCandidate(Id parent, std::uint32_t row, std::uint32_t end) override;

private:
    using NodeKind = StructureModel::NodeKind;
    // A memo of whether the text of a value holds the needle: 1 yes, 0 no, kUnseen not known yet.
    static constexpr std::int8_t kUnseen = -1;

    bool Has(std::string_view text) const { return ContainsFolded(text, needle_); }
    bool LabelHas(std::string_view raw) const;    // raw label bytes, as Label decodes them
    bool EscapedHas(std::string_view raw) const;  // file text, as values escape it
    bool DecimalHas(std::uint64_t v) const;
    bool SignedHas(std::int64_t v) const;
    bool HexHas(std::uint64_t v, int width = 0) const;  // "0x" and at least width digits
    // The value text of a field as FieldValueText makes it from the record's bytes; of a value
    // as ValueText makes it.
    bool FieldHas(const RecordField& field, std::span<const unsigned char> record);
    bool ValueBytesHas(ValueKind kind, std::span<const unsigned char> bytes);
    bool SectionValueHas(std::int32_t number);  // the model's SectionNumberValue
    bool SymbolIndexHas(std::uint32_t index);   // the model's SymbolIndexValue
    bool RelocationTypeHas(std::uint16_t type);
    bool TextsHave(Id node);  // the model's own texts, for nodes without a quicker way
    bool ValueHas(Id node);   // the model's value text

    // A primary symbol record's node and all below it; an auxiliary record's the same way.
    bool SymbolRecordHas(std::uint32_t record);
    bool AuxRecordHas(std::uint32_t record);
    bool SectionRecordHas(std::uint32_t section);  // a section header's node and its fields
    bool AuxKindHas(std::uint32_t record, AuxKind kind);
    bool SectionPartHas(Id node);                // a section's node under "Section Data" and its parts
    bool SectionDataHas(std::uint32_t section);  // that node and all below it
    bool RelocationRecordHas(std::uint32_t section, std::uint32_t index);  // a relocation and its fields
    bool SymbolHas(std::uint32_t record);
    bool SectionNameHas(std::uint32_t section, bool escaped);  // as labels or values show it
    // The name as values show it, and with demangled what it demangles to.
    bool SymbolNameHas(std::uint32_t record, bool demangled = false);
    // Whether the text from a string table offset (from the size field on) to its string's end
    // holds the needle, as labels (escaped false) or values show it.
    bool TableTextHas(std::uint64_t offset, bool escaped);
    void SearchStringTable();
    bool SymbolFieldHas(std::uint32_t record, std::uint32_t field);
    bool AuxFieldHas(std::uint32_t record, std::uint32_t field, AuxKind kind, std::span<const unsigned char> bytes);
    bool SectionHas(std::uint32_t section);
    bool SectionFieldHas(std::uint32_t section, std::uint32_t field);
    bool StringHas(std::uint32_t index);
    bool RelocationHas(Id node);
    bool RelocationFieldHas(Id node);
    bool ChildrenHave(Id node);
    std::uint32_t NextOwnCandidate(Id parent, std::uint32_t row, std::uint32_t end);

    const StructureModel& model_;
    std::string needle_;
    // Which kinds of value text the needle can be part of at all, by ValueKind.
    std::array<bool, 16> possible_{};
    // Which kinds of text the needle can be part of at all.
    bool decimal_ = false, signed_ = false, hex_ = false, bytes_ = false, stringOffset_ = false;
    // Texts joined by ", ", " (" and ")" hold the needle only where one of them does.
    bool pieces_ = false;
    bool spaced_ = false;  // the needle has a blank
    // Where the needle holds a joint's character: a matcher of its longest part without them,
    // which every match holds and which lies in one of the joined texts. It tells quickly where
    // no match can be; the texts are made only where it finds its part.
    std::unique_ptr<StructureMatcher> fragment_;
    // ASCII without blanks: it cannot reach into the Chinese words that some values end with.
    bool asciiWord_ = false;
    bool sectionDefinitionWords_ = false;  // the words of a section definition's value
    bool anySectionFieldLabel_ = false, anySymbolFieldLabel_ = false, anyRelocationFieldLabel_ = false;
    std::array<std::int8_t, 64> kindLabel_;  // the fixed labels of kinds of nodes
    std::array<bool, 16> sectionFieldLabel_{}, symbolFieldLabel_{}, relocationFieldLabel_{};
    std::array<bool, 8> auxKindLabel_{};
    std::array<std::array<bool, 16>, 8> auxFieldLabel_{};
    // The values of bytes and words by kind and width, then the others; made when first needed.
    std::array<std::vector<std::int8_t>, 32> small_;
    std::vector<std::int8_t> relocationType_, sectionValue_;
    std::unordered_map<std::uint64_t, bool> seen_;                         // other values, by kind
    std::string text_;                                                     // a reused buffer for the model's texts
    // A bit per string table byte, 64 bytes a word: the text from there to its string's end
    // holds the needle; the model's unusual and decorated bits; any of them. Together, so that a
    // name is looked up in one place. Made at the first name looked up in the table.
    struct TableWord {
        std::uint64_t any, hits, unusual, decorated;
    };
    std::vector<TableWord> table_;
    std::vector<std::uint64_t> tableAnyWords_;  // a bit per word whose any is not zero: stays in the cache
    bool tableSearched_ = false;
    // The word of an offset when it has any bit there, else nullptr.
    const TableWord* TableAt(std::uint64_t offset);
};
