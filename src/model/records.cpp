/*
 * Tells which record layout applies to given bytes and hands out the field tables that go with it.
 * The kind of file is read from its opening bytes: signature, version and class id, or the marks
 * of formats that are not COFF. An auxiliary record does not state its owner's kind, so the kind
 * is derived from the owning symbol, and together with the big-obj flag it picks the fields.
 * Nothing here keeps mutable state, and the field and value-kind spans point at compile-time
 * constants, so they stay valid for the whole run.
 */
#include "model/records.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace {

// In big-obj an auxiliary record is 20 bytes: the plain layout with its last (unused or name)
// field 2 bytes longer.
template <std::size_t N>
constexpr std::array<RecordField, N> Widened(const RecordField (&plain)[N]) {
    std::array<RecordField, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = plain[i];
    // Only the last field grows, so the offsets before it hold: the weak external's Unused goes
    // from 10 to 12 bytes at offset 8 and ends at 20.
    out[N - 1].size = static_cast<std::uint8_t>(out[N - 1].size + 2);
    return out;
}
constexpr auto kAuxFunctionBig = Widened(AuxFunctionDefinition::kFields);
constexpr auto kAuxBeginEndBig = Widened(AuxBeginEndFunction::kFields);
constexpr auto kAuxWeakBig = Widened(AuxWeakExternal::kFields);
constexpr auto kAuxFileBig = Widened(AuxFile::kFields);
constexpr auto kAuxClrBig = Widened(AuxClrToken::kFields);
static_assert(FieldsCover(kAuxFunctionBig, 20) && FieldsCover(kAuxBeginEndBig, 20) && FieldsCover(kAuxWeakBig, 20) &&
              FieldsCover(kAuxFileBig, 20) && FieldsCover(kAuxClrBig, 20));

template <class Record>
constexpr auto KindsOf() {
    std::array<ValueKind, Record::kFieldCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = Record::kFields[i].kind;
    return out;
}
constexpr auto kFileHeaderKinds = KindsOf<FileHeader>();
constexpr auto kSectionHeaderKinds = KindsOf<SectionHeaderRecord>();
constexpr auto kSymbolRecordKinds = KindsOf<SymbolRecord>();

}  // namespace

std::string FieldValueText(const RecordField& field, std::span<const unsigned char> record, std::uint16_t machine) {
    // Without this check, subspan would be undefined for a record cut short.
    if (static_cast<std::size_t>(field.offset) + field.size > record.size()) return {};
    return ValueText(field.kind, record.subspan(field.offset, field.size), machine);
}

std::span<const ValueKind> FileHeaderValueKinds() { return kFileHeaderKinds; }
std::span<const ValueKind> SectionHeaderValueKinds() { return kSectionHeaderKinds; }
std::span<const ValueKind> SymbolRecordValueKinds() { return kSymbolRecordKinds; }

AuxKind AuxRecordKind(std::uint8_t storageClass, std::uint16_t type, std::int32_t sectionNumber, std::uint32_t value) {
    // Bits 4 and 5 of the type hold the derived type: 0x20 gives 2, a function.
    const bool function = ((type >> 4) & 3) == kSymDtypeFunction;
    switch (storageClass) {
    case kSymClassFile:
        return AuxKind::File;
    case kSymClassFunction:
        return AuxKind::BeginEndFunction;
    case kSymClassWeakExternal:
        return AuxKind::WeakExternal;
    case kSymClassClrToken:
        return AuxKind::ClrToken;
    case kSymClassExternal:
        // The section number separates these cases. An undefined external with a nonzero value, as
        // a common symbol has, gets None.
        if (function && sectionNumber > 0) return AuxKind::FunctionDefinition;
        if (sectionNumber == 0 && value == 0) return AuxKind::WeakExternal;
        if (sectionNumber == -1) return AuxKind::SectionDefinition;
        return AuxKind::None;
    case kSymClassStatic:
        if (function && sectionNumber > 0) return AuxKind::FunctionDefinition;
        return AuxKind::SectionDefinition;
    default:
        return AuxKind::None;
    }
}

std::string_view AuxKindLabel(AuxKind kind) {
    switch (kind) {
    case AuxKind::None:
        return {};
    case AuxKind::FunctionDefinition:
        return "Function Definition";
    case AuxKind::BeginEndFunction:
        return "Begin/End Function";
    case AuxKind::WeakExternal:
        return "Weak External";
    case AuxKind::File:
        return "File";
    case AuxKind::SectionDefinition:
        return "Section Definition";
    case AuxKind::ClrToken:
        return "CLR Token";
    case AuxKind::kCount:
        break;
    }
    return {};
}

std::span<const RecordField> AuxFields(AuxKind kind, bool bigObj) {
    using Fields = std::span<const RecordField>;
    switch (kind) {
    case AuxKind::None:
        return {};
    case AuxKind::FunctionDefinition:
        // The array and the built-in table share no common type, so one side is made a span
        // explicitly and the other converts to it.
        return bigObj ? Fields(kAuxFunctionBig) : AuxFunctionDefinition::kFields;
    case AuxKind::BeginEndFunction:
        return bigObj ? Fields(kAuxBeginEndBig) : AuxBeginEndFunction::kFields;
    case AuxKind::WeakExternal:
        return bigObj ? Fields(kAuxWeakBig) : AuxWeakExternal::kFields;
    case AuxKind::File:
        return bigObj ? Fields(kAuxFileBig) : AuxFile::kFields;
    case AuxKind::SectionDefinition:
        return bigObj ? Fields(AuxSectionDefinitionBigObj::kFields) : AuxSectionDefinition::kFields;
    case AuxKind::ClrToken:
        return bigObj ? Fields(kAuxClrBig) : AuxClrToken::kFields;
    case AuxKind::kCount:
        break;
    }
    return {};
}

std::int32_t AuxSectionNumber(const RecordView& record, bool bigObj) {
    // The big-obj view serves both layouts because Number lies at offset 12 in each. Number 2 with
    // HighNumber 1 gives 0x10002, section 65538; in plain COFF bytes 16 and 17 are unused and stay
    // out.
    const AuxSectionDefinitionBigObjView big(record.File(), record.Offset());
    std::uint32_t n = big.Number();
    if (bigObj) n |= big.HighNumber() << 16;
    return static_cast<std::int32_t>(n);
}

std::int32_t AuxSectionNumber(std::span<const unsigned char> record, bool bigObj) {
    // 18 bytes are enough for big-obj too, as HighNumber ends there. 0 names no section, since
    // sections count from 1.
    if (record.size() < AuxSectionDefinition::kSize) return 0;
    return AuxSectionNumber(RecordView(record, 0), bigObj);
}

std::string FileAuxName(std::span<const unsigned char> auxBytes) { return ValueText(ValueKind::Text, auxBytes); }

ObjectKind ObjectKindOf(std::span<const unsigned char> file) {
    const BigObjHeaderView header(file, 0);
    // The view reads missing bytes as zero, so the size is tested first: a file of just 00 00 FF
    // FF would otherwise pass as version 0, an import.
    if (file.size() < BigObjHeader::kFields[BigObjHeader::Version].offset + 2u || header.Sig1() != 0 ||
        header.Sig2() != 0xFFFF)
        return ObjectKind::Coff;
    // Decided before the class id, because an import header has other fields at those bytes.
    if (header.Version() == 0) return ObjectKind::Import;
    // May be shorter than 16 bytes here; the size tests below ensure a whole id before it is
    // compared.
    const std::string_view classId = header.ClassID();
    if (header.Version() >= 2 && file.size() >= kBigObjHeaderSize &&
        IsBigObjClassId({reinterpret_cast<const unsigned char*>(classId.data()), classId.size()}))
        return ObjectKind::BigObj;
    if (header.Version() >= 1 && file.size() >= AnonymousHeader::kSize &&
        IsClGlClassId({reinterpret_cast<const unsigned char*>(classId.data()), classId.size()}))
        return ObjectKind::ClGl;
    return ObjectKind::OtherAnonymous;
}

Lookalike LookalikeOf(std::span<const unsigned char> file) {
    // The cast matters where char is signed: 0xC0 would be negative and never equal the file's
    // byte.
    const auto starts = [file](std::string_view magic) {
        return file.size() >= magic.size() &&
               std::equal(magic.begin(), magic.end(), file.begin(),
                          [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
    };
    // Must come first, as an empty file would pass the text test below.
    if (file.empty()) return Lookalike::Empty;
    if (starts("\177ELF")) return Lookalike::Elf;
    if (starts("!<arch>\n") || starts("!<thin>\n")) return Lookalike::Archive;
    // Raw, or in its wrapper header.
    if (starts("BC\xC0\xDE") || starts("\xDE\xC0\x17\x0B")) return Lookalike::Bitcode;
    // MZ, and e_lfanew leading to the PE signature.
    if (starts("MZ") && file.size() >= 0x40) {
        // The 0x40 bytes required above hold this field whole, and 64 bits keep pe + 4 from
        // wrapping.
        const std::uint64_t pe = RecordView(file, 0x3C).Unsigned(0, 4);
        if (pe + 4 <= file.size() && RecordView(file, pe).Bytes(0, 4) == std::string_view("PE\0\0", 4))
            return Lookalike::PeImage;
    }
    // Text: no zero byte and valid UTF-8 in the first 64 KiB (a header always holds zeros).
    const std::span<const unsigned char> head = file.first(std::min<std::size_t>(file.size(), 64 * 1024));
    if (std::find(head.begin(), head.end(), 0) != head.end()) return Lookalike::None;
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    // A failed sequence still means text if the file goes on past head and fewer than 4 bytes
    // remain, 4 being the longest UTF-8 sequence. A 3-byte character starting at byte 65535 leaves
    // 1.
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp;
        const std::size_t n = platform::Utf8Sequence(text.substr(i), cp);
        // A sequence cut by the 64 KiB limit is no fault of the text.
        if (n == 0) return head.size() < file.size() && text.size() - i < 4 ? Lookalike::Text : Lookalike::None;
        i += n;
    }
    return Lookalike::Text;
}
