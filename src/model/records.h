// Every record the model reads, described once: its fields in order, each with its label in the
// tree, its offset and size inside the record, how its value reads and its role (what it names
// or counts). A description gives its field table (kFields), an index per field (the Field enum),
// and a view with one named accessor per field that reads the file's bytes in place, safely:
// bytes past the end of the file read as zero. The layouts are those of Microsoft's PE/COFF
// format document (its object file, section table and symbol table chapters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "model/coff_image.h"
#include "model/decode.h"
#include "model/field_tables.h"
#include "model/number_text.h"

// What a field names or counts beyond its own value: where the tree links it to and what it
// adds to the value ("3 (.text)").
enum class FieldRole : std::uint8_t {
    None,
    SectionName,            // a section's Name: in place, or "/123" or "//AAAAAA" into the string table
    SymbolName,             // a symbol's name: in place, or 4 zero bytes and a string-table offset
    SectionNumber,          // a symbol's section: 1-based, or UNDEFINED, ABSOLUTE, DEBUG
    AssociatedSection,      // a section definition's Number: the section a COMDAT goes with
    AssociatedSectionHigh,  // its high 16 bits (big-obj)
    SymbolIndex,            // an index into the symbol table
    OptionalSymbolIndex,    // the same, 0 meaning none
    SymbolTable,            // the file offset of the symbol table
    RawData,                // where a section's contents lie
    Relocations,            // where a section's relocations lie, and how many there are
    LineNumbers,            // the same for its line numbers
    SymbolValue,            // a symbol's Value: the flags of "@feat.00", the compiler of "@comp.id"
};

// One field of a record.
struct RecordField {
    std::string_view label;  // its type word and name, as the format names it
    std::uint8_t offset;
    std::uint8_t size;
    ValueKind kind;
    FieldRole role = FieldRole::None;
    // Its name alone, unique in its record: where the format gives two fields one name
    // ("BYTE[] Unused"), a digit tells them apart ("Unused1", "Unused2").
    std::string_view name = {};
};

// Whether a field holds a number (1, 2 or 4 bytes, little-endian), and whether it reads as two's
// complement (section numbers); a name, reserved bytes or a GUID hold none.
constexpr bool IsNumberField(const RecordField& f) {
    return (f.size == 1 || f.size == 2 || f.size == 4) && f.kind != ValueKind::Text && f.kind != ValueKind::Bytes &&
           f.kind != ValueKind::Guid;
}
constexpr bool IsSignedKind(ValueKind kind) {
    return kind == ValueKind::SectionNumber || kind == ValueKind::SignedDecimal;
}
// What a field's bytes are, by its size and kind: "u8", "u16", "u32" (unsigned), "i8", "i16",
// "i32" (two's complement), "text" (a name padded with zeros), "guid" and "bytes" (any other).
constexpr std::string_view FieldTypeName(const RecordField& f) {
    if (f.kind == ValueKind::Text) return "text";
    if (f.kind == ValueKind::Guid) return "guid";
    if (!IsNumberField(f)) return "bytes";
    constexpr std::string_view kUnsigned[] = {"", "u8", "u16", "", "u32"}, kSigned[] = {"", "i8", "i16", "", "i32"};
    return IsSignedKind(f.kind) ? kSigned[f.size] : kUnsigned[f.size];
}

// The value text of a field read from the record's bytes; "" when the record is too short to
// hold the field. machine names the relocation types.
std::string FieldValueText(const RecordField& field, std::span<const unsigned char> record, std::uint16_t machine = 0);

// Whether fields lie in order from offset 0, each where the last ended, and fill size bytes.
constexpr bool FieldsCover(std::span<const RecordField> fields, std::size_t size) {
    std::size_t at = 0;
    for (const RecordField& f : fields) {
        if (f.offset != at) return false;
        at += f.size;
    }
    return at == size;
}

// Whether each field's label is its type word, a space and its name (or its name without the
// digit that tells two fields of one name apart).
constexpr bool LabelEndsWithName(std::string_view label, std::string_view name) {
    return !name.empty() && label.size() > name.size() && label.substr(label.size() - name.size()) == name &&
           label[label.size() - name.size() - 1] == ' ';
}
constexpr bool NamedAsLabelled(std::span<const RecordField> fields) {
    for (const RecordField& f : fields) {
        std::string_view shared = f.name;
        while (!shared.empty() && shared.back() >= '0' && shared.back() <= '9') shared.remove_suffix(1);
        if (!LabelEndsWithName(f.label, f.name) && !LabelEndsWithName(f.label, shared)) return false;
    }
    return true;
}

// The field that holds the byte at offset inside the record; nullptr for none.
constexpr const RecordField* FieldAt(std::span<const RecordField> fields, std::uint32_t offset) {
    for (const RecordField& f : fields)
        if (offset >= f.offset && offset < std::uint32_t{f.offset} + f.size) return &f;
    return nullptr;
}

// A record at an offset of the file's bytes.
class RecordView {
public:
    RecordView(std::span<const unsigned char> file, std::uint64_t at) : file_(file), at_(at) {}
    std::uint64_t Offset() const { return at_; }
    std::span<const unsigned char> File() const { return file_; }
    // Whether the file holds the record's first byte / all of its size bytes.
    bool Starts() const { return at_ < file_.size(); }
    bool Fits(std::uint64_t size) const { return at_ + size <= file_.size(); }

    // A field's bytes as far as the file holds them.
    std::string_view Bytes(std::uint32_t offset, std::uint32_t size) const {
        const std::uint64_t first = at_ + offset;
        if (first >= file_.size()) return {};
        const std::uint64_t n = file_.size() - first < size ? file_.size() - first : size;
        return {reinterpret_cast<const char*>(file_.data() + first), static_cast<std::size_t>(n)};
    }
    std::string_view Bytes(const RecordField& f) const { return Bytes(f.offset, f.size); }
    // A little-endian field of up to 4 bytes; the bytes the file lacks read as zero.
    std::uint32_t Unsigned(std::uint32_t offset, std::uint32_t size) const {
        const std::uint64_t first = at_ + offset;
        if (first + size <= file_.size()) {
            const unsigned char* p = file_.data() + first;
            if (size == 4) {
                std::uint32_t v;
                std::memcpy(&v, p, 4);
                return v;
            }
            if (size == 2) return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
            if (size == 1) return p[0];
        }
        std::uint32_t v = 0;
        for (std::uint32_t i = 0; i < size; ++i)
            if (first + i < file_.size()) v |= std::uint32_t{file_[first + i]} << (8 * i);
        return v;
    }
    std::int32_t Signed(std::uint32_t offset, std::uint32_t size) const {
        const std::uint32_t v = Unsigned(offset, size);
        return size >= 4 ? static_cast<std::int32_t>(v)
                         : static_cast<std::int32_t>(v << (32 - 8 * size)) >> (32 - 8 * size);
    }

protected:
    template <ValueKind K, std::uint32_t Offset, std::uint32_t Size>
    auto Read() const {
        if constexpr (Size > 4 || K == ValueKind::Text) return Bytes(Offset, Size);
        else if constexpr (IsSignedKind(K))
            return Signed(Offset, Size);
        else
            return Unsigned(Offset, Size);
    }

private:
    std::span<const unsigned char> file_;
    std::uint64_t at_;
};

// A record's bytes (or n of them from its start), zero where the file ends before the record
// does: what the value texts of its fields are made from. They are read in place where the file
// holds them all, copied out where it does not.
class RecordBytes {
public:
    RecordBytes(const RecordView& view, std::size_t n) {
        const std::string_view have = view.Bytes(0, static_cast<std::uint32_t>(n < sizeof copy_ ? n : sizeof copy_));
        if (have.size() == n) {
            bytes_ = {reinterpret_cast<const unsigned char*>(have.data()), n};
            return;
        }
        std::memset(copy_, 0, sizeof copy_);
        if (!have.empty()) std::memcpy(copy_, have.data(), have.size());
        bytes_ = {copy_, n < sizeof copy_ ? n : sizeof copy_};
    }
    // A field's bytes.
    RecordBytes(const RecordView& view, const RecordField& field)
        : RecordBytes(RecordView(view.File(), view.Offset() + field.offset), field.size) {}
    RecordBytes(const RecordBytes&) = delete;
    RecordBytes& operator=(const RecordBytes&) = delete;
    std::span<const unsigned char> span() const { return bytes_; }

private:
    unsigned char copy_[64];
    std::span<const unsigned char> bytes_;
};

// ---- The descriptions ----------------------------------------------------------------------
// MS_RECORD(Name, size, FIELDS) makes struct Name (kSize, the Field enum, kFields) and class
// NameView (one accessor per field) from FIELDS, a list of F(name, label, offset, size, kind,
// role) entries. An accessor returns a field of up to 4 bytes as a number (signed for section
// numbers), a longer one or a text as its bytes.

#define MS_FIELD_ENUM(name, label, offset, size, kind, role) name,
#define MS_FIELD_SPEC(name, label, offset, size, kind, role) \
    {label, offset, size, ValueKind::kind, FieldRole::role, #name},
#define MS_FIELD_GET(name, label, offset, size, kind, role) \
    auto name() const { return Read<ValueKind::kind, offset, size>(); }
#define MS_RECORD(Name, recordSize, FIELDS)                               \
    struct Name {                                                         \
        static constexpr std::uint32_t kSize = recordSize;                \
        enum Field : std::uint8_t { FIELDS(MS_FIELD_ENUM) kFieldCount };  \
        static constexpr RecordField kFields[] = {FIELDS(MS_FIELD_SPEC)}; \
    };                                                                    \
    static_assert(FieldsCover(Name::kFields, Name::kSize));               \
    static_assert(NamedAsLabelled(Name::kFields));                        \
    class Name##View : public RecordView {                                \
    public:                                                               \
        using RecordView::RecordView;                                     \
        FIELDS(MS_FIELD_GET)                                              \
    };

// The file header, at offset 0 of a plain COFF object.
#define MS_FILE_HEADER(F)                                                         \
    F(Machine, "WORD Machine", 0, 2, Machine, None)                               \
    F(NumberOfSections, "WORD NumberOfSections", 2, 2, Decimal, None)             \
    F(TimeDateStamp, "DWORD TimeDateStamp", 4, 4, TimeDateStamp, None)            \
    F(PointerToSymbolTable, "DWORD PointerToSymbolTable", 8, 4, Hex, SymbolTable) \
    F(NumberOfSymbols, "DWORD NumberOfSymbols", 12, 4, Decimal, None)             \
    F(SizeOfOptionalHeader, "WORD SizeOfOptionalHeader", 16, 2, Decimal, None)    \
    F(Characteristics, "WORD Characteristics", 18, 2, FileFlags, None)
MS_RECORD(FileHeader, 20, MS_FILE_HEADER)

// The header of a big-obj file (ANON_OBJECT_HEADER_BIGOBJ): up to 2^31 sections, 20-byte symbols.
#define MS_BIGOBJ_HEADER(F)                                                        \
    F(Sig1, "WORD Sig1", 0, 2, Hex, None)                                          \
    F(Sig2, "WORD Sig2", 2, 2, Hex, None)                                          \
    F(Version, "WORD Version", 4, 2, Decimal, None)                                \
    F(Machine, "WORD Machine", 6, 2, Machine, None)                                \
    F(TimeDateStamp, "DWORD TimeDateStamp", 8, 4, TimeDateStamp, None)             \
    F(ClassID, "BYTE[] ClassID", 12, 16, Guid, None)                               \
    F(SizeOfData, "DWORD SizeOfData", 28, 4, Decimal, None)                        \
    F(Flags, "DWORD Flags", 32, 4, Hex, None)                                      \
    F(MetaDataSize, "DWORD MetaDataSize", 36, 4, Decimal, None)                    \
    F(MetaDataOffset, "DWORD MetaDataOffset", 40, 4, Hex, None)                    \
    F(NumberOfSections, "DWORD NumberOfSections", 44, 4, Decimal, None)            \
    F(PointerToSymbolTable, "DWORD PointerToSymbolTable", 48, 4, Hex, SymbolTable) \
    F(NumberOfSymbols, "DWORD NumberOfSymbols", 52, 4, Decimal, None)
MS_RECORD(BigObjHeader, 56, MS_BIGOBJ_HEADER)

// Any other header with the anonymous signature (Sig1 0, Sig2 0xFFFF) starts like big-obj's, up
// to its SizeOfData (ANON_OBJECT_HEADER).
struct AnonymousHeader {
    static constexpr std::uint32_t kSize = 32;
    static constexpr std::span<const RecordField> kFields =
        std::span<const RecordField>(BigObjHeader::kFields).first(BigObjHeader::SizeOfData + 1);
};
static_assert(FieldsCover(AnonymousHeader::kFields, AnonymousHeader::kSize));

// The header of a short import object (IMPORT_OBJECT_HEADER); the symbol and DLL names follow it.
#define MS_IMPORT_HEADER(F)                                            \
    F(Sig1, "WORD Sig1", 0, 2, Hex, None)                              \
    F(Sig2, "WORD Sig2", 2, 2, Hex, None)                              \
    F(Version, "WORD Version", 4, 2, Decimal, None)                    \
    F(Machine, "WORD Machine", 6, 2, Machine, None)                    \
    F(TimeDateStamp, "DWORD TimeDateStamp", 8, 4, TimeDateStamp, None) \
    F(SizeOfData, "DWORD SizeOfData", 12, 4, Decimal, None)            \
    F(OrdinalHint, "WORD OrdinalHint", 16, 2, Decimal, None)           \
    F(Type, "WORD Type", 18, 2, ImportTypeWord, None)
MS_RECORD(ImportHeader, 20, MS_IMPORT_HEADER)

// One section header; the table follows the file header.
#define MS_SECTION_HEADER(F)                                                        \
    F(Name, "BYTE[] Name", 0, 8, Text, SectionName)                                 \
    F(Misc, "union Misc", 8, 4, Hex, None)                                          \
    F(VirtualAddress, "DWORD VirtualAddress", 12, 4, Hex, None)                     \
    F(SizeOfRawData, "DWORD SizeOfRawData", 16, 4, Hex, None)                       \
    F(PointerToRawData, "DWORD PointerToRawData", 20, 4, Hex, RawData)              \
    F(PointerToRelocations, "DWORD PointerToRelocations", 24, 4, Hex, Relocations)  \
    F(PointerToLinenumbers, "DWORD PointerToLinenumbers", 28, 4, Hex, LineNumbers)  \
    F(NumberOfRelocations, "WORD NumberOfRelocations", 32, 2, Decimal, Relocations) \
    F(NumberOfLinenumbers, "WORD NumberOfLinenumbers", 34, 2, Decimal, LineNumbers) \
    F(Characteristics, "DWORD Characteristics", 36, 4, SectionFlags, None)
MS_RECORD(SectionHeaderRecord, 40, MS_SECTION_HEADER)

// One symbol record of a plain COFF object, and of a big-obj file (a 32-bit section number).
#define MS_SYMBOL_RECORD(F)                                                      \
    F(ShortName, "BYTE[] ShortName", 0, 8, Text, SymbolName)                     \
    F(Value, "DWORD Value", 8, 4, Hex, SymbolValue)                              \
    F(SectionNumber, "SHORT SectionNumber", 12, 2, SectionNumber, SectionNumber) \
    F(Type, "WORD Type", 14, 2, SymbolType, None)                                \
    F(StorageClass, "BYTE StorageClass", 16, 1, StorageClass, None)              \
    F(NumberOfAuxSymbols, "BYTE NumberOfAuxSymbols", 17, 1, Decimal, None)
MS_RECORD(SymbolRecord, 18, MS_SYMBOL_RECORD)
#define MS_BIGOBJ_SYMBOL_RECORD(F)                                              \
    F(ShortName, "BYTE[] ShortName", 0, 8, Text, SymbolName)                    \
    F(Value, "DWORD Value", 8, 4, Hex, SymbolValue)                             \
    F(SectionNumber, "LONG SectionNumber", 12, 4, SectionNumber, SectionNumber) \
    F(Type, "WORD Type", 16, 2, SymbolType, None)                               \
    F(StorageClass, "BYTE StorageClass", 18, 1, StorageClass, None)             \
    F(NumberOfAuxSymbols, "BYTE NumberOfAuxSymbols", 19, 1, Decimal, None)
MS_RECORD(BigObjSymbolRecord, 20, MS_BIGOBJ_SYMBOL_RECORD)

// The other reading of a symbol's 8 name bytes: zero, then the name's string-table offset.
#define MS_SYMBOL_LONG_NAME(F)                 \
    F(Zeroes, "DWORD Zeroes", 0, 4, Hex, None) \
    F(Offset, "DWORD Offset", 4, 4, Decimal, None)
MS_RECORD(SymbolLongName, 8, MS_SYMBOL_LONG_NAME)

// The auxiliary records, 18 bytes in plain COFF. In big-obj each is 20: the same fields with the
// last 2 bytes longer, but for the section definition, which has a layout of its own.
#define MS_AUX_FUNCTION_DEFINITION(F)                                                            \
    F(TagIndex, "DWORD TagIndex", 0, 4, Decimal, OptionalSymbolIndex)                            \
    F(TotalSize, "DWORD TotalSize", 4, 4, Decimal, None)                                         \
    F(PointerToLinenumber, "DWORD PointerToLinenumber", 8, 4, Hex, None)                         \
    F(PointerToNextFunction, "DWORD PointerToNextFunction", 12, 4, Decimal, OptionalSymbolIndex) \
    F(Unused, "BYTE[] Unused", 16, 2, Bytes, None)
MS_RECORD(AuxFunctionDefinition, 18, MS_AUX_FUNCTION_DEFINITION)
#define MS_AUX_BEGIN_END_FUNCTION(F)                                                             \
    F(Unused1, "BYTE[] Unused", 0, 4, Bytes, None)                                               \
    F(Linenumber, "WORD Linenumber", 4, 2, Decimal, None)                                        \
    F(Unused2, "BYTE[] Unused", 6, 6, Bytes, None)                                               \
    F(PointerToNextFunction, "DWORD PointerToNextFunction", 12, 4, Decimal, OptionalSymbolIndex) \
    F(Unused3, "BYTE[] Unused", 16, 2, Bytes, None)
MS_RECORD(AuxBeginEndFunction, 18, MS_AUX_BEGIN_END_FUNCTION)
#define MS_AUX_WEAK_EXTERNAL(F)                                         \
    F(TagIndex, "DWORD TagIndex", 0, 4, Decimal, SymbolIndex)           \
    F(Characteristics, "DWORD Characteristics", 4, 4, WeakSearch, None) \
    F(Unused, "BYTE[] Unused", 8, 10, Bytes, None)
MS_RECORD(AuxWeakExternal, 18, MS_AUX_WEAK_EXTERNAL)
#define MS_AUX_FILE(F) F(FileName, "BYTE[] FileName", 0, 18, Text, None)
MS_RECORD(AuxFile, 18, MS_AUX_FILE)
#define MS_AUX_SECTION_DEFINITION(F)                                        \
    F(Length, "DWORD Length", 0, 4, Decimal, None)                          \
    F(NumberOfRelocations, "WORD NumberOfRelocations", 4, 2, Decimal, None) \
    F(NumberOfLinenumbers, "WORD NumberOfLinenumbers", 6, 2, Decimal, None) \
    F(CheckSum, "DWORD CheckSum", 8, 4, Hex, None)                          \
    F(Number, "WORD Number", 12, 2, Decimal, AssociatedSection)             \
    F(Selection, "BYTE Selection", 14, 1, ComdatSelection, None)            \
    F(Unused, "BYTE[] Unused", 15, 3, Bytes, None)
MS_RECORD(AuxSectionDefinition, 18, MS_AUX_SECTION_DEFINITION)
// Big-obj keeps the high 16 bits of the section number after a reserved byte.
#define MS_AUX_SECTION_DEFINITION_BIGOBJ(F)                                 \
    F(Length, "DWORD Length", 0, 4, Decimal, None)                          \
    F(NumberOfRelocations, "WORD NumberOfRelocations", 4, 2, Decimal, None) \
    F(NumberOfLinenumbers, "WORD NumberOfLinenumbers", 6, 2, Decimal, None) \
    F(CheckSum, "DWORD CheckSum", 8, 4, Hex, None)                          \
    F(Number, "WORD Number", 12, 2, Decimal, AssociatedSection)             \
    F(Selection, "BYTE Selection", 14, 1, ComdatSelection, None)            \
    F(Reserved, "BYTE Reserved", 15, 1, Hex, None)                          \
    F(HighNumber, "WORD HighNumber", 16, 2, Decimal, AssociatedSectionHigh) \
    F(Unused, "BYTE[] Unused", 18, 2, Bytes, None)
MS_RECORD(AuxSectionDefinitionBigObj, 20, MS_AUX_SECTION_DEFINITION_BIGOBJ)
#define MS_AUX_CLR_TOKEN(F)                                                   \
    F(AuxType, "BYTE AuxType", 0, 1, Decimal, None)                           \
    F(Reserved1, "BYTE Reserved", 1, 1, Hex, None)                            \
    F(SymbolTableIndex, "DWORD SymbolTableIndex", 2, 4, Decimal, SymbolIndex) \
    F(Reserved2, "BYTE[] Reserved", 6, 12, Bytes, None)
MS_RECORD(AuxClrToken, 18, MS_AUX_CLR_TOKEN)

// One relocation of a section.
#define MS_RELOCATION(F)                                                      \
    F(VirtualAddress, "DWORD VirtualAddress", 0, 4, Address, None)            \
    F(SymbolTableIndex, "DWORD SymbolTableIndex", 4, 4, Decimal, SymbolIndex) \
    F(Type, "WORD Type", 8, 2, RelocationType, None)
MS_RECORD(RelocationRecord, 10, MS_RELOCATION)

// One COFF line number: line 0 starts a function, and its first field is then the function's
// symbol; otherwise it is the address of the line's code.
#define MS_LINE_NUMBER_FUNCTION(F)                                            \
    F(SymbolTableIndex, "DWORD SymbolTableIndex", 0, 4, Decimal, SymbolIndex) \
    F(Linenumber, "WORD Linenumber", 4, 2, Decimal, None)
MS_RECORD(LineNumberFunction, 6, MS_LINE_NUMBER_FUNCTION)
#define MS_LINE_NUMBER_ADDRESS(F)                                  \
    F(VirtualAddress, "DWORD VirtualAddress", 0, 4, Address, None) \
    F(Linenumber, "WORD Linenumber", 4, 2, Decimal, None)
MS_RECORD(LineNumberAddress, 6, MS_LINE_NUMBER_ADDRESS)
static_assert(LineNumberFunction::kFields[1].offset == LineNumberAddress::kFields[1].offset);

// The string table's size field, its size included.
#define MS_STRING_TABLE_HEADER(F) F(Size, "DWORD Size", 0, 4, Decimal, None)
MS_RECORD(StringTableHeader, 4, MS_STRING_TABLE_HEADER)

// The header of one archive member: ASCII text padded with spaces. Name is "name/" (GNU, MSVC),
// "/<n>" into the longnames member, "#1/<len>" with the name at the start of the data (BSD), or
// one of the special members "/", "//" and "/SYM64/"; Date is decimal seconds since 1970, Mode
// octal, Size the decimal count of the data bytes; End is "`\n".
#define MS_ARCHIVE_MEMBER_HEADER(F)                 \
    F(Name, "BYTE[] Name", 0, 16, Text, None)       \
    F(Date, "BYTE[] Date", 16, 12, Text, None)      \
    F(UserID, "BYTE[] UserID", 28, 6, Text, None)   \
    F(GroupID, "BYTE[] GroupID", 34, 6, Text, None) \
    F(Mode, "BYTE[] Mode", 40, 8, Text, None)       \
    F(Size, "BYTE[] Size", 48, 10, Text, None)      \
    F(End, "BYTE[] End", 58, 2, Text, None)
MS_RECORD(ArchiveMemberHeader, 60, MS_ARCHIVE_MEMBER_HEADER)

// ---- What the packed records and the basic field tables say, checked against the descriptions

#define MS_CHECK_PACKED(Struct, Name)                                               \
    static_assert(offsetof(Struct, Name) == Record::kFields[Record::Name].offset && \
                  sizeof(Struct::Name) == Record::kFields[Record::Name].size);
#define MS_CHECK_PACKED_FIELD(name, label, offset, size, kind, role) MS_CHECK_PACKED(Packed, name)
namespace records_check {
constexpr bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
template <class Record, std::size_t N>
constexpr bool SameAsTable(const FieldDescriptor (&table)[N]) {
    if (N != Record::kFieldCount) return false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const RecordField& f = Record::kFields[i];
        if (!SameText(FieldText(table[i]), f.label) || FieldTypeSize(table[i]) != f.size || f.offset != at)
            return false;
        at += f.size;
    }
    return true;
}
static_assert(SameAsTable<FileHeader>(FileHeaderFields));
static_assert(SameAsTable<SectionHeaderRecord>(SectionHeaderFields));
static_assert(SameAsTable<SymbolRecord>(SymbolRecordFields));
namespace file_header {
using Record = FileHeader;
using Packed = CoffFileHeader;
MS_FILE_HEADER(MS_CHECK_PACKED_FIELD)
}  // namespace file_header
namespace section_header {
using Record = SectionHeaderRecord;
using Packed = CoffSectionHeader;
MS_SECTION_HEADER(MS_CHECK_PACKED_FIELD)
}  // namespace section_header
namespace symbol_record {
using Record = SymbolRecord;
using Packed = CoffSymbolRecord;
MS_SYMBOL_RECORD(MS_CHECK_PACKED_FIELD)
}  // namespace symbol_record
}  // namespace records_check
#undef MS_CHECK_PACKED_FIELD
#undef MS_CHECK_PACKED

// ---- Views that know more than their fields ------------------------------------------------

// A section header, with the rules that its fields take together.
class SectionHeaderView : public SectionHeaderRecordView {
public:
    using SectionHeaderRecordView::SectionHeaderRecordView;
    // Whether the section has bytes in the file: a size and a pointer, and not uninitialised
    // data (which has a size but no bytes).
    bool HasRawData() const {
        return SizeOfRawData() && PointerToRawData() && !(Characteristics() & kScnCntUninitializedData);
    }
    // More than 65,535 relocations: LNK_NRELOC_OVFL with 0xFFFF in NumberOfRelocations, and the
    // real count, the first record itself included, in the first relocation's VirtualAddress.
    bool RelocationsOverflow() const {
        return NumberOfRelocations() == kRelocationCountOverflow && (Characteristics() & kScnLnkNrelocOvfl);
    }
    // The relocation count the header announces: NumberOfRelocations, or where they overflow the
    // count in the first relocation, when the file holds that record.
    std::uint32_t AnnouncedRelocations() const {
        const RelocationRecordView first(File(), PointerToRelocations());
        return RelocationsOverflow() && first.Starts() ? first.VirtualAddress() : NumberOfRelocations();
    }
};

// A symbol record of either layout: 18 bytes in plain COFF, 20 in big-obj.
class SymbolView {
public:
    SymbolView(std::span<const unsigned char> file, std::uint64_t at, bool bigObj) : plain_(file, at), big_(bigObj) {}
    static std::uint32_t Size(bool bigObj) { return bigObj ? BigObjSymbolRecord::kSize : SymbolRecord::kSize; }
    static std::span<const RecordField> Fields(bool bigObj) {
        return bigObj ? std::span<const RecordField>(BigObjSymbolRecord::kFields) : SymbolRecord::kFields;
    }
    std::uint64_t Offset() const { return plain_.Offset(); }
    const RecordView& View() const { return plain_; }

    std::string_view ShortName() const { return plain_.ShortName(); }
    std::uint32_t Value() const { return plain_.Value(); }
    std::int32_t SectionNumber() const { return big_ ? Big().SectionNumber() : plain_.SectionNumber(); }
    std::uint32_t Type() const { return big_ ? Big().Type() : plain_.Type(); }
    std::uint32_t StorageClass() const { return big_ ? Big().StorageClass() : plain_.StorageClass(); }
    std::uint32_t NumberOfAuxSymbols() const { return big_ ? Big().NumberOfAuxSymbols() : plain_.NumberOfAuxSymbols(); }
    // A name in the string table: the first 4 name bytes zero, its offset in the next 4.
    bool HasLongName() const { return LongName().Zeroes() == 0; }
    std::uint32_t LongNameOffset() const { return LongName().Offset(); }

private:
    BigObjSymbolRecordView Big() const { return {plain_.File(), plain_.Offset()}; }
    SymbolLongNameView LongName() const { return {plain_.File(), plain_.Offset()}; }
    SymbolRecordView plain_;
    bool big_;
};

// ---- Auxiliary records ---------------------------------------------------------------------

// The kind of an auxiliary record, told from the symbol that owns it.
enum class AuxKind : std::uint8_t {
    None,                // cannot be told: no extra node
    FunctionDefinition,  // EXTERNAL (or STATIC) function with a section number > 0
    BeginEndFunction,    // FUNCTION class: .bf / .ef
    WeakExternal,        // WEAK_EXTERNAL, or EXTERNAL undefined with value 0
    File,                // FILE: the name, over all of the owner's auxiliary records
    SectionDefinition,   // STATIC (not a function), or EXTERNAL absolute (appdomain globals)
    ClrToken,            // CLR_TOKEN
    kCount
};
AuxKind AuxRecordKind(std::uint8_t storageClass, std::uint16_t type, std::int32_t sectionNumber, std::uint32_t value);
// The node label: "Function Definition", "Begin/End Function", "Weak External", "File",
// "Section Definition", "CLR Token"; "" for None.
std::string_view AuxKindLabel(AuxKind kind);

// The fields of one auxiliary record of that kind, covering all of it: 18 bytes in plain COFF,
// 20 in big-obj (whose section definition holds the high 16 bits of the section number).
// File gives one "BYTE[] FileName" over the one record; the whole name is FileAuxName's.
std::span<const RecordField> AuxFields(AuxKind kind, bool bigObj);

// The section number a section definition names (associated section of a COMDAT): the low
// word, plus the high word in big-obj.
std::int32_t AuxSectionNumber(const RecordView& record, bool bigObj);
std::int32_t AuxSectionNumber(std::span<const unsigned char> record, bool bigObj);

// The file name over all the auxiliary records of a FILE symbol: their bytes up to the first
// zero, escaped as a label.
std::string FileAuxName(std::span<const unsigned char> auxBytes);

// ---- Object kinds --------------------------------------------------------------------------

// The value kinds of the basic tables, entry by entry. The names (section Name, symbol
// ShortName) are Text here; the caller shows the full name from the string table where there is one.
std::span<const ValueKind> FileHeaderValueKinds();     // 7
std::span<const ValueKind> SectionHeaderValueKinds();  // 10
std::span<const ValueKind> SymbolRecordValueKinds();   // 6

// The headers with the anonymous signature: big-obj, short import and any other.
inline std::span<const RecordField> BigObjHeaderFields() { return BigObjHeader::kFields; }
inline std::span<const RecordField> ImportHeaderFields() { return ImportHeader::kFields; }
inline std::span<const RecordField> AnonymousHeaderFields() { return AnonymousHeader::kFields; }
inline constexpr std::size_t kBigObjHeaderSize = BigObjHeader::kSize;
inline constexpr std::size_t kBigObjSymbolSize = BigObjSymbolRecord::kSize;
inline constexpr std::size_t kImportHeaderSize = ImportHeader::kSize;
inline constexpr std::size_t kAnonymousHeaderSize = AnonymousHeader::kSize;
// True when the 16 bytes are the big-obj class id D1BAA1C7-BAEE-4BA9-AF20-FAF66AA4DCB8.
bool IsBigObjClassId(std::span<const unsigned char> classId);
// True when they are the class id of MSVC's /GL objects, 0CB3FE38-D9A5-4DAB-AC9B-D6B6222653C2.
bool IsClGlClassId(std::span<const unsigned char> classId);

// What the first bytes of an object are: plain COFF, big-obj (Sig1 0, Sig2 0xFFFF, version 2
// with its class id), a short import object (Sig1 0, Sig2 0xFFFF, version 0), an MSVC /GL
// object (anonymous header with its class id: the compiler's data for link-time code
// generation follows), or some other header with that signature (anonymous object: its header
// fields only).
enum class ObjectKind : std::uint8_t { Coff, BigObj, Import, ClGl, OtherAnonymous };
ObjectKind ObjectKindOf(std::span<const unsigned char> file);

// What a file read as plain COFF looks like instead, where it is a kind of file that is surely no
// COFF object: nothing, an ELF file, text, an ar archive, a PE image or LLVM bitcode (what
// clang -flto writes as an .obj).
enum class Lookalike : std::uint8_t { None, Empty, Elf, Text, Archive, PeImage, Bitcode };
Lookalike LookalikeOf(std::span<const unsigned char> file);
