// Pure decoders of COFF field values into UTF-8 text. No window code; nothing here reads a file.
// The records themselves are described in records.h.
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
// A value or bit without a name shows as "0x" and upper-case hex digits. These functions give
// the names alone; a field's value text (ValueText) adds the number they came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/number_text.h"

// ---- Enumerations and flags -------------------------------------------------------------

// The values the model reads by name.
inline constexpr std::uint32_t kScnCntUninitializedData = 0x00000080;  // IMAGE_SCN_CNT_UNINITIALIZED_DATA
inline constexpr std::uint32_t kScnLnkNrelocOvfl = 0x01000000;         // IMAGE_SCN_LNK_NRELOC_OVFL
inline constexpr std::uint8_t kComdatSelectAssociative = 5;            // IMAGE_COMDAT_SELECT_ASSOCIATIVE
// The count NumberOfRelocations holds when the real one is in the first relocation.
inline constexpr std::uint32_t kRelocationCountOverflow = 0xFFFF;
// The storage classes (IMAGE_SYM_CLASS_*) and the complex type that tell an auxiliary record's kind.
inline constexpr std::uint8_t kSymClassExternal = 2;
inline constexpr std::uint8_t kSymClassStatic = 3;
inline constexpr std::uint8_t kSymClassFunction = 101;
inline constexpr std::uint8_t kSymClassFile = 103;
inline constexpr std::uint8_t kSymClassWeakExternal = 105;
inline constexpr std::uint8_t kSymClassClrToken = 107;
inline constexpr std::uint16_t kSymDtypeFunction = 2;  // IMAGE_SYM_DTYPE_FUNCTION, in bits 4-5 of Type

// IMAGE_FILE_MACHINE_*: "AMD64", "I386", "ARM64", "UNKNOWN" (0); other values "0x1234".
std::string MachineName(std::uint16_t machine);
// Whether a machine is one of the named ones, IMAGE_FILE_MACHINE_UNKNOWN aside: what tells an
// archive member that is a COFF object from other data.
bool IsKnownMachine(std::uint16_t machine);

// File header Characteristics: names joined by " | " in bit order, then the unnamed bits as
// one hex value; 0 gives "0".
std::string FileCharacteristicsText(std::uint16_t flags);

// Section Characteristics the same way; the alignment field (bits 20-23) shows at its place as
// "ALIGN_16BYTES (16)" (the bytes in brackets); its reserved value 0xF names nothing and goes
// into the hex value: 0x00F00020 "CNT_CODE | 0xF00000".
std::string SectionCharacteristicsText(std::uint32_t flags, std::uint16_t machine = 0);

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
// False for a type the machine's table does not name; true on a machine without a table.
bool RelocationTypeKnown(std::uint16_t machine, std::uint16_t type);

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

// The Value of the absolute symbol "@feat.00": what the compiler built the object with, as bits
// that the linker reads. No published document lists them; the names are the compiler switches
// that set them ("SafeSEH" for an object whose exception handlers are all registered), in bit
// order with each bit no public source names as its own hex value: 0x80010191
// "SafeSEH | 0x10 | 0x80 | /GS | 0x10000 | 0x80000000"; 0 gives "0".
std::string Feat00FlagsText(std::uint32_t flags);
// The bits of it that the linker acts on.
inline constexpr std::uint32_t kFeat00SafeSeh = 0x1;
inline constexpr std::uint32_t kFeat00GuardCf = 0x800;
inline constexpr std::uint32_t kFeat00GuardEhCont = 0x4000;

// The Value of the absolute symbol "@comp.id" (MSVC's compiler): its low 16 bits are the
// compiler's build number, its high 16 bits the product id, shown as it is:
// 0x010475C4 "内部版本号 30148，产品 ID 0x104".
std::string CompilerIdText(std::uint32_t id);

// The prefix that the names of each family leave off (table above).
enum class NameFamily { Machine, FileFlag, SectionFlag, StorageClass, BaseType, ComplexType,
                        SectionNumber, Relocation, ComdatSelection, WeakExternal, ImportType,
                        ImportNameType };
std::string_view FamilyPrefix(NameFamily family);

// ---- Names --------------------------------------------------------------------------------

// The demangled form of a decorated C++ name (MSVC "?..." and Itanium "_Z..." / "__Z...",
// also behind an "__imp_" prefix), as a name's text (NameText); "" when the name is not
// decorated or does not demangle. A name too long or too costly to demangle gives, in its place,
// why it was not ("未还原：…").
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

// ---- Field values -------------------------------------------------------------------------

// How much a value text of a decoded kind says. A field shows the number its name or date came
// from in brackets where llvm-readobj does: after a name or a date, "AMD64 (0x8664)",
// "2022-12-02 03:34:05 UTC (0x6389722D)", "UNDEFINED (0)" (a section number's in decimal, the
// others' in hex); before a set of flags, "(0x40000020) CNT_CODE | MEM_READ". A node that sums up
// its record's fields shows the names alone ("AMD64"), the fields below it having the numbers.
// A text that is its number already ("0x1234" for a machine without a name, "0" for no flags,
// "3" for a section) reads the same in both.
enum class ValueForm : std::uint8_t { Field, Summary };
// SectionNumberText in a form.
std::string SectionNumberText(std::int32_t number, ValueForm form);

// How a field's bytes become its value text.
enum class ValueKind : std::uint8_t {
    Hex,              // "0x1A2B"
    Address,          // "0x00001A2B": 8 digits at least
    Decimal,          // unsigned: "42"
    SignedDecimal,    // two's complement: "-2"
    Text,             // zero-padded bytes as code page 936 text, escaped like labels
    Bytes,            // "00 00 00" (unused or reserved bytes)
    Guid,             // 16 bytes as "{D1BAA1C7-BAEE-4BA9-AF20-FAF66AA4DCB8}"
    Machine,          // MachineName; from here on the decoded kinds (ValueForm)
    TimeDateStamp,    // TimeDateStampText
    FileFlags,        // FileCharacteristicsText
    SectionFlags,     // SectionCharacteristicsText
    SectionNumber,    // SectionNumberText of the signed field
    SymbolType,       // SymbolTypeText
    StorageClass,     // StorageClassName
    ComdatSelection,  // ComdatSelectionName
    WeakSearch,       // WeakExternalSearchName
    ImportTypeWord,   // ImportTypeWordText
    RelocationType,   // RelocationTypeName for the file's machine
    Feat00Flags,      // Feat00FlagsText: the Value of an absolute "@feat.00"
    CompilerId,       // CompilerIdText: the Value of an absolute "@comp.id"
    kCount
};
inline constexpr std::size_t kValueKindCount = static_cast<std::size_t>(ValueKind::kCount);

// How a symbol's Value reads: Feat00Flags for "@feat.00" and CompilerId for "@comp.id" when
// absolute (section number -1), as the linker reads them only then; Hex for any other.
ValueKind SymbolValueKind(std::string_view name, std::int32_t sectionNumber);

// The value text of a field's bytes (of size 1, 2 or 4, little-endian, for the numbers; any size
// for Text, Bytes and Guid). machine names the relocation types.
std::string ValueText(ValueKind kind, std::span<const unsigned char> bytes, std::uint16_t machine = 0,
                      ValueForm form = ValueForm::Field);
// The text of a value of a numeric kind (Hex, Address, Decimal, SignedDecimal), made in place;
// false for the other kinds.
bool NumericValueText(ValueKind kind, std::span<const unsigned char> bytes, NumberText& out);
// The bytes a Text field shows: those up to the first zero.
std::string_view TextFieldBytes(std::span<const unsigned char> bytes);
// Every character that a value text of the kind can hold, some more than once: its names, the
// joints between them and the digits of values without a name (a search can tell from it that a
// text is in no value of the kind). "" where any character may come: text from the file, dates.
std::string ValueTextAlphabet(ValueKind kind, std::uint16_t machine = 0, ValueForm form = ValueForm::Field);

// Code page 936 text from the file as printable UTF-8, as labels and the file's texts in values
// show it: characters as they are, a backslash as "\\", control characters (below 0x20, and 0x7F)
// and bytes that are not part of a valid GBK character as "\xNN" (upper-case hex).
std::string EscapeLabel(std::string_view cp936);

// A name from the file (a symbol's, a section's, a string of the string table, a file name) as
// UTF-8: its bytes as they are where they are valid UTF-8, as today's compilers write names; read
// as code page 936 otherwise (as older tools wrote them).
std::string NameText(std::string_view bytes);
// The same as values and the dump show text from the file: escaped as EscapeLabel escapes, the
// characters of a valid UTF-8 name kept as they are.
std::string EscapeName(std::string_view bytes);
