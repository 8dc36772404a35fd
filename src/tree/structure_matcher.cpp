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

// A memo entry: computes the answer the first time.
template <class Compute>
bool Remember(std::int8_t& seen, Compute&& compute) {
    if (seen < 0) seen = compute() ? 1 : 0;
    return seen == 1;
}

}  // namespace

StructureMatcher::StructureMatcher(const StructureModel& model, std::string_view text)
    : model_(model), needle_(FoldAscii(text)) {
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
    storageClass_.fill(kUnseen);
    comdat_.fill(kUnseen);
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
    if (static_cast<std::size_t>(field.offset) + field.size > record.size()) return false;  // no text
    const std::span<const unsigned char> bytes = record.subspan(field.offset, field.size);
    const std::uint64_t v = ReadLittleEndian(bytes);
    switch (field.kind) {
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
        return LabelHas(raw.substr(0, raw.find('\0')));
    }
    case ValueKind::Bytes:
        return bytes_ && Has(ValueText(field.kind, bytes));
    case ValueKind::Guid:
        return Has(ValueText(field.kind, bytes));
    case ValueKind::StorageClass:
        return Remember(storageClass_[v & 0xFF], [&] { return Has(ValueText(field.kind, bytes)); });
    case ValueKind::ComdatSelection:
        return Remember(comdat_[v & 0xFF], [&] { return Has(ValueText(field.kind, bytes)); });
    case ValueKind::SymbolType:
        if (symbolType_.empty()) symbolType_.assign(0x10000, kUnseen);
        return Remember(symbolType_[v & 0xFFFF], [&] { return Has(ValueText(field.kind, bytes)); });
    default: {
        // The text depends on the kind, the width and the value alone.
        const std::uint64_t key = std::uint64_t{static_cast<std::uint8_t>(field.kind)} << 40 |
                                  std::uint64_t{field.size} << 32 | (v & 0xFFFFFFFF);
        const auto it = seen_.find(key);
        if (it != seen_.end()) return it->second;
        return seen_[key] = Has(ValueText(field.kind, bytes));
    }
    }
}

bool StructureMatcher::SectionValueHas(std::int32_t number) {
    if (number > 0 && static_cast<std::uint32_t>(number) <= model_.sections_) {
        if (sectionValue_.empty()) sectionValue_.assign(std::size_t{model_.sections_} + 1, kUnseen);
        return Remember(sectionValue_[static_cast<std::size_t>(number)],
                        [&] { return Has(model_.SectionNumberValue(number)); });
    }
    // Kept apart from the field values by a kind number no field has.
    const std::uint64_t key = std::uint64_t{0xFF} << 40 | static_cast<std::uint32_t>(number);
    const auto it = seen_.find(key);
    if (it != seen_.end()) return it->second;
    return seen_[key] = Has(model_.SectionNumberValue(number));
}

bool StructureMatcher::SymbolIndexHas(std::uint32_t index) {
    if (!pieces_) return Has(model_.SymbolIndexValue(index));
    return DecimalHas(index) || (index < model_.symbols_ && EscapedHas(model_.SymbolNameView(index)));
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

// ---- Nodes ------------------------------------------------------------------------------

bool StructureMatcher::Matches(Id node) {
    if (needle_.empty()) return true;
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
        return auxKindLabel_[static_cast<std::size_t>(model_.AuxOf(B(node)))] || ValueHas(node);
    case NodeKind::AuxField:
        return AuxFieldHas(B(node), F(node));
    case NodeKind::String:
        return StringHas(B(node));
    case NodeKind::Relocation:
        return RelocationHas(node);
    case NodeKind::RelocationField:
        return RelocationFieldHas(node);
    case NodeKind::SectionData:
        return LabelHas(model_.SectionNameView(A(node))) || ValueHas(node);
    default:
        return TextsHave(node);
    }
}

bool StructureMatcher::SectionHas(std::uint32_t section) {
    return LabelHas(model_.ShortNameAt(model_.SectionOffset(section))) || EscapedHas(model_.SectionNameView(section));
}

bool StructureMatcher::SectionFieldHas(std::uint32_t section, std::uint32_t field) {
    if (sectionFieldLabel_[field]) return true;
    if (field == 0) return EscapedHas(model_.SectionNameView(section));
    return FieldHas(SectionFields()[field], ReadRecord(model_.file_, model_.SectionOffset(section), 40).span());
}

bool StructureMatcher::SymbolHas(std::uint32_t record) {
    const std::uint64_t at = model_.SymbolOffset(record);
    if (model_.SymbolOwner(record) != record) {
        // "(*)" and the record's first bytes; its value is the kind's label.
        char label[11] = {'(', '*', ')'};
        const std::string_view first = model_.ShortNameAt(at);
        std::memcpy(label + 3, first.data(), first.size());
        return LabelHas({label, 3 + first.size()}) || auxKindLabel_[static_cast<std::size_t>(model_.AuxOf(record))];
    }
    if (LabelHas(model_.ShortNameAt(at))) return true;
    // The name, the section number with the section's name and the storage class.
    if (!pieces_) return ValueHas(MakeId(NodeKind::Symbol, 0, record));
    if (EscapedHas(model_.SymbolNameView(record)) || SectionValueHas(model_.SectionNumberOf(record))) return true;
    const auto storageClass = static_cast<std::uint8_t>(model_.U8(at + model_.symbolSize_ - 2));
    return Remember(storageClass_[storageClass], [&] { return Has(StorageClassName(storageClass)); });
}

bool StructureMatcher::SymbolFieldHas(std::uint32_t record, std::uint32_t field) {
    if (symbolFieldLabel_[field]) return true;
    const RecordField& f = SymbolFields(model_.Kind())[field];
    const RecordBytes bytes = ReadRecord(model_.file_, model_.SymbolOffset(record), model_.symbolSize_);
    if (model_.SymbolOwner(record) != record) return FieldHas(f, bytes.span());
    switch (field) {
    case 0: {
        // The name, and what it demangles to.
        if (!pieces_) return ValueHas(MakeId(NodeKind::SymbolField, 0, record, field));
        const std::string_view name = model_.SymbolNameView(record);
        return EscapedHas(name) || (MayDemangle(name) && Has(Demangle(name)));
    }
    case 2:
        return SectionValueHas(model_.SectionNumberOf(record));
    default:
        return FieldHas(f, bytes.span());
    }
}

bool StructureMatcher::AuxFieldHas(std::uint32_t record, std::uint32_t field) {
    const AuxKind kind = model_.AuxOf(record);
    if (auxFieldLabel_[static_cast<std::size_t>(kind)][field]) return true;
    const RecordField& f = AuxFields(kind, model_.Kind() == ObjectKind::BigObj)[field];
    // Symbol indexes and the associated section show what they name, as the model writes them.
    if (f.label == "DWORD TagIndex" || f.label == "DWORD SymbolTableIndex" ||
        f.label == "DWORD PointerToNextFunction" || (kind == AuxKind::SectionDefinition && f.label == "WORD Number"))
        return ValueHas(MakeId(NodeKind::AuxField, 0, record, field));
    return FieldHas(f, ReadRecord(model_.file_, model_.SymbolOffset(record), model_.symbolSize_).span());
}

bool StructureMatcher::StringHas(std::uint32_t index) {
    const platform::ByteRange r = model_.Range(MakeId(NodeKind::String, 0, index));
    const auto* p = reinterpret_cast<const char*>(model_.file_.data() + r.first);
    if (LabelHas({p, ::strnlen(p, r.length)})) return true;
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

bool StructureMatcher::ChildrenHave(Id node) {
    for (std::uint32_t row = 0, n = model_.ChildCount(node); row < n; ++row) {
        const Id child = model_.Child(node, row);
        if (Matches(child) || AnyBelow(child)) return true;
    }
    return false;
}

bool StructureMatcher::AnyBelow(Id node) {
    switch (StructureModel::KindOf(node)) {
    case NodeKind::Root:
    case NodeKind::Top:
        return true;  // the walk passes over their children one by one
    default:
        return ChildrenHave(node);
    }
}

std::uint32_t StructureMatcher::NextCandidate(Id parent, std::uint32_t row, std::uint32_t end) {
    for (; row < end; ++row) {
        const Id child = model_.Child(parent, row);
        if (Matches(child) || AnyBelow(child)) return row;
    }
    return end;
}
