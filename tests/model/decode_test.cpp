// The value decoders: every enumeration and flag set, names, demangling and the record tables.
#include "model/decode.h"
#include "model/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/field_tables.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Case {
    ValueKind kind;
    Bytes raw;  // the field's bytes as they lie in the file
    const char* text;
    const char* summary = nullptr;  // the names alone, where a summary shows less than the field
};

// (field kind, raw bytes) -> text, one row per value that matters, for every decoder. A decoded
// value shows the number it came from, as llvm-readobj does; one without a name is that number.
const Case kCases[] = {
    // Machine: named, the ARM64 family, unknown in hex.
    {ValueKind::Machine, {0x64, 0x86}, "AMD64 (0x8664)", "AMD64"},
    {ValueKind::Machine, {0x4C, 0x01}, "I386 (0x14C)", "I386"},
    {ValueKind::Machine, {0x64, 0xAA}, "ARM64 (0xAA64)", "ARM64"},
    {ValueKind::Machine, {0x41, 0xA6}, "ARM64EC (0xA641)", "ARM64EC"},
    {ValueKind::Machine, {0x4E, 0xA6}, "ARM64X (0xA64E)", "ARM64X"},
    {ValueKind::Machine, {0xC4, 0x01}, "ARMNT (0x1C4)", "ARMNT"},
    {ValueKind::Machine, {0x00, 0x00}, "UNKNOWN (0x0)", "UNKNOWN"},
    {ValueKind::Machine, {0x64, 0x50}, "RISCV64 (0x5064)", "RISCV64"},
    {ValueKind::Machine, {0x64, 0x62}, "LOONGARCH64 (0x6264)", "LOONGARCH64"},
    {ValueKind::Machine, {0x66, 0x01}, "R4000 (0x166)", "R4000"},
    {ValueKind::Machine, {0xBC, 0x0E}, "EBC (0xEBC)", "EBC"},
    {ValueKind::Machine, {0x34, 0x12}, "0x1234"},
    // File characteristics: bit order, unnamed bits together in hex, 0; the whole word first.
    {ValueKind::FileFlags, {0x00, 0x00}, "0"},
    {ValueKind::FileFlags, {0x01, 0x00}, "(0x1) RELOCS_STRIPPED", "RELOCS_STRIPPED"},
    {ValueKind::FileFlags,
     {0x22, 0x21},
     "(0x2122) EXECUTABLE_IMAGE | LARGE_ADDRESS_AWARE | 32BIT_MACHINE | DLL",
     "EXECUTABLE_IMAGE | LARGE_ADDRESS_AWARE | 32BIT_MACHINE | DLL"},
    {ValueKind::FileFlags, {0x40, 0x80}, "(0x8040) BYTES_REVERSED_HI | 0x40", "BYTES_REVERSED_HI | 0x40"},
    {ValueKind::FileFlags, {0x40, 0x00}, "0x40"},
    // Section characteristics with the alignment at its bit position.
    {ValueKind::SectionFlags, {0, 0, 0, 0}, "0"},
    {ValueKind::SectionFlags,
     {0x20, 0x00, 0x50, 0x60},
     "(0x60500020) CNT_CODE | ALIGN_16BYTES (16) | MEM_EXECUTE | MEM_READ",
     "CNT_CODE | ALIGN_16BYTES (16) | MEM_EXECUTE | MEM_READ"},
    {ValueKind::SectionFlags,
     {0x40, 0x10, 0x30, 0xC0},
     "(0xC0301040) CNT_INITIALIZED_DATA | LNK_COMDAT | ALIGN_4BYTES (4) | MEM_READ | MEM_WRITE",
     "CNT_INITIALIZED_DATA | LNK_COMDAT | ALIGN_4BYTES (4) | MEM_READ | MEM_WRITE"},
    {ValueKind::SectionFlags,
     {0x00, 0x0A, 0x10, 0x02},
     "(0x2100A00) LNK_INFO | LNK_REMOVE | ALIGN_1BYTES (1) | MEM_DISCARDABLE",
     "LNK_INFO | LNK_REMOVE | ALIGN_1BYTES (1) | MEM_DISCARDABLE"},
    {ValueKind::SectionFlags,
     {0x80, 0x00, 0xE0, 0x01},
     "(0x1E00080) CNT_UNINITIALIZED_DATA | ALIGN_8192BYTES (8192) | LNK_NRELOC_OVFL",
     "CNT_UNINITIALIZED_DATA | ALIGN_8192BYTES (8192) | LNK_NRELOC_OVFL"},
    {ValueKind::SectionFlags,
     {0x08, 0x80, 0x02, 0x00},
     "(0x28008) TYPE_NO_PAD | GPREL | MEM_PURGEABLE",
     "TYPE_NO_PAD | GPREL | MEM_PURGEABLE"},
    {ValueKind::SectionFlags,
     {0x00, 0x08, 0x10, 0x00},
     "(0x100800) LNK_REMOVE | ALIGN_1BYTES (1)",
     "LNK_REMOVE | ALIGN_1BYTES (1)"},
    {ValueKind::SectionFlags, {0x01, 0x00, 0xF0, 0x00}, "0xF00001"},
    {ValueKind::SectionFlags, {0x20, 0x00, 0xF0, 0x00}, "(0xF00020) CNT_CODE | 0xF00000", "CNT_CODE | 0xF00000"},
    {ValueKind::SectionFlags,
     {0x00, 0x00, 0xFC, 0x1C},
     "(0x1CFC0000) MEM_LOCKED | MEM_PRELOAD | MEM_NOT_CACHED | MEM_NOT_PAGED | MEM_SHARED | 0xF00000",
     "MEM_LOCKED | MEM_PRELOAD | MEM_NOT_CACHED | MEM_NOT_PAGED | MEM_SHARED | 0xF00000"},
    // Time stamps: 0 is none; the epoch's first second; a leap day; the last 32-bit second.
    {ValueKind::TimeDateStamp, {0, 0, 0, 0}, "none (0x0)", "none"},
    {ValueKind::TimeDateStamp, {1, 0, 0, 0}, "1970-01-01 00:00:01 UTC (0x1)", "1970-01-01 00:00:01 UTC"},
    {ValueKind::TimeDateStamp,
     {0x80, 0x7E, 0xB1, 0x65},
     "2024-01-24 21:17:52 UTC (0x65B17E80)",
     "2024-01-24 21:17:52 UTC"},
    {ValueKind::TimeDateStamp,
     {0x00, 0x45, 0xDF, 0x65},
     "2024-02-28 14:36:48 UTC (0x65DF4500)",
     "2024-02-28 14:36:48 UTC"},
    {ValueKind::TimeDateStamp,
     {0x80, 0xAA, 0xE0, 0x65},
     "2024-02-29 16:02:08 UTC (0x65E0AA80)",
     "2024-02-29 16:02:08 UTC"},
    {ValueKind::TimeDateStamp,
     {0x00, 0x0C, 0xBB, 0x38},
     "2000-02-29 00:00:00 UTC (0x38BB0C00)",
     "2000-02-29 00:00:00 UTC"},
    {ValueKind::TimeDateStamp,
     {0xFF, 0xFF, 0xFF, 0xFF},
     "2106-02-07 06:28:15 UTC (0xFFFFFFFF)",
     "2106-02-07 06:28:15 UTC"},
    {ValueKind::TimeDateStamp,
     {0x2D, 0x72, 0x89, 0x63},
     "2022-12-02 03:34:05 UTC (0x6389722D)",
     "2022-12-02 03:34:05 UTC"},
    // Storage classes, including the one written as 0xFF.
    {ValueKind::StorageClass, {2}, "EXTERNAL (0x2)", "EXTERNAL"},
    {ValueKind::StorageClass, {3}, "STATIC (0x3)", "STATIC"},
    {ValueKind::StorageClass, {0}, "NULL (0x0)", "NULL"},
    {ValueKind::StorageClass, {0x65}, "FUNCTION (0x65)", "FUNCTION"},
    {ValueKind::StorageClass, {0x67}, "FILE (0x67)", "FILE"},
    {ValueKind::StorageClass, {0x69}, "WEAK_EXTERNAL (0x69)", "WEAK_EXTERNAL"},
    {ValueKind::StorageClass, {0x6B}, "CLR_TOKEN (0x6B)", "CLR_TOKEN"},
    {ValueKind::StorageClass, {0xFF}, "END_OF_FUNCTION (0xFF)", "END_OF_FUNCTION"},
    {ValueKind::StorageClass, {0x6A}, "0x6A"},
    {ValueKind::StorageClass, {0x13}, "0x13"},
    // Symbol type: base, complex, stray high bits; the number is the whole word's.
    {ValueKind::SymbolType, {0x00, 0x00}, "NULL (0x0)", "NULL"},
    {ValueKind::SymbolType, {0x20, 0x00}, "NULL, FUNCTION (0x20)", "NULL, FUNCTION"},
    {ValueKind::SymbolType, {0x14, 0x00}, "INT, POINTER (0x14)", "INT, POINTER"},
    {ValueKind::SymbolType, {0x3F, 0x00}, "DWORD, ARRAY (0x3F)", "DWORD, ARRAY"},
    {ValueKind::SymbolType, {0x08, 0x00}, "STRUCT (0x8)", "STRUCT"},
    {ValueKind::SymbolType, {0x20, 0x01}, "NULL, FUNCTION, 0x100 (0x120)", "NULL, FUNCTION, 0x100"},
    // Section numbers, 16-bit and 32-bit (big-obj) fields; the special ones with their number in
    // decimal, as section numbers read everywhere.
    {ValueKind::SectionNumber, {0x00, 0x00}, "UNDEFINED (0)", "UNDEFINED"},
    {ValueKind::SectionNumber, {0xFF, 0xFF}, "ABSOLUTE (-1)", "ABSOLUTE"},
    {ValueKind::SectionNumber, {0xFE, 0xFF}, "DEBUG (-2)", "DEBUG"},
    {ValueKind::SectionNumber, {0xFD, 0xFF}, "-3"},
    {ValueKind::SectionNumber, {0x03, 0x00}, "3"},
    {ValueKind::SectionNumber, {0xFF, 0xFE}, "-257"},
    {ValueKind::SectionNumber, {0xFF, 0xFF, 0xFF, 0xFF}, "ABSOLUTE (-1)", "ABSOLUTE"},
    {ValueKind::SectionNumber, {0x01, 0x00, 0x01, 0x00}, "65537"},
    // COMDAT selection and weak external search kinds.
    {ValueKind::ComdatSelection, {0}, "0x0"},
    {ValueKind::ComdatSelection, {1}, "NODUPLICATES (0x1)", "NODUPLICATES"},
    {ValueKind::ComdatSelection, {2}, "ANY (0x2)", "ANY"},
    {ValueKind::ComdatSelection, {3}, "SAME_SIZE (0x3)", "SAME_SIZE"},
    {ValueKind::ComdatSelection, {4}, "EXACT_MATCH (0x4)", "EXACT_MATCH"},
    {ValueKind::ComdatSelection, {5}, "ASSOCIATIVE (0x5)", "ASSOCIATIVE"},
    {ValueKind::ComdatSelection, {6}, "LARGEST (0x6)", "LARGEST"},
    {ValueKind::ComdatSelection, {7}, "NEWEST (0x7)", "NEWEST"},
    {ValueKind::ComdatSelection, {8}, "0x8"},
    {ValueKind::WeakSearch, {1, 0, 0, 0}, "SEARCH_NOLIBRARY (0x1)", "SEARCH_NOLIBRARY"},
    {ValueKind::WeakSearch, {2, 0, 0, 0}, "SEARCH_LIBRARY (0x2)", "SEARCH_LIBRARY"},
    {ValueKind::WeakSearch, {3, 0, 0, 0}, "SEARCH_ALIAS (0x3)", "SEARCH_ALIAS"},
    {ValueKind::WeakSearch, {4, 0, 0, 0}, "ANTI_DEPENDENCY (0x4)", "ANTI_DEPENDENCY"},
    {ValueKind::WeakSearch, {0, 0, 0, 1}, "0x1000000"},
    // Import Type word: type in bits 0-1, name type in bits 2-4, the rest reserved; the number is
    // the whole word's.
    {ValueKind::ImportTypeWord, {0x00, 0x00}, "CODE, ORDINAL (0x0)", "CODE, ORDINAL"},
    {ValueKind::ImportTypeWord, {0x05, 0x00}, "DATA, NAME (0x5)", "DATA, NAME"},
    {ValueKind::ImportTypeWord, {0x0A, 0x00}, "CONST, NAME_NOPREFIX (0xA)", "CONST, NAME_NOPREFIX"},
    {ValueKind::ImportTypeWord, {0x0C, 0x00}, "CODE, NAME_UNDECORATE (0xC)", "CODE, NAME_UNDECORATE"},
    {ValueKind::ImportTypeWord, {0x10, 0x00}, "CODE, NAME_EXPORTAS (0x10)", "CODE, NAME_EXPORTAS"},
    {ValueKind::ImportTypeWord, {0x1F, 0x01}, "0x3, 0x7, 0x100 (0x11F)", "0x3, 0x7, 0x100"},
    // @feat.00: the named bits by their switches, the others each as a bit, in bit order; MSVC
    // 19.29's x64 value and clang's /guard:cf with /guard:ehcont.
    {ValueKind::Feat00Flags, {0x00, 0x00, 0x00, 0x00}, "0"},
    {ValueKind::Feat00Flags, {0x01, 0x08, 0x00, 0x00}, "(0x801) SafeSEH | /guard:cf", "SafeSEH | /guard:cf"},
    {ValueKind::Feat00Flags,
     {0x91, 0x01, 0x01, 0x80},
     "(0x80010191) SafeSEH | 0x10 | 0x80 | /GS | 0x10000 | 0x80000000",
     "SafeSEH | 0x10 | 0x80 | /GS | 0x10000 | 0x80000000"},
    {ValueKind::Feat00Flags,
     {0x00, 0x4A, 0x02, 0x40},
     "(0x40024A00) /sdl | /guard:cf | /guard:ehcont | /GR- | /kernel",
     "/sdl | /guard:cf | /guard:ehcont | /GR- | /kernel"},
    {ValueKind::Feat00Flags, {0x02, 0x00, 0x00, 0x00}, "0x2"},  // ml's: a text that is its number
    // @comp.id: the build number in decimal, the product id as it is.
    {ValueKind::CompilerId,
     {0xC4, 0x75, 0x04, 0x01},
     "内部版本号 30148，产品 ID 0x104 (0x10475C4)",
     "内部版本号 30148，产品 ID 0x104"},
    {ValueKind::CompilerId, {0x00, 0x00, 0x00, 0x00}, "内部版本号 0，产品 ID 0x0 (0x0)", "内部版本号 0，产品 ID 0x0"},
    // Plain kinds.
    {ValueKind::Hex, {0xEF, 0xBE, 0xAD, 0xDE}, "0xDEADBEEF"},
    {ValueKind::Hex, {0x00}, "0x0"},
    {ValueKind::Decimal, {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
    {ValueKind::SignedDecimal, {0xFE, 0xFF}, "-2"},
    {ValueKind::SignedDecimal, {0x80}, "-128"},
    {ValueKind::SignedDecimal, {0xFF, 0xFF, 0xFF, 0x7F}, "2147483647"},
    {ValueKind::Text, {'.', 't', 'e', 'x', 't', 0, 0, 0}, ".text"},
    {ValueKind::Text, {'.', 'd', 'e', 'b', 'u', 'g', '$', 'S'}, ".debug$S"},
    {ValueKind::Text, {0xD6, 0xD0, 0xCE, 0xC4, 0}, "中文"},
    // Escaped as labels are: the text is the file's.
    {ValueKind::Text, {0xFF, 'a'}, "\\xFFa"},
    {ValueKind::Text, {'a', '\n', '\\', 0x7F, 0}, "a\\x0A\\\\\\x7F"},
    {ValueKind::Bytes, {0x00, 0xAB, 0x10}, "00 AB 10"},
    {ValueKind::Bytes, {}, ""},
    {ValueKind::Guid,
     {0xC7, 0xA1, 0xBA, 0xD1, 0xEE, 0xBA, 0xA9, 0x4B, 0xAF, 0x20, 0xFA, 0xF6, 0x6A, 0xA4, 0xDC, 0xB8},
     "{D1BAA1C7-BAEE-4BA9-AF20-FAF66AA4DCB8}"},
};

TEST(Decode, EveryKindReadsItsRawBytes) {
    for (const Case& c : kCases) {
        EXPECT_EQ(ValueText(c.kind, c.raw), c.text) << "kind " << static_cast<int>(c.kind);
        EXPECT_EQ(ValueText(c.kind, c.raw, 0, ValueForm::Summary), c.summary ? c.summary : c.text)
            << "kind " << static_cast<int>(c.kind);
    }
}

// Only the absolute "@feat.00" and "@comp.id" read otherwise than in hex, as the linker reads
// them only then.
TEST(Decode, SymbolValuesOfTheSpecialSymbols) {
    EXPECT_EQ(SymbolValueKind("@feat.00", -1), ValueKind::Feat00Flags);
    EXPECT_EQ(SymbolValueKind("@comp.id", -1), ValueKind::CompilerId);
    EXPECT_EQ(SymbolValueKind("@feat.00", 1), ValueKind::Hex);
    EXPECT_EQ(SymbolValueKind("@comp.id", 0), ValueKind::Hex);
    EXPECT_EQ(SymbolValueKind("@feat.0", -1), ValueKind::Hex);
    EXPECT_EQ(SymbolValueKind("@FEAT.00", -1), ValueKind::Hex);
}

TEST(Decode, SectionAlignmentInBytes) {
    const struct { std::uint32_t flags, bytes; } cases[] = {
        {0, 0}, {0x00100000, 1}, {0x00500020, 16}, {0x00A00000, 512}, {0x00E00000, 8192},
        {0x00F00000, 0}, {0xFF0FFFFF, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(SectionAlignment(c.flags), c.bytes) << std::hex << c.flags;
}

TEST(Decode, RelocationTypesByMachine) {
    const struct {
        std::uint16_t machine, type;
        const char* name;
    } cases[] = {
        {0x8664, 0x04, "AMD64_REL32"},    {0x8664, 0x03, "AMD64_ADDR32NB"},
        {0x8664, 0x0B, "AMD64_SECREL"},   {0x8664, 0x10, "AMD64_SSPAN32"},
        {0x8664, 0x11, "0x11"},           {0x14C, 0x06, "I386_DIR32"},
        {0x14C, 0x14, "I386_REL32"},      {0x14C, 0x04, "0x4"},
        {0xAA64, 0x03, "ARM64_BRANCH26"}, {0xAA64, 0x04, "ARM64_PAGEBASE_REL21"},
        {0xAA64, 0x11, "ARM64_REL32"},    {0xA641, 0x07, "ARM64_PAGEOFFSET_12L"},
        {0xA64E, 0x0E, "ARM64_ADDR64"},   {0x1C4, 0x11, "THUMB_MOV32"},
        {0x1C0, 0x03, "ARM_BRANCH24"},    {0x1C2, 0x16, "ARM_PAIR"},
        {0x166, 0x25, "MIPS_PAIR"},       {0x169, 0x04, "MIPS_REFHI"},
        {0x1F0, 0x16, "PPC_TOKEN"},       {0x1A6, 0x8000, "SHM_NOMODE"},
        {0x1A2, 0x02, "SH3_DIRECT32"},    {0x200, 0x1F, "IA64_ADDEND"},
        {0x9041, 0x0E, "M32R_TOKEN"},     {0x5064, 0x01, "0x1"},
        {0x1234, 0x00, "0x0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RelocationTypeName(c.machine, c.type), c.name) << std::hex << c.machine << " " << c.type;
}

TEST(Decode, PrefixAndNameMakeTheConstant) {
    EXPECT_EQ(std::string(FamilyPrefix(NameFamily::Machine)) + MachineName(0x8664), "IMAGE_FILE_MACHINE_AMD64");
    EXPECT_EQ(std::string(FamilyPrefix(NameFamily::Relocation)) + RelocationTypeName(0x8664, 4),
              "IMAGE_REL_AMD64_REL32");
    EXPECT_EQ(std::string(FamilyPrefix(NameFamily::WeakExternal)) + WeakExternalSearchName(4),
              "IMAGE_WEAK_EXTERN_ANTI_DEPENDENCY");
    EXPECT_EQ(std::string(FamilyPrefix(NameFamily::StorageClass)) + StorageClassName(2), "IMAGE_SYM_CLASS_EXTERNAL");
    EXPECT_EQ(std::string(FamilyPrefix(NameFamily::ComdatSelection)) + ComdatSelectionName(2), "IMAGE_COMDAT_SELECT_ANY");
    EXPECT_EQ(std::string(FamilyPrefix(NameFamily::SectionNumber)) + SectionNumberText(-2), "IMAGE_SYM_DEBUG");
    EXPECT_EQ(std::string(FamilyPrefix(NameFamily::ImportNameType)) + ImportNameTypeName(2),
              "IMPORT_OBJECT_NAME_NOPREFIX");
    EXPECT_EQ(std::string(FamilyPrefix(NameFamily::ComplexType)) + std::string(SymbolComplexTypeName(0x20)),
              "IMAGE_SYM_DTYPE_FUNCTION");
}

TEST(Decode, DemanglesDecoratedNamesOnly) {
    const struct { const char* name; const char* text; } cases[] = {
        {"?f@@YAHH@Z", "int __cdecl f(int)"},
        {"?x@ns@@3HA", "int ns::x"},
        {"__imp_?f@@YAHH@Z", "__imp_int __cdecl f(int)"},
        {"_Z1fi", "f(int)"},
        {"__Z1fi", "f(int)"},
        {"_ZN2ns1gEv", "ns::g()"},
        {"main", ""},
        {"_main", ""},
        {".text", ""},
        {"?", ""},
        {"_Z", ""},
        {"_Zzz", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Demangle(c.name), c.text) << c.name;
}

// Each nesting level costs the demangler a stack frame: a crafted name 40,000 levels deep would
// overflow an ordinary stack, and past 64 KiB a name is left undemangled, saying why.
TEST(Decode, DeeplyNestedNamesDoNotOverflowTheStack) {
    const std::string deep = "_Z1f" + std::string(40000, 'P') + "i";
    const std::string text = Demangle(deep);
    EXPECT_EQ(text.size(), 40006u);
    EXPECT_EQ(text.substr(0, 6), "f(int*");
    std::string ms = "?f@@YAX";
    for (int i = 0; i < 20000; ++i) ms += "PEA";
    EXPECT_EQ(Demangle(ms + "H@Z").substr(0, 20), "void __cdecl f(int *");
    EXPECT_EQ(Demangle("_Z1f" + std::string(70000, 'P') + "i"), "未还原：名称超过 64 KiB");
}

// Back-references let a few hundred bytes stand for an exponentially long name, and nested
// templates make the MSVC demangler render each level again: without a bound these take seconds
// and gigabytes, or exhaust memory. Each stops at the budget of one name and says so, and names
// that fit it, however long their demangled text, are unaffected.
TEST(Decode, ANameCostlierThanItsBudgetSaysSo) {
    // MSVC: A<inner, backref to inner>, 40 levels deep.
    std::string doubling = "V?$B@H@@";
    for (int i = 0; i < 40; ++i) doubling = "V?$A@" + doubling + "V1@@@";
    // MSVC: 9,000 nested templates, just under 64 KiB.
    std::string nested;
    for (int i = 0; i < 9000; ++i) nested += "V?$A@";
    nested += "H" + [] {
        std::string s;
        for (int i = 0; i < 9000; ++i) s += "@@";
        return s;
    }();
    // Itanium: each parameter A<previous, previous>, through substitutions.
    std::string itanium = "_Z1f1AI1XS_E";
    const auto seq = [](int k) {
        const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string id;
        for (int n = k - 1;; n /= 36) {
            id.insert(id.begin(), digits[n % 36]);
            if (n < 36) break;
        }
        return "S" + id + "_";
    };
    for (int k = 2; k < 42; ++k) itanium += "S_I" + seq(k) + seq(k) + "E";
    for (const std::string& name : {"?x@@3" + doubling + "A", "?x@@3" + nested + "A", itanium})
        EXPECT_EQ(Demangle(name), "未还原：展开所需内存超过 8 MiB") << name.substr(0, 40);
    // Ten levels of the same doubling are 11,767 characters of text, within the budget.
    std::string ten = "V?$B@H@@";
    for (int i = 0; i < 9; ++i) ten = "V?$A@" + ten + "V1@@@";
    EXPECT_EQ(Demangle("?x@@3" + ten + "A").size(), 11767u);
}

TEST(Decode, SectionNameReferences) {
    const struct {
        std::string raw;
        bool inStringTable;
        std::uint64_t offset;
        bool valid;
    } cases[] = {
        {std::string(".text\0\0\0", 8), false, 0, true},
        {".debug$S", false, 0, true},
        {std::string("/4\0\0\0\0\0\0", 8), true, 4, true},
        {"/1234567", true, 1234567, true},
        {std::string("/\0\0\0\0\0\0\0", 8), false, 0, true},  // a name that is just "/"
        {std::string("/12a\0\0\0\0", 8), true, 0, false},
        {std::string("/-4\0\0\0\0\0", 8), true, 0, false},
        {"//AAAAAA", true, 0, true},
        {"//AAAABA", true, 64, true},
        {"//AAAAAB", true, 1, true},
        {"////////", true, 0xFFFFFFFFFULL, true},
        {"//aA+/09", true, (26ULL << 30) | (0ULL << 24) | (62ULL << 18) | (63ULL << 12) | (52ULL << 6) | 61ULL, true},
        {std::string("//\0\0\0\0\0\0", 8), true, 0, false},
        {"//AA*AAA", true, 0, false},
    };
    for (const auto& c : cases) {
        SectionNameRef ref = ParseSectionName(c.raw);
        EXPECT_EQ(ref.inStringTable, c.inStringTable) << c.raw;
        EXPECT_EQ(ref.valid, c.valid) << c.raw;
        if (c.valid) {
            EXPECT_EQ(ref.offset, c.offset) << c.raw;
        }
    }
}

// Every table covers its record exactly: fields in order, no gap, no overlap, the right total.
TEST(Decode, RecordTablesCoverTheirRecords) {
    const struct {
        std::span<const RecordField> fields;
        std::size_t size;
    } tables[] = {
        {AuxFields(AuxKind::FunctionDefinition, false), 18}, {AuxFields(AuxKind::FunctionDefinition, true), 20},
        {AuxFields(AuxKind::BeginEndFunction, false), 18},   {AuxFields(AuxKind::BeginEndFunction, true), 20},
        {AuxFields(AuxKind::WeakExternal, false), 18},       {AuxFields(AuxKind::WeakExternal, true), 20},
        {AuxFields(AuxKind::File, false), 18},               {AuxFields(AuxKind::File, true), 20},
        {AuxFields(AuxKind::SectionDefinition, false), 18},  {AuxFields(AuxKind::SectionDefinition, true), 20},
        {AuxFields(AuxKind::ClrToken, false), 18},           {AuxFields(AuxKind::ClrToken, true), 20},
        {BigObjHeaderFields(), kBigObjHeaderSize},           {ImportHeaderFields(), kImportHeaderSize},
        {AnonymousHeaderFields(), kAnonymousHeaderSize},
    };
    for (const auto& t : tables) {
        std::size_t at = 0;
        for (const RecordField& f : t.fields) {
            EXPECT_EQ(f.offset, at) << f.label;
            // The type word agrees with the size wherever it names one.
            if (f.label.substr(0, 6) != "BYTE[]") {
                EXPECT_EQ(FieldTypeSize(f.label), f.size) << f.label;
            }
            at += f.size;
        }
        EXPECT_EQ(at, t.size) << t.fields.front().label;
    }
    EXPECT_TRUE(AuxFields(AuxKind::None, false).empty());
    EXPECT_EQ(FileHeaderValueKinds().size(), 7u);
    EXPECT_EQ(SectionHeaderValueKinds().size(), 10u);
    EXPECT_EQ(SymbolRecordValueKinds().size(), 6u);
}

std::vector<std::string> Values(std::span<const RecordField> fields, const Bytes& record) {
    std::vector<std::string> out;
    for (const RecordField& f : fields) out.push_back(FieldValueText(f, record));
    return out;
}

TEST(Decode, AuxiliaryRecordValues) {
    // A COMDAT section definition: length 0x30, 2 relocations, checksum, associated section 3.
    const Bytes section = {0x30, 0, 0, 0, 2, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 3, 0, 5, 0, 0, 0};
    EXPECT_EQ(Values(AuxFields(AuxKind::SectionDefinition, false), section),
              (std::vector<std::string>{"48", "2", "0", "0x12345678", "3", "ASSOCIATIVE (0x5)", "00 00 00"}));
    EXPECT_EQ(AuxSectionNumber(section, false), 3);
    // Big-obj: the high word after the reserved byte makes section 0x10003.
    const Bytes bigSection = {0x30, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 1, 0, 0, 0};
    EXPECT_EQ(Values(AuxFields(AuxKind::SectionDefinition, true), bigSection),
              (std::vector<std::string>{"48", "2", "0", "0x0", "3", "ANY (0x2)", "0x0", "1", "00 00"}));
    EXPECT_EQ(AuxSectionNumber(bigSection, true), 0x10003);
    EXPECT_EQ(AuxSectionNumber(bigSection, false), 3);
    // A weak external naming symbol 7 with the alias search.
    const Bytes weak = {7, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Values(AuxFields(AuxKind::WeakExternal, false), weak),
              (std::vector<std::string>{"7", "SEARCH_ALIAS (0x3)", "00 00 00 00 00 00 00 00 00 00"}));
    // A file name over two records, up to its zero.
    const std::string name = "a_rather_long_file_name.c";
    Bytes file(name.begin(), name.end());
    file.resize(36, 0);
    EXPECT_EQ(FileAuxName(file), name);
    // A record too short for the field gives no value.
    EXPECT_EQ(FieldValueText(AuxFields(AuxKind::SectionDefinition, false)[5], Bytes(14, 0)), "");
}

TEST(Decode, AuxiliaryKindFromTheOwner) {
    const struct {
        std::uint8_t storageClass;
        std::uint16_t type;
        std::int32_t section;
        std::uint32_t value;
        AuxKind kind;
    } cases[] = {
        {2, 0x20, 1, 0, AuxKind::FunctionDefinition},
        {2, 0x20, 0, 0, AuxKind::WeakExternal},  // an undefined function with a fallback
        {2, 0x00, 0, 0, AuxKind::WeakExternal},
        {2, 0x00, 0, 8, AuxKind::None},          // a common symbol has no auxiliary record
        {2, 0x00, -1, 0, AuxKind::SectionDefinition},
        {2, 0x00, 2, 0, AuxKind::None},
        {3, 0x00, 1, 0, AuxKind::SectionDefinition},
        {3, 0x20, 1, 0, AuxKind::FunctionDefinition},
        {101, 0, 1, 0, AuxKind::BeginEndFunction},
        {103, 0, -2, 0, AuxKind::File},
        {105, 0, 0, 0, AuxKind::WeakExternal},
        {107, 0, 0, 0, AuxKind::ClrToken},
        {6, 0, 1, 0, AuxKind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuxRecordKind(c.storageClass, c.type, c.section, c.value), c.kind)
            << int(c.storageClass) << " " << c.type << " " << c.section;
    EXPECT_EQ(AuxKindLabel(AuxKind::SectionDefinition), "Section Definition");
    EXPECT_EQ(AuxKindLabel(AuxKind::None), "");
}

TEST(Decode, HeadersOfOtherObjectKinds) {
    Bytes big(56, 0);
    const Bytes head = {0, 0, 0xFF, 0xFF, 2, 0, 0x64, 0x86, 0, 0, 0, 0,
                        0xC7, 0xA1, 0xBA, 0xD1, 0xEE, 0xBA, 0xA9, 0x4B, 0xAF, 0x20, 0xFA, 0xF6, 0x6A, 0xA4, 0xDC, 0xB8};
    std::copy(head.begin(), head.end(), big.begin());
    big[44] = 0x10;  // NumberOfSections 0x10010
    big[46] = 0x01;
    big[48] = 0x38;  // PointerToSymbolTable
    big[52] = 0x05;
    EXPECT_EQ(ObjectKindOf(big), ObjectKind::BigObj);
    EXPECT_EQ(Values(BigObjHeaderFields(), big),
              (std::vector<std::string>{"0x0", "0xFFFF", "2", "AMD64 (0x8664)", "none (0x0)",
                                        "{D1BAA1C7-BAEE-4BA9-AF20-FAF66AA4DCB8}", "0", "0x0", "0", "0x0", "65552",
                                        "0x38", "5"}));
    Bytes other = big;
    other[12] = 0;  // another class id
    EXPECT_EQ(ObjectKindOf(other), ObjectKind::OtherAnonymous);
    EXPECT_EQ(ObjectKindOf(Bytes(big.begin(), big.begin() + 40)), ObjectKind::OtherAnonymous);

    const Bytes import = {0, 0, 0xFF, 0xFF, 0, 0, 0x64, 0x86, 1, 0, 0, 0, 12, 0, 0, 0, 5, 0, 0x08, 0,
                          'f', 0, 'a', '.', 'd', 'l', 'l', 0};
    EXPECT_EQ(ObjectKindOf(import), ObjectKind::Import);
    EXPECT_EQ(Values(ImportHeaderFields(), import),
              (std::vector<std::string>{"0x0", "0xFFFF", "0", "AMD64 (0x8664)", "1970-01-01 00:00:01 UTC (0x1)", "12",
                                        "5", "CODE, NAME_NOPREFIX (0x8)"}));

    EXPECT_EQ(ObjectKindOf(Bytes{0x64, 0x86, 1, 0}), ObjectKind::Coff);
    EXPECT_EQ(ObjectKindOf(Bytes{0, 0, 0xFF, 0xFF}), ObjectKind::Coff);  // too short for a version
    EXPECT_EQ(ObjectKindOf(Bytes{0, 0, 0xFF, 0xFF, 1, 0}), ObjectKind::OtherAnonymous);
}

// Bit 0x20000 of a section's characteristics is Thumb code on the 32-bit ARM machines, as the
// PE/COFF document and llvm-readobj name it there, and MEM_PURGEABLE elsewhere.
TEST(Decode, SectionFlagsNameThumbCodeOnArm) {
    const Bytes text{0x20, 0x00, 0x32, 0x60};
    for (const auto& [machine, name] :
         std::initializer_list<std::pair<std::uint16_t, const char*>>{{0x1C0, "MEM_16BIT"},
                                                                      {0x1C2, "MEM_16BIT"},
                                                                      {0x1C4, "MEM_16BIT"},
                                                                      {0x8664, "MEM_PURGEABLE"},
                                                                      {0xAA64, "MEM_PURGEABLE"},
                                                                      {0x14C, "MEM_PURGEABLE"}})
        EXPECT_EQ(ValueText(ValueKind::SectionFlags, text, machine),
                  std::string("(0x60320020) CNT_CODE | ") + name + " | ALIGN_4BYTES (4) | MEM_EXECUTE | MEM_READ")
            << std::hex << machine;
}

// A value's text is made of its kind's alphabet, whatever the value: a search that rules a kind
// out by its alphabet misses nothing. Small values, each bit alone and random words, at each
// width, in both forms; relocation types on each machine that names them.
TEST(Decode, ValueTextsAreMadeOfTheirAlphabet) {
    std::uint32_t random = 12345;
    for (std::size_t k = 0; k < 2 * kValueKindCount; ++k) {
        const auto form = k < kValueKindCount ? ValueForm::Field : ValueForm::Summary;
        const auto kind = static_cast<ValueKind>(k % kValueKindCount);
        const std::vector<std::uint16_t> machines =
            kind == ValueKind::RelocationType
                ? std::vector<std::uint16_t>{0x14C, 0x8664, 0x1C4, 0xAA64, 0x166, 0x1F0, 0x1A2, 0x200, 0x9041, 0}
            : kind == ValueKind::SectionFlags ? std::vector<std::uint16_t>{0x8664, 0x1C4}
                                              : std::vector<std::uint16_t>{0x8664};
        for (std::uint16_t machine : machines) {
            const std::string alphabet = ValueTextAlphabet(kind, machine, form);
            if (alphabet.empty()) continue;  // any character
            std::vector<std::uint32_t> values;
            for (std::uint32_t v = 0; v < 0x400; ++v) values.push_back(v);
            for (int bit = 10; bit < 32; ++bit) values.push_back(std::uint32_t{1} << bit);
            for (int i = 0; i < 1000; ++i) values.push_back(random = random * 1103515245 + 12345);
            for (std::size_t width : {1, 2, 4, 16}) {
                if (width == 16 && kind != ValueKind::Guid && kind != ValueKind::Bytes) continue;
                for (std::uint32_t v : values) {
                    if (width < 4 && v >> (8 * width)) continue;
                    Bytes bytes(width);
                    for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * (i % 4)));
                    const std::string text = ValueText(kind, bytes, machine, form);
                    for (char c : text)
                        ASSERT_NE(alphabet.find(c), std::string::npos)
                            << "kind " << k << " machine " << machine << " value " << v << ": " << text;
                }
            }
        }
    }
    EXPECT_TRUE(ValueTextAlphabet(ValueKind::Text).empty());
}

}  // namespace
