// Pure decoders of COFF field values into UTF-8 text, and the field tables of the records that
// the three basic record tables do not describe (auxiliary records, the big-obj header and the
// short import header). No window code; nothing here reads a file.
//
// Names. Enumerations and flags use the PE/COFF format's own constant names with one fixed
// prefix per family dropped (FamilyPrefix + name = the constant), so that searching the format's
// documentation for the text finds it:
//     machine            IMAGE_FILE_MACHINE_  AMD64
//     file flags         IMAGE_FILE_          RELOCS_STRIPPED
//     section flags      IMAGE_SCN_           CNT_CODE, ALIGN_16BYTES
//     storage class      IMAGE_SYM_CLASS_     EXTERNAL
//     base type          IMAGE_SYM_TYPE_      INT
//     complex type       IMAGE_SYM_DTYPE_     FUNCTION
//     section number     IMAGE_SYM_           UNDEFINED, ABSOLUTE, DEBUG
//     relocation type    IMAGE_REL_           AMD64_REL32, I386_DIR32, THUMB_MOV32, SHM_PAIR
//     COMDAT selection   IMAGE_COMDAT_SELECT_ ANY
//     weak external      IMAGE_WEAK_EXTERN_   SEARCH_ALIAS, ANTI_DEPENDENCY
//     import (name) type IMPORT_OBJECT_       CODE, NAME_NOPREFIX
// A value or bit without a name shows as "0x" and upper-case hex digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// ---- Enumerations and flags -------------------------------------------------------------

// IMAGE_FILE_MACHINE_*: "AMD64", "I386", "ARM64", "UNKNOWN" (0); other values "0x1234".
std::string MachineName(std::uint16_t machine);

// File header Characteristics: names joined by " | " in bit order, then the unnamed bits as
// one hex value; 0 gives "0".
std::string FileCharacteristicsText(std::uint16_t flags);

// Section Characteristics the same way; the alignment field (bits 20-23) shows at its place as
// "ALIGN_16BYTES (16)" (the bytes in brackets); its reserved value 0xF names nothing and goes
// into the hex value: 0x00F00020 "CNT_CODE | 0xF00000".
std::string SectionCharacteristicsText(std::uint32_t flags);

// The alignment in bytes that the alignment field names; 0 when it names none (or 0xF).
std::uint32_t SectionAlignment(std::uint32_t characteristics);

// Seconds since 1970-01-01 UTC as "2024-05-01 12:00:00 UTC"; 0 gives "none".
std::string TimeDateStampText(std::uint32_t stamp);

// IMAGE_SYM_CLASS_*: "EXTERNAL", "STATIC", "END_OF_FUNCTION" (0xFF) ...; else "0x6A".
std::string StorageClassName(std::uint8_t storageClass);

// Symbol Type: the base type (low 4 bits) and, when not NULL, the complex type (bits 4-5)
// after a comma: 0 "NULL", 0x20 "NULL, FUNCTION", 0x24 "INT, FUNCTION"; other high bits are
// added in hex: 0x120 "NULL, FUNCTION, 0x100".
std::string SymbolTypeText(std::uint16_t type);
std::string_view SymbolBaseTypeName(std::uint16_t type);     // "NULL" ... "DWORD"
std::string_view SymbolComplexTypeName(std::uint16_t type);  // "NULL", "POINTER", "FUNCTION", "ARRAY"

// A symbol's SectionNumber (sign-extended from 16 bits in plain COFF): 0 "UNDEFINED",
// -1 "ABSOLUTE", -2 "DEBUG", others in decimal ("3", "-5"). The caller adds the section name.
std::string SectionNumberText(std::int32_t number);

// The relocation type's name for the file's machine: I386, AMD64, ARM/ARMNT/THUMB, ARM64 (also
// ARM64EC and ARM64X), the MIPS family, POWERPC, the SH family, IA64 and M32R ("AMD64_REL32");
// an unknown machine or type gives "0x1A" (RISC-V and LoongArch have no published COFF types).
std::string RelocationTypeName(std::uint16_t machine, std::uint16_t type);

// IMAGE_COMDAT_SELECT_*: 1 "NODUPLICATES" ... 7 "NEWEST"; else hex ("0x0").
std::string ComdatSelectionName(std::uint8_t selection);

// Weak external Characteristics: 1 "SEARCH_NOLIBRARY", 2 "SEARCH_LIBRARY", 3 "SEARCH_ALIAS",
// 4 "ANTI_DEPENDENCY".
std::string WeakExternalSearchName(std::uint32_t characteristics);

// Short import header Type word: bits 0-1 are the type, bits 2-4 the name type.
std::string ImportTypeName(std::uint16_t type);          // 0 "CODE", 1 "DATA", 2 "CONST"
std::string ImportNameTypeName(std::uint16_t nameType);  // 0 "ORDINAL" ... 4 "NAME_EXPORTAS"
// The whole Type word: "CODE, NAME_NOPREFIX", reserved bits 5-15 added in hex.
std::string ImportTypeWordText(std::uint16_t word);

// The prefix that the names of each family leave off (table above).
enum class NameFamily { Machine, FileFlag, SectionFlag, StorageClass, BaseType, ComplexType,
                        SectionNumber, Relocation, ComdatSelection, WeakExternal, ImportType,
                        ImportNameType };
std::string_view FamilyPrefix(NameFamily family);

// ---- Names --------------------------------------------------------------------------------

// The demangled form of a decorated C++ name (MSVC "?..." and Itanium "_Z..." / "__Z...",
// also behind an "__imp_" prefix), as UTF-8 (the name's bytes read as code page 936, like the
// tree's labels); "" when the name is not decorated or does not demangle.
std::string Demangle(std::string_view name);
// Whether a name is decorated as Demangle reads it: false means Demangle gives "".
bool MayDemangle(std::string_view name);

// Where an 8-byte section Name field finds the name: in the field itself, or "/1234" (decimal)
// and "//AAAAAA" (base-64) offsets into the string table. valid is false for a "/" name whose
// digits do not parse (the caller then shows the field's text as it is).
struct SectionNameRef {
    bool inStringTable;
    std::uint64_t offset;  // into the string table, counted from its size field
    bool valid;
};
SectionNameRef ParseSectionName(std::span<const unsigned char, 8> raw);
SectionNameRef ParseSectionName(std::string_view raw8);  // at most 8 bytes, zero padding allowed

// ---- Field tables -------------------------------------------------------------------------

// How a field's bytes become its value text.
enum class ValueKind : std::uint8_t {
    Hex,              // "0x1A2B"
    Decimal,          // unsigned: "42"
    SignedDecimal,    // two's complement: "-2"
    Text,             // zero-padded bytes as code page 936 text, escaped like labels
    Bytes,            // "00 00 00" (unused or reserved bytes)
    Guid,             // 16 bytes as "{D1BAA1C7-BAEE-4BA9-AF20-FAF66AA4DCB8}"
    Machine,          // MachineName
    TimeDateStamp,    // TimeDateStampText
    FileFlags,        // FileCharacteristicsText
    SectionFlags,     // SectionCharacteristicsText
    SectionNumber,    // SectionNumberText of the signed field
    SymbolType,       // SymbolTypeText
    StorageClass,     // StorageClassName
    ComdatSelection,  // ComdatSelectionName
    WeakSearch,       // WeakExternalSearchName
    ImportTypeWord,   // ImportTypeWordText
};

// One field of a record: its label in the tree (type word and name, like the basic tables),
// its offset inside the record, its size in bytes and how its value reads.
struct RecordField {
    std::string_view label;
    std::uint8_t offset;
    std::uint8_t size;
    ValueKind kind;
};

// The value text of a field of size 1, 2, 4 (little-endian) or any size for Text/Bytes/Guid,
// read from the record's bytes; "" when the record is too short to hold the field.
std::string FieldValueText(const RecordField& field, std::span<const unsigned char> record);
std::string ValueText(ValueKind kind, std::span<const unsigned char> bytes);

// The value kinds of the basic tables, entry by entry (FileHeaderFields, SectionHeaderFields,
// SymbolRecordFields). The names (section Name, symbol ShortName) are Text here; the caller
// shows the full name from the string table where there is one.
std::span<const ValueKind> FileHeaderValueKinds();     // 7
std::span<const ValueKind> SectionHeaderValueKinds();  // 10
std::span<const ValueKind> SymbolRecordValueKinds();   // 6

// The kind of an auxiliary record, told from the symbol that owns it.
enum class AuxKind : std::uint8_t {
    None,                // cannot be told: no extra node
    FunctionDefinition,  // EXTERNAL (or STATIC) function with a section number > 0
    BeginEndFunction,    // FUNCTION class: .bf / .ef
    WeakExternal,        // WEAK_EXTERNAL, or EXTERNAL undefined with value 0
    File,                // FILE: the name, over all of the owner's auxiliary records
    SectionDefinition,   // STATIC (not a function), or EXTERNAL absolute (appdomain globals)
    ClrToken,            // CLR_TOKEN
};
AuxKind AuxRecordKind(std::uint8_t storageClass, std::uint16_t type, std::int32_t sectionNumber,
                      std::uint32_t value);
// The node label: "Function Definition", "Begin/End Function", "Weak External", "File",
// "Section Definition", "CLR Token"; "" for None.
std::string_view AuxKindLabel(AuxKind kind);

// The fields of one auxiliary record of that kind, covering all of it: 18 bytes in plain COFF,
// 20 in big-obj (whose section definition holds the high 16 bits of the section number).
// File gives one "BYTE[] FileName" over the one record; the whole name is FileAuxName's.
std::span<const RecordField> AuxFields(AuxKind kind, bool bigObj);

// The section number a section definition names (associated section of a COMDAT): the low
// word, plus the high word in big-obj.
std::int32_t AuxSectionNumber(std::span<const unsigned char> record, bool bigObj);

// Code page 936 text from the file as printable UTF-8, as labels and the file's texts in values
// show it: characters as they are, a backslash as "\\", control characters (below 0x20, and 0x7F)
// and bytes that are not part of a valid GBK character as "\xNN" (upper-case hex).
std::string EscapeLabel(std::string_view cp936);

// The file name over all the auxiliary records of a FILE symbol: their bytes up to the first
// zero, escaped as a label.
std::string FileAuxName(std::span<const unsigned char> auxBytes);

// The big-obj header (56 bytes): Sig1, Sig2, Version, Machine, TimeDateStamp, ClassID,
// SizeOfData, Flags, MetaDataSize, MetaDataOffset, NumberOfSections, PointerToSymbolTable,
// NumberOfSymbols.
std::span<const RecordField> BigObjHeaderFields();
inline constexpr std::size_t kBigObjHeaderSize = 56;
inline constexpr std::size_t kBigObjSymbolSize = 20;
// True when the 16 bytes are the big-obj class id D1BAA1C7-BAEE-4BA9-AF20-FAF66AA4DCB8.
bool IsBigObjClassId(std::span<const unsigned char> classId);

// The short import header (20 bytes): Sig1, Sig2, Version, Machine, TimeDateStamp, SizeOfData,
// OrdinalHint, Type (type and name type in one word). The two strings follow it.
std::span<const RecordField> ImportHeaderFields();
inline constexpr std::size_t kImportHeaderSize = 20;

// The header that any other object with the Sig1 0 / Sig2 0xFFFF signature starts with (32
// bytes): Sig1, Sig2, Version, Machine, TimeDateStamp, ClassID, SizeOfData.
std::span<const RecordField> AnonymousHeaderFields();
inline constexpr std::size_t kAnonymousHeaderSize = 32;

// What the first bytes of an object are: plain COFF, big-obj (Sig1 0, Sig2 0xFFFF, version 2
// with its class id), a short import object (Sig1 0, Sig2 0xFFFF, version 0), or some other
// header with that signature (anonymous object: its header fields only).
enum class ObjectKind : std::uint8_t { Coff, BigObj, Import, OtherAnonymous };
ObjectKind ObjectKindOf(std::span<const unsigned char> file);
