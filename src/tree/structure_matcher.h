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

#include "model/records.h"
#include "tree/node_kind.h"
#include "tree/structure_model.h"
#include "tree/tree_query.h"

class MatchSink;
struct FieldPlace;

// Answers as looking at the model's Label and Value would, without making the texts of every
// node: each node's row tells its texts as pieces (structure_rows.h), and each piece is asked
// whether it holds the needle; only where the needle could run across two pieces is the whole
// text made. Fixed words and the texts of small value sets are looked at once per needle,
// numbers only when the needle could be one, names where the file holds them. One matcher
// serves one text on one model (which must outlive it).
class StructureMatcher final : public NodeMatcher {
public:
    StructureMatcher(const StructureModel& model, std::string_view text);

    bool Matches(Id node) override;
    bool AnyBelow(Id node) override;
    std::uint32_t NextCandidate(Id parent, std::uint32_t row, std::uint32_t end) override;

    // NextCandidate among the children of a row that has children of one kind only, with that
    // kind's row called directly (the matcher's table points at it).
    template <NodeKind Parent>
    std::uint32_t ScanChildren(Id parent, std::uint32_t row, std::uint32_t end);

    // Asks about another model of the same machine from now on (an archive's next member),
    // keeping what was found of the needle that no model decides: false, and nothing changed,
    // for another machine (whose relocation types read otherwise).
    bool Rebind(const StructureModel& model);
    // The needle, ASCII letters folded (FoldAscii).
    const std::string& Needle() const { return needle_; }

private:
    template <NodeKind K>
    bool KindMayHave(Id node, MatchSink& sink);
    std::uint32_t NextOwnCandidate(Id parent, std::uint32_t row, std::uint32_t end);
    friend class MatchSink;
    // A memo of whether the text of a value holds the needle: 1 yes, 0 no, kUnseen not known yet.
    static constexpr std::int8_t kUnseen = -1;

    bool Has(std::string_view text) const { return text.size() >= needle_.size() && ContainsFolded(text, needle_); }
    // Whether a name may demangle: most names are passed over by a bit of the string table's
    // words or their first byte, without their length.
    [[gnu::always_inline]] bool MayBeDecorated(const StructureModel::NameRef& name) {
        if (name.inTable) {
            const TableWord* word = TableAt(name.tableOffset);
            if (!word || !(word->decorated >> (name.tableOffset % 64) & 1)) return false;
        } else if (name.inPlace.empty() || (name.inPlace[0] != '?' && name.inPlace[0] != '_')) {
            return false;
        }
        return MayDemangle(model_->NameText(name));
    }
    // What the pieces of structure_rows.h hold.
    bool LabelHas(std::string_view raw) const;        // label bytes from the file, as Label decodes them
    bool EscapedHas(std::string_view raw) const;      // file text, as values escape it
    bool NameLabelHas(std::string_view raw) const;    // a name, as labels show it
    bool EscapedNameHas(std::string_view raw) const;  // a name, as values show it
    bool DecimalHas(std::uint64_t v) const;
    [[gnu::always_inline]] bool ValueBytesHas(ValueKind kind, std::span<const unsigned char> bytes, ValueForm form) {
        if (!Possible(kind, form)) return false;
        // The text of a byte or a word depends on its kind, its form and its value alone: made once.
        if (bytes.size() == 1 || bytes.size() == 2) {
            const std::vector<std::int8_t>& memo =
                small_[static_cast<std::size_t>(form)][static_cast<std::size_t>(kind)][bytes.size() - 1];
            const std::uint32_t v = bytes.size() == 1 ? bytes[0] : (bytes[0] | std::uint32_t{bytes[1]} << 8);
            if (v < memo.size() && memo[v] != kUnseen) return memo[v] == 1;
        }
        return ValueBytesAfterMiss(kind, bytes, form);
    }
    bool ValueBytesAfterMiss(ValueKind kind, std::span<const unsigned char> bytes, ValueForm form);
    bool SectionNumberHas(std::int32_t number, ValueForm form);
    bool DemangledHas(std::uint32_t record, const StructureModel::NameRef& name);
    // Whether a fixed word holds the needle, and whether the needle can run across it into a
    // piece beside it; made once per word.
    struct FixedSeen {
        const char* data;
        std::size_t size;
        bool has, crossed;
    };
    [[gnu::always_inline]] const FixedSeen& Fixed(std::string_view text) {
        // The words of the records looked at just now are kept where the hot state is.
        FixedSeen& near = nearFixed_[(reinterpret_cast<std::uintptr_t>(text.data()) >> 3) % kNearFixed];
        if (near.data == text.data() && near.size == text.size()) return near;
        const FixedSeen& seen = fixed_[(reinterpret_cast<std::uintptr_t>(text.data()) >> 3) & (fixed_.size() - 1)];
        near = seen.data == text.data() && seen.size == text.size() ? seen : FixedAfterMiss(text);
        return near;
    }
    const FixedSeen& FixedAfterMiss(std::string_view text);
    std::int8_t& Memo(MemoSlot slot, std::uint32_t key) {
        std::vector<std::int8_t>& memo = memo_[static_cast<std::size_t>(slot)];
        return key < memo.size() ? memo[key] : MemoAfterMiss(memo, key);
    }
    std::int8_t& MemoAfterMiss(std::vector<std::int8_t>& memo, std::uint32_t key);

    bool LabelMatches(Id node);
    bool ValueMatches(Id node);
    // Whether some text below a node, or of a record's fields, may hold the needle.
    bool BelowMayHave(Id node, MatchSink& sink);
    bool SubtreeMayHave(Id node, MatchSink& sink);  // the node's own texts too
    bool FieldsMayHave(const FieldPlace& place, MatchSink& sink);
    // What the matcher knows of a table of fields for its needle: whether a label holds it, and
    // which fields' values may (a bit per field, with their roles and without).
    struct FieldTable {
        const RecordField* fields;
        bool labelsHave;
        std::uint32_t look, lookPlain;
    };
    FieldTable FieldTableOf(std::span<const RecordField> fields) {
        return lastFields_.fields == fields.data() ? lastFields_ : lastFields_ = FieldTableAfterMiss(fields);
    }
    FieldTable FieldTableAfterMiss(std::span<const RecordField> fields);

    // Whether the text from a string table offset (from the size field on) to its string's end
    // holds the needle, as labels (escaped false) or values show it.
    bool TableTextHas(std::uint64_t offset, bool escaped);
    void SearchStringTable();

    const StructureModel* model_;
    std::string needle_;
    // Which kinds of value text the needle can be part of at all, by ValueForm and ValueKind.
    static constexpr std::size_t kValueFormCount = 2;
    std::array<std::array<bool, kValueKindCount>, kValueFormCount> possible_{};
    bool Possible(ValueKind kind, ValueForm form = ValueForm::Field) const {
        return possible_[static_cast<std::size_t>(form)][static_cast<std::size_t>(kind)];
    }
    static constexpr std::size_t kNearFixed = 8;
    std::array<FixedSeen, kNearFixed> nearFixed_{};  // copies of some of fixed_
    // Where the needle holds a joint's character: a matcher of its longest part without them,
    // which every match holds and which lies in one of the joined texts. It tells quickly where
    // no match can be; the texts are made only where it finds its part.
    std::unique_ptr<StructureMatcher> fragment_;
    std::vector<FixedSeen> fixed_;  // open addressing by the word's address; a power of 2 long
    std::vector<FieldTable> fieldTables_;
    FieldTable lastFields_{};  // the table last asked for: most records ask for the same
    // The values of bytes and words by form, kind and width, then the others; made when first needed.
    std::array<std::array<std::array<std::vector<std::int8_t>, 2>, kValueKindCount>, kValueFormCount> small_;
    std::array<std::vector<std::int8_t>, static_cast<std::size_t>(MemoSlot::kCount)> memo_;  // by slot, then key
    std::unordered_map<std::uint64_t, bool> seen_;  // other values, by form and kind
    std::vector<std::int8_t> demangled_;                                                     // by symbol record
    std::string text_;  // a reused buffer for the model's texts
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
    [[gnu::always_inline]] const TableWord* TableAt(std::uint64_t offset) {
        if (!tableSearched_) SearchStringTable();
        const std::uint64_t w = offset / 64;
        if (w >= table_.size() || !(tableAnyWords_[w / 64] >> (w % 64) & 1) || !(table_[w].any >> (offset % 64) & 1))
            return nullptr;
        return &table_[w];
    }
};

// The matcher for a model's text: a StructureMatcher for an object; for an archive, one that
// asks a StructureMatcher of each member's own model about the nodes of that member's tree.
std::unique_ptr<NodeMatcher> MakeStructureMatcher(const StructureModel& model, std::string_view text);
