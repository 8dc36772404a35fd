#include "tree/structure_matcher.h"

#include <charconv>
#include <cstring>

#include "platform/text.h"
#include "tree/dump.h"
#include "tree/structure_layout.h"

using namespace structure_layout;

namespace {

bool OnlyOf(std::string_view needle, std::string_view chars) {
    return needle.find_first_not_of(chars) == std::string_view::npos;
}

std::uint64_t ReadLittleEndian(std::span<const unsigned char> bytes) {
    std::uint64_t v = 0;
    for (std::size_t i = std::min<std::size_t>(bytes.size(), 8); i-- > 0;) v = v << 8 | bytes[i];
    return v;
}

// The characters (ASCII letters folded) that the texts of a value kind are made of, where they
// are few; nullptr where any character may come (names and dates).
using CharSet = std::array<bool, 256>;
const CharSet* TextCharacters(ValueKind kind) {
    const auto make = [](auto&& texts) {
        CharSet set{};
        texts([&set](std::string_view text) {
            for (char c : text) set[static_cast<unsigned char>(FoldAscii(std::string_view(&c, 1))[0])] = true;
        });
        return set;
    };
    // Unnamed values and bits show in hex.
    constexpr std::string_view kHex = "0x0123456789ABCDEF";
    static const CharSet hex = make([&](auto add) { add(kHex); });
    static const CharSet decimal = make([](auto add) { add("0123456789"); });
    static const CharSet signedDecimal = make([](auto add) { add("-0123456789"); });
    static const CharSet bytes = make([](auto add) { add("0123456789ABCDEF "); });
    static const CharSet guid = make([](auto add) { add("0123456789ABCDEF {}-"); });
    static const CharSet storageClass = make([&](auto add) {
        for (int v = 0; v < 256; ++v) add(StorageClassName(static_cast<std::uint8_t>(v)));
    });
    static const CharSet comdat = make([&](auto add) {
        for (int v = 0; v < 256; ++v) add(ComdatSelectionName(static_cast<std::uint8_t>(v)));
    });
    // The base type, the complex type after ", ", other bits in hex after another.
    static const CharSet symbolType = make([&](auto add) {
        for (std::uint16_t v = 0; v < 16; ++v) add(SymbolBaseTypeName(v));
        for (std::uint16_t v = 0; v < 4; ++v) add(SymbolComplexTypeName(static_cast<std::uint16_t>(v << 4)));
        add(", ");
        add(kHex);
    });
    static const CharSet sectionNumber = make([&](auto add) {
        for (std::int32_t v = -2; v <= 0; ++v) add(SectionNumberText(v));
        add("-0123456789");
    });
    // Flag names joined by " | ", the alignment as "ALIGN_16BYTES (16)", the rest in hex.
    static const CharSet sectionFlags = make([&](auto add) {
        for (int bit = 0; bit < 32; ++bit) add(SectionCharacteristicsText(std::uint32_t{1} << bit));
        for (std::uint32_t align = 1; align < 16; ++align) add(SectionCharacteristicsText(align << 20));
        add(" | ()0123456789");
        add(kHex);
    });
    static const CharSet weakSearch = make([&](auto add) {
        for (std::uint32_t v = 0; v < 8; ++v) add(WeakExternalSearchName(v));
        add(kHex);
    });
    switch (kind) {
    case ValueKind::SectionNumber:
        return &sectionNumber;
    case ValueKind::SectionFlags:
        return &sectionFlags;
    case ValueKind::WeakSearch:
        return &weakSearch;
    case ValueKind::Hex:
        return &hex;
    case ValueKind::Decimal:
        return &decimal;
    case ValueKind::SignedDecimal:
        return &signedDecimal;
    case ValueKind::Bytes:
        return &bytes;
    case ValueKind::Guid:
        return &guid;
    case ValueKind::StorageClass:
        return &storageClass;
    case ValueKind::ComdatSelection:
        return &comdat;
    case ValueKind::SymbolType:
        return &symbolType;
    default:
        return nullptr;
    }
}

// A memo entry: computes the answer the first time.
template <class Compute>
bool Remember(std::int8_t& seen, Compute&& compute) {
    if (seen < 0) seen = compute() ? 1 : 0;
    return seen == 1;
}

}  // namespace

StructureMatcher::StructureMatcher(const StructureModel& model, std::string_view text)
    : model_(model), needle_(FoldAscii(text)) {
    for (std::size_t k = 0; k < possible_.size(); ++k) {
        const CharSet* chars = TextCharacters(static_cast<ValueKind>(k));
        possible_[k] = !chars || std::all_of(needle_.begin(), needle_.end(),
                                             [chars](char c) { return (*chars)[static_cast<unsigned char>(c)]; });
    }
    decimal_ = OnlyOf(needle_, "0123456789");
    signed_ = OnlyOf(needle_, "-0123456789");
    hex_ = OnlyOf(needle_, "0123456789abcdefx");
    bytes_ = OnlyOf(needle_, "0123456789abcdef ");
    stringOffset_ = OnlyOf(needle_, "/0123456789");
    // A needle that holds none of these characters and neither starts nor ends with a blank
    // cannot run across a joint: it lies inside one of the joined texts if anywhere.
    pieces_ = !needle_.empty() && needle_.find_first_of(",()") == std::string::npos && needle_.front() != ' ' &&
              needle_.back() != ' ';
    spaced_ = needle_.find(' ') != std::string::npos;
    asciiWord_ = !needle_.empty() && !spaced_ && platform::IsAscii(needle_);
    sectionDefinitionWords_ = Has("Length") || Has("relocations");
    const auto labels = [this](std::span<const RecordField> fields, std::array<bool, 16>& out) {
        for (std::size_t i = 0; i < fields.size() && i < out.size(); ++i) out[i] = Has(fields[i].label);
    };
    labels(SectionFields(), sectionFieldLabel_);
    labels(SymbolFields(model.Kind()), symbolFieldLabel_);
    labels(RelocationFields(), relocationFieldLabel_);
    for (std::size_t k = 0; k < auxKindLabel_.size(); ++k) {
        auxKindLabel_[k] = Has(AuxKindLabel(static_cast<AuxKind>(k)));
        labels(AuxFields(static_cast<AuxKind>(k), model.Kind() == ObjectKind::BigObj), auxFieldLabel_[k]);
    }
    const auto any = [](const std::array<bool, 16>& labels) {
        return std::find(labels.begin(), labels.end(), true) != labels.end();
    };
    anySectionFieldLabel_ = any(sectionFieldLabel_);
    anySymbolFieldLabel_ = any(symbolFieldLabel_);
    anyRelocationFieldLabel_ = any(relocationFieldLabel_);
    std::size_t best = 0, longest = 0;
    for (std::size_t at = 0; at < needle_.size();) {
        const std::size_t end = std::min(needle_.find_first_of(", ()", at), needle_.size());
        if (end - at > longest) best = at, longest = end - at;
        at = end + 1;
    }
    if (longest && longest < needle_.size())
        fragment_ = std::make_unique<StructureMatcher>(model, needle_.substr(best, longest));
    kindLabel_.fill(kUnseen);
}

// ---- Texts ------------------------------------------------------------------------------

bool StructureMatcher::LabelHas(std::string_view raw) const {
    return platform::IsAscii(raw) ? Has(raw) : Has(platform::Cp936ToUtf8(raw));
}

bool StructureMatcher::EscapedHas(std::string_view raw) const {
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F || c == '\\') return Has(EscapeLabel(raw));
    }
    return Has(raw);
}

bool StructureMatcher::DecimalHas(std::uint64_t v) const {
    if (!decimal_) return false;
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return Has({buf, static_cast<std::size_t>(end - buf)});
}

bool StructureMatcher::SignedHas(std::int64_t v) const {
    if (!signed_) return false;
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return Has({buf, static_cast<std::size_t>(end - buf)});
}

bool StructureMatcher::HexHas(std::uint64_t v, int width) const {
    if (!hex_) return false;
    // Lower-case digits: the needle is compared folded.
    char digits[16];
    const auto n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, v, 16).ptr - digits);
    char buf[24] = {'0', 'x'};
    int at = 2;
    for (int pad = width - n; pad > 0; --pad) buf[at++] = '0';
    std::memcpy(buf + at, digits, static_cast<std::size_t>(n));
    return Has({buf, static_cast<std::size_t>(at + n)});
}

bool StructureMatcher::FieldHas(const RecordField& field, std::span<const unsigned char> record) {
    if (!possible_[static_cast<std::size_t>(field.kind)]) return false;
    if (static_cast<std::size_t>(field.offset) + field.size > record.size()) return false;  // no text
    return ValueBytesHas(field.kind, record.subspan(field.offset, field.size));
}

bool StructureMatcher::ValueBytesHas(ValueKind kind, std::span<const unsigned char> bytes) {
    const std::uint64_t v = ReadLittleEndian(bytes);
    if (!bytes.empty() && bytes.size() <= 2) {
        // The text of a byte or a word depends on its kind and its value alone: made once.
        std::vector<std::int8_t>& memo = small_[static_cast<std::size_t>(kind) * 2 + bytes.size() - 1];
        if (memo.empty()) memo.assign(std::size_t{1} << (8 * bytes.size()), kUnseen);
        return Remember(memo[v], [&] { return Has(ValueText(kind, bytes)); });
    }
    switch (kind) {
    case ValueKind::Hex:
        return HexHas(v);
    case ValueKind::Decimal:
        return DecimalHas(v);
    case ValueKind::SignedDecimal: {
        const unsigned bits = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 8) * 8);
        return SignedHas(bits == 0 || bits == 64 ? static_cast<std::int64_t>(v)
                                                 : static_cast<std::int64_t>(v << (64 - bits)) >> (64 - bits));
    }
    case ValueKind::Text: {
        const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return EscapedHas(raw.substr(0, raw.find('\0')));
    }
    case ValueKind::Bytes:
    case ValueKind::Guid:
        return Has(ValueText(kind, bytes));
    default: {
        // The text depends on the kind, the width and the value alone.
        const std::uint64_t key =
            std::uint64_t{static_cast<std::uint8_t>(kind)} << 40 | std::uint64_t{bytes.size()} << 32 | (v & 0xFFFFFFFF);
        const auto it = seen_.find(key);
        if (it != seen_.end()) return it->second;
        return seen_[key] = Has(ValueText(kind, bytes));
    }
    }
}

bool StructureMatcher::SectionValueHas(std::int32_t number) {
    if (number > 0 && static_cast<std::uint32_t>(number) <= model_.sections_) {
        if (sectionValue_.empty()) sectionValue_.assign(std::size_t{model_.sections_} + 1, kUnseen);
        // The number and the section's name in brackets.
        return Remember(sectionValue_[static_cast<std::size_t>(number)], [&] {
            return pieces_ ? DecimalHas(static_cast<std::uint32_t>(number)) ||
                                 SectionNameHas(static_cast<std::uint32_t>(number) - 1, true)
                           : Has(model_.SectionNumberValue(number));
        });
    }
    // Kept apart from the field values by a kind number no field has.
    const std::uint64_t key = std::uint64_t{0xFF} << 40 | static_cast<std::uint32_t>(number);
    const auto it = seen_.find(key);
    if (it != seen_.end()) return it->second;
    return seen_[key] = Has(model_.SectionNumberValue(number));
}

bool StructureMatcher::SymbolIndexHas(std::uint32_t index) {
    if (!pieces_) return Has(model_.SymbolIndexValue(index));
    return DecimalHas(index) || (index < model_.symbols_ && SymbolNameHas(index));
}

bool StructureMatcher::RelocationTypeHas(std::uint16_t type) {
    if (relocationType_.empty()) relocationType_.assign(0x10000, kUnseen);
    return Remember(relocationType_[type], [&] { return Has(RelocationTypeName(model_.machine_, type)); });
}

bool StructureMatcher::ValueHas(Id node) {
    text_.clear();
    model_.AppendValue(node, text_);
    return Has(text_);
}

bool StructureMatcher::TextsHave(Id node) {
    text_.clear();
    model_.AppendRawLabel(node, text_);
    return LabelHas(text_) || ValueHas(node);
}

// ---- Names in the string table ------------------------------------------------------------

namespace {
bool Bit(const std::vector<std::uint64_t>& bits, std::uint64_t at) { return bits[at / 64] >> (at % 64) & 1; }
}  // namespace

void StructureMatcher::SearchStringTable() {
    // One pass over the table instead of a look at each name: the names are spread over it in
    // an order of their own, so each look would be a miss of the cache.
    tableSearched_ = true;
    const StructureModel::TableBytes& classes = model_.StringTableBytes();
    const std::uint64_t n = model_.stringTableLength_;
    std::vector<std::uint64_t> hits(n / 64 + 1, 0);
    const unsigned char* table = model_.file_.data() + model_.stringTable_;
    if (n > 4 && !needle_.empty() && needle_.find('\0') == std::string::npos) {
        // Every place of the needle, found from its last byte in either case; each marks the
        // names that hold it: those from it back to the start of its string.
        const std::size_t last = needle_.size() - 1;
        const char tail = needle_[last];
        const char tails[2] = {tail, tail >= 'a' && tail <= 'z' ? static_cast<char>(tail - 'a' + 'A') : tail};
        for (int c = 0; c < (tails[0] == tails[1] ? 1 : 2); ++c) {
            for (std::uint64_t from = 4 + last; from < n;) {
                const void* hit = std::memchr(table + from, tails[c], static_cast<std::size_t>(n - from));
                if (!hit) break;
                const auto at = static_cast<std::uint64_t>(static_cast<const unsigned char*>(hit) - table);
                from = at + 1;
                if (!ContainsFolded({reinterpret_cast<const char*>(table + at - last), needle_.size()}, needle_))
                    continue;
                for (std::uint64_t o = at - last + 1; o-- > 4 && !Bit(hits, o);) {
                    hits[o / 64] |= std::uint64_t{1} << (o % 64);
                    if (o > 4 && table[o - 1] == 0) break;
                }
            }
        }
    }
    table_.resize(hits.size());
    tableAnyWords_.assign(hits.size() / 64 + 1, 0);
    for (std::size_t w = 0; w < hits.size(); ++w) {
        const std::uint64_t unusual = classes.unusual[w], decorated = classes.decorated[w];
        table_[w] = {hits[w] | unusual | decorated, hits[w], unusual, decorated};
        if (table_[w].any) tableAnyWords_[w / 64] |= std::uint64_t{1} << (w % 64);
    }
}

const StructureMatcher::TableWord* StructureMatcher::TableAt(std::uint64_t offset) {
    if (!tableSearched_) SearchStringTable();
    const std::uint64_t w = offset / 64;
    if (!Bit(tableAnyWords_, w) || !(table_[w].any >> (offset % 64) & 1)) return nullptr;
    return &table_[w];
}

bool StructureMatcher::TableTextHas(std::uint64_t offset, bool escaped) {
    const TableWord* word = TableAt(offset);
    if (!word) return false;
    if (!(word->unusual >> (offset % 64) & 1)) return word->hits >> (offset % 64) & 1;
    bool valid;
    const std::string_view text = model_.StringAt(offset, valid);
    return escaped ? EscapedHas(text) : LabelHas(text);
}

bool StructureMatcher::SymbolNameHas(std::uint32_t record, bool demangled) {
    // As SymbolNameView finds the name.
    const std::uint64_t at = model_.SymbolOffset(record);
    if (model_.U32(at) == 0 && record < model_.symbols_) {
        const std::uint64_t offset = model_.U32(at + 4);
        if (offset < 4 || offset >= model_.stringTableLength_) return false;  // no name
        if (TableTextHas(offset, true)) return true;
        // Demangle says "" where the name is not decorated after all.
        const TableWord* word = demangled ? TableAt(offset) : nullptr;
        return word && (word->decorated >> (offset % 64) & 1) && Has(model_.DemangledName(record));
    }
    const std::string_view name = model_.ShortNameAt(at);
    return EscapedHas(name) || (demangled && MayDemangle(name) && Has(model_.DemangledName(record)));
}

bool StructureMatcher::SectionNameHas(std::uint32_t section, bool escaped) {
    // As SectionNameView finds the name.
    const std::uint64_t h = model_.SectionOffset(section);
    const SectionNameRef ref = ParseSectionName(ReadRecord(model_.file_, h, 8).span().first<8>());
    if (ref.inStringTable && ref.valid && ref.offset >= 4 && ref.offset < model_.stringTableLength_)
        return TableTextHas(ref.offset, escaped);
    const std::string_view raw = model_.ShortNameAt(h);
    return escaped ? EscapedHas(raw) : LabelHas(raw);
}

// ---- Nodes ------------------------------------------------------------------------------

bool StructureMatcher::Matches(Id node) {
    if (needle_.empty()) return true;
    if (fragment_ && !fragment_->Matches(node)) return false;
    switch (StructureModel::KindOf(node)) {
    case NodeKind::Section:
        return SectionHas(A(node));
    case NodeKind::SectionField:
        return SectionFieldHas(A(node), F(node));
    case NodeKind::Symbol:
        return SymbolHas(B(node));
    case NodeKind::SymbolField:
        return SymbolFieldHas(B(node), F(node));
    case NodeKind::AuxKind:
        return AuxKindHas(B(node), model_.AuxOf(B(node)));
    case NodeKind::AuxField: {
        const std::uint32_t record = B(node);
        return AuxFieldHas(record, F(node), model_.AuxOf(record),
                           ReadRecord(model_.file_, model_.SymbolOffset(record), model_.symbolSize_).span());
    }
    case NodeKind::String:
        return StringHas(B(node));
    case NodeKind::Relocation:
        return RelocationHas(node);
    case NodeKind::RelocationField:
        return RelocationFieldHas(node);
    case NodeKind::SectionData:
    case NodeKind::RawData:
    case NodeKind::Relocations:
    case NodeKind::LineNumbers:
        return SectionPartHas(node);
    default:
        return TextsHave(node);
    }
}

bool StructureMatcher::SectionHas(std::uint32_t section) {
    return LabelHas(model_.ShortNameAt(model_.SectionOffset(section))) || SectionNameHas(section, true);
}

bool StructureMatcher::SectionFieldHas(std::uint32_t section, std::uint32_t field) {
    if (sectionFieldLabel_[field]) return true;
    if (field == 0) return SectionNameHas(section, true);
    return FieldHas(SectionFields()[field], ReadRecord(model_.file_, model_.SectionOffset(section), 40).span());
}

bool StructureMatcher::SymbolHas(std::uint32_t record) {
    const std::uint64_t at = model_.SymbolOffset(record);
    if (model_.SymbolOwner(record) != record) {
        // "(*)" and the record's first bytes; its value is the kind's label.
        char label[11] = {'(', '*', ')'};
        const std::string_view first = model_.ShortNameAt(at);
        std::copy(first.begin(), first.end(), label + 3);
        return LabelHas({label, 3 + first.size()}) || auxKindLabel_[static_cast<std::size_t>(model_.AuxOf(record))];
    }
    if (LabelHas(model_.ShortNameAt(at))) return true;
    // The name, the section number with the section's name and the storage class.
    if (!pieces_) return ValueHas(MakeId(NodeKind::Symbol, 0, record));
    if (SymbolNameHas(record) || SectionValueHas(model_.SectionNumberOf(record))) return true;
    const auto storageClass = static_cast<std::uint8_t>(model_.U8(at + model_.symbolSize_ - 2));
    return ValueBytesHas(ValueKind::StorageClass, {&storageClass, 1});
}

bool StructureMatcher::AuxKindHas(std::uint32_t record, AuxKind kind) {
    if (auxKindLabel_[static_cast<std::size_t>(kind)]) return true;
    // "Length", the length and the relocations, ", relocations", then the selection and for an
    // associative one its section: one blank or ", " apart.
    if (kind != AuxKind::SectionDefinition || !pieces_ || spaced_)
        return ValueHas(MakeId(NodeKind::AuxKind, 0, record));
    const std::uint64_t at = model_.SymbolOffset(record);
    if (sectionDefinitionWords_ || DecimalHas(model_.U32(at)) || DecimalHas(model_.U16(at + 4))) return true;
    const auto selection = static_cast<std::uint8_t>(model_.U8(at + 14));
    if (!selection) return false;
    if (ValueBytesHas(ValueKind::ComdatSelection, {&selection, 1})) return true;
    constexpr std::uint8_t kAssociative = 5;
    return selection == kAssociative &&
           SectionValueHas(AuxSectionNumber(ReadRecord(model_.file_, at, model_.symbolSize_).span(),
                                            model_.Kind() == ObjectKind::BigObj));
}

bool StructureMatcher::SectionPartHas(Id node) {
    const NodeKind kind = StructureModel::KindOf(node);
    const std::uint32_t section = A(node);
    if (kind == NodeKind::SectionData) {
        if (SectionNameHas(section, false)) return true;
    } else if (Remember(kindLabel_[static_cast<std::size_t>(kind)], [&] {
                   text_.clear();
                   model_.AppendRawLabel(node, text_);
                   return Has(text_);
               })) {
        return true;
    }
    // A number and Chinese words; the section's characteristics after its number; a count of
    // relocations held in the first relocation is told in words.
    const std::uint64_t h = model_.SectionOffset(section);
    constexpr std::uint32_t kNrelocOvfl = 0x01000000;
    if (!asciiWord_ ||
        (kind == NodeKind::Relocations && (model_.U32(h + 36) & kNrelocOvfl) && model_.U16(h + 32) == 0xFFFF))
        return ValueHas(node);
    switch (kind) {
    case NodeKind::SectionData:
        return DecimalHas(std::uint64_t{section} + 1) ||
               FieldHas(SectionFields()[9], ReadRecord(model_.file_, h, 40).span());
    case NodeKind::RawData:
        return DecimalHas(model_.U32(h + 16));
    case NodeKind::Relocations:
        return DecimalHas(model_.RelocationCount(section));
    default:
        return DecimalHas(model_.LineNumberCount(section));
    }
}

bool StructureMatcher::SymbolFieldHas(std::uint32_t record, std::uint32_t field) {
    if (symbolFieldLabel_[field]) return true;
    const RecordField& f = SymbolFields(model_.Kind())[field];
    const RecordBytes bytes = ReadRecord(model_.file_, model_.SymbolOffset(record), model_.symbolSize_);
    if (model_.SymbolOwner(record) != record) return FieldHas(f, bytes.span());
    switch (field) {
    case 0: {
        // The name, and what it demangles to (made once).
        if (pieces_) return SymbolNameHas(record, true);
        const std::string_view name = model_.SymbolNameView(record);
        text_.clear();
        StructureModel::AppendNameValue(name, MayDemangle(name) ? model_.DemangledName(record) : std::string(), text_);
        return Has(text_);
    }
    case 2:
        return SectionValueHas(model_.SectionNumberOf(record));
    default:
        return FieldHas(f, bytes.span());
    }
}

bool StructureMatcher::AuxFieldHas(std::uint32_t record, std::uint32_t field, AuxKind kind,
                                   std::span<const unsigned char> bytes) {
    if (auxFieldLabel_[static_cast<std::size_t>(kind)][field]) return true;
    const RecordField& f = AuxFields(kind, model_.Kind() == ObjectKind::BigObj)[field];
    // Symbol indexes show what they name, as the model writes them.
    if (f.label == "DWORD TagIndex" || f.label == "DWORD SymbolTableIndex" || f.label == "DWORD PointerToNextFunction")
        return ValueHas(MakeId(NodeKind::AuxField, 0, record, field));
    if (kind == AuxKind::SectionDefinition && f.label == "WORD Number") {
        // The associated section, or the number alone where it names none.
        const std::int32_t number = AuxSectionNumber(bytes, model_.Kind() == ObjectKind::BigObj);
        return number > 0 ? SectionValueHas(number) : DecimalHas(static_cast<std::uint32_t>(number));
    }
    return FieldHas(f, bytes);
}

bool StructureMatcher::StringHas(std::uint32_t index) {
    // The label runs to the string's zero, as the text of a name from its start does.
    if (TableTextHas(model_.strings_[index] - model_.stringTable_, false)) return true;
    if (!stringOffset_) return false;
    // "/" and the offset in the table.
    char buf[24] = {'/'};
    const auto end = std::to_chars(buf + 1, buf + sizeof buf, model_.strings_[index] - model_.stringTable_).ptr;
    return Has({buf, static_cast<std::size_t>(end - buf)});
}

bool StructureMatcher::RelocationHas(Id node) {
    char label[32] = "Relocation ";
    const auto end = std::to_chars(label + 11, label + sizeof label, B(node)).ptr;
    if (Has({label, static_cast<std::size_t>(end - label)})) return true;
    // The address, the type and the symbol, one blank apart; the first of a count held in the
    // first record says so instead.
    const std::uint64_t h = model_.SectionOffset(A(node));
    constexpr std::uint32_t kNrelocOvfl = 0x01000000;
    if (!pieces_ || spaced_ || (B(node) == 0 && (model_.U32(h + 36) & kNrelocOvfl) && model_.U16(h + 32) == 0xFFFF))
        return ValueHas(node);
    const std::uint64_t at = model_.Range(node).first;
    return HexHas(model_.U32(at), 8) || RelocationTypeHas(static_cast<std::uint16_t>(model_.U16(at + 8))) ||
           SymbolIndexHas(model_.U32(at + 4));
}

bool StructureMatcher::RelocationFieldHas(Id node) {
    if (relocationFieldLabel_[F(node)]) return true;
    const std::uint64_t at = model_.Range(model_.Parent(node)).first;
    switch (F(node)) {
    case 0:
        return HexHas(model_.U32(at), 8);
    case 1:
        return SymbolIndexHas(model_.U32(at + 4));
    default:
        return RelocationTypeHas(static_cast<std::uint16_t>(model_.U16(at + 8)));
    }
}

// ---- Passing over -----------------------------------------------------------------------

bool StructureMatcher::SymbolRecordHas(std::uint32_t record) {
    const Id node = MakeId(NodeKind::Symbol, 0, record);
    if (anySymbolFieldLabel_ || !pieces_) return Matches(node) || ChildrenHave(node);
    // The node's value is made of its name, section and storage class, which its fields show
    // too: each is looked at once.
    const std::uint64_t at = model_.SymbolOffset(record);
    if (LabelHas(model_.ShortNameAt(at)) || SymbolNameHas(record, true)) return true;
    if (SectionValueHas(model_.SectionNumberOf(record))) return true;
    const RecordBytes bytes = ReadRecord(model_.file_, at, model_.symbolSize_);
    const std::span<const RecordField> fields = SymbolFields(model_.Kind());
    for (std::uint32_t f : {1, 3, 4, 5})
        if (FieldHas(fields[f], bytes.span())) return true;
    for (std::uint32_t k = 1, n = model_.AuxCount(record); k <= n; ++k)
        if (AuxRecordHas(record + k)) return true;
    return false;
}

bool StructureMatcher::AuxRecordHas(std::uint32_t record) {
    if (SymbolHas(record)) return true;
    if (anySymbolFieldLabel_) return true;
    const RecordBytes bytes = ReadRecord(model_.file_, model_.SymbolOffset(record), model_.symbolSize_);
    for (const RecordField& f : SymbolFields(model_.Kind()))
        if (FieldHas(f, bytes.span())) return true;
    const AuxKind kind = model_.AuxOf(record);
    if (kind == AuxKind::None) return false;
    if (AuxKindHas(record, kind)) return true;
    const auto fields = static_cast<std::uint32_t>(AuxFields(kind, model_.Kind() == ObjectKind::BigObj).size());
    for (std::uint32_t f = 0; f < fields; ++f)
        if (AuxFieldHas(record, f, kind, bytes.span())) return true;
    return false;
}

bool StructureMatcher::RelocationRecordHas(std::uint32_t section, std::uint32_t index) {
    const Id node = MakeId(NodeKind::Relocation, section, index);
    if (anyRelocationFieldLabel_) return true;
    if (RelocationHas(node)) return true;
    // Its value is its fields' values joined, unless it is the count of an overflowing table.
    const std::uint64_t h = model_.SectionOffset(section);
    constexpr std::uint32_t kNrelocOvfl = 0x01000000;
    if (pieces_ && !spaced_ && !(index == 0 && (model_.U32(h + 36) & kNrelocOvfl) && model_.U16(h + 32) == 0xFFFF))
        return false;
    return ChildrenHave(node);
}

bool StructureMatcher::SectionDataHas(std::uint32_t section) {
    // The section's node, its raw data, its relocations one by one and its line numbers.
    if (SectionPartHas(MakeId(NodeKind::SectionData, section))) return true;
    if (model_.HasRawData(section) && SectionPartHas(MakeId(NodeKind::RawData, section))) return true;
    if (const std::uint32_t n = model_.RelocationCount(section)) {
        if (SectionPartHas(MakeId(NodeKind::Relocations, section))) return true;
        for (std::uint32_t i = 0; i < n; ++i)
            if (RelocationRecordHas(section, i)) return true;
    }
    if (model_.LineNumberCount(section)) {
        const Id lines = MakeId(NodeKind::LineNumbers, section);
        if (Matches(lines) || ChildrenHave(lines)) return true;
    }
    return false;
}

bool StructureMatcher::SectionRecordHas(std::uint32_t section) {
    if (anySectionFieldLabel_ || SectionHas(section)) return true;  // the name field shows the node's value
    const RecordBytes bytes = ReadRecord(model_.file_, model_.SectionOffset(section), 40);
    const std::span<const RecordField> fields = SectionFields();
    for (std::size_t f = 1; f < fields.size(); ++f)
        if (FieldHas(fields[f], bytes.span())) return true;
    return false;
}

bool StructureMatcher::ChildrenHave(Id node) {
    for (std::uint32_t row = 0, n = model_.ChildCount(node); row < n; ++row) {
        const Id child = model_.Child(node, row);
        if (Matches(child) || AnyBelow(child)) return true;
    }
    return false;
}

bool StructureMatcher::AnyBelow(Id node) {
    if (fragment_ && !fragment_->AnyBelow(node)) return false;
    switch (StructureModel::KindOf(node)) {
    case NodeKind::Root:
    case NodeKind::Top:
        return true;  // the walk passes over their children one by one
    case NodeKind::Relocations:
        for (std::uint32_t i = 0, n = model_.RelocationCount(A(node)); i < n; ++i)
            if (RelocationRecordHas(A(node), i)) return true;
        return false;
    default:
        return ChildrenHave(node);
    }
}

std::uint32_t StructureMatcher::NextCandidate(Id parent, std::uint32_t row, std::uint32_t end) {
    if (!fragment_) return NextOwnCandidate(parent, row, end);
    for (;; ++row) {
        row = fragment_->NextCandidate(parent, row, end);
        if (row == end || NextOwnCandidate(parent, row, row + 1) == row) return row;
    }
}

std::uint32_t StructureMatcher::NextOwnCandidate(Id parent, std::uint32_t row, std::uint32_t end) {
    using Top = StructureModel::Top;
    if (StructureModel::KindOf(parent) == NodeKind::Top && !needle_.empty()) {
        // The big tables, record by record without their nodes.
        switch (static_cast<Top>(B(parent))) {
        case Top::SymbolTable:
            while (row < end && !SymbolRecordHas(model_.primaries_[row])) ++row;
            return row;
        case Top::SectionTable:
            while (row < end && !SectionRecordHas(row)) ++row;
            return row;
        case Top::SectionData:
            while (row < end && !SectionDataHas(model_.dataSections_[row])) ++row;
            return row;
        case Top::StringTable:
            if (row == 0) break;
            while (row < end && !StringHas(row - 1)) ++row;
            return row;
        default:
            break;
        }
    }
    for (; row < end; ++row) {
        const Id child = model_.Child(parent, row);
        if (Matches(child) || AnyBelow(child)) return row;
    }
    return end;
}
