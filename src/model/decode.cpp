/*
 * Turns raw COFF field values and names into display text. ValueText is the central entry: it
 * tries NumericValueText first, handles text, bytes, GUIDs and section numbers itself, and sends
 * the other kinds through DecodedText to the per-field functions, which look values up in constant
 * tables and fall back to hex. ValueTextAlphabet mirrors those outputs by listing their
 * characters, so a changed text format has to be carried over there. Names take another path:
 * SplitDecorated isolates the part a demangler reads, and DemangleJob runs it under a memory
 * budget, in place or on a thread with a larger stack.
 */
#include "model/decode.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <pthread.h>

#include <llvm/Demangle/Demangle.h>

#include "model/demangle_budget.h"

#include "model/number_text.h"
#include "platform/text.h"

namespace {

// A named value of an enumeration or a named bit of a flag set.
struct Named {
    std::uint32_t value;
    // Views a string literal, so a name handed out from a table stays valid for the whole run.
    std::string_view name;
};

std::string Hex(std::uint64_t value) { return std::string(NumberText::Hex(value).view()); }

// The first match wins, and an empty view means that the table has no such value.
template <std::size_t N>
std::string_view Find(const Named (&table)[N], std::uint32_t value) {
    for (const Named& n : table)
        if (n.value == value) return n.name;
    return {};
}

// A value without a name is still shown: machine 0x14C gives "I386", while 0x14D gives its hex
// number.
template <std::size_t N>
std::string NameOrHex(const Named (&table)[N], std::uint32_t value) {
    std::string_view name = Find(table, value);
    return name.empty() ? Hex(value) : std::string(name);
}

// An empty out marks the first piece, which gets no separator before it.
void Join(std::string& out, std::string_view piece) {
    if (!out.empty()) out += " | ";
    out += piece;
}

// Value 0 has a name here, so IsKnownMachine has to exclude it by itself.
constexpr Named kMachines[] = {
    {0x0, "UNKNOWN"},       {0x14C, "I386"},        {0x160, "R3000BE"},     {0x162, "R3000"},
    {0x166, "R4000"},       {0x168, "R10000"},      {0x169, "WCEMIPSV2"},   {0x184, "ALPHA"},
    {0x1A2, "SH3"},         {0x1A3, "SH3DSP"},      {0x1A6, "SH4"},         {0x1A8, "SH5"},
    {0x1C0, "ARM"},         {0x1C2, "THUMB"},       {0x1C4, "ARMNT"},       {0x1D3, "AM33"},
    {0x1F0, "POWERPC"},     {0x1F1, "POWERPCFP"},   {0x200, "IA64"},        {0x266, "MIPS16"},
    {0x268, "M68K"},        {0x284, "ALPHA64"},     {0x366, "MIPSFPU"},     {0x466, "MIPSFPU16"},
    {0xEBC, "EBC"},         {0x5032, "RISCV32"},    {0x5064, "RISCV64"},    {0x5128, "RISCV128"},
    {0x6232, "LOONGARCH32"}, {0x6264, "LOONGARCH64"}, {0x8664, "AMD64"},    {0x9041, "M32R"},
    {0xA641, "ARM64EC"},    {0xA64E, "ARM64X"},     {0xAA64, "ARM64"},
};

// Bit 0x0040 has no entry, so FlagsText shows it in the hex remainder.
constexpr Named kFileFlags[] = {
    {0x0001, "RELOCS_STRIPPED"},       {0x0002, "EXECUTABLE_IMAGE"},
    {0x0004, "LINE_NUMS_STRIPPED"},    {0x0008, "LOCAL_SYMS_STRIPPED"},
    {0x0010, "AGGRESSIVE_WS_TRIM"},    {0x0020, "LARGE_ADDRESS_AWARE"},
    {0x0080, "BYTES_REVERSED_LO"},     {0x0100, "32BIT_MACHINE"},
    {0x0200, "DEBUG_STRIPPED"},        {0x0400, "REMOVABLE_RUN_FROM_SWAP"},
    {0x0800, "NET_RUN_FROM_SWAP"},     {0x1000, "SYSTEM"},
    {0x2000, "DLL"},                   {0x4000, "UP_SYSTEM_ONLY"},
    {0x8000, "BYTES_REVERSED_HI"},
};

// Bit order; the alignment field (0x00F00000) is placed between MEM_PRELOAD and LNK_NRELOC_OVFL.
// 0x00020000 is MEM_PURGEABLE, except on the 32-bit ARM machines, where it marks Thumb code
// (MEM_16BIT, kArmSectionFlags).
constexpr Named kSectionFlags[] = {
    {0x00000008, "TYPE_NO_PAD"},
    {0x00000020, "CNT_CODE"},
    {0x00000040, "CNT_INITIALIZED_DATA"},
    {kScnCntUninitializedData, "CNT_UNINITIALIZED_DATA"},
    {0x00000100, "LNK_OTHER"},
    {0x00000200, "LNK_INFO"},
    {0x00000800, "LNK_REMOVE"},
    {0x00001000, "LNK_COMDAT"},
    {0x00008000, "GPREL"},
    {0x00020000, "MEM_PURGEABLE"},
    {0x00040000, "MEM_LOCKED"},
    {0x00080000, "MEM_PRELOAD"},
    {kScnLnkNrelocOvfl, "LNK_NRELOC_OVFL"},
    {0x02000000, "MEM_DISCARDABLE"},
    {0x04000000, "MEM_NOT_CACHED"},
    {0x08000000, "MEM_NOT_PAGED"},
    {0x10000000, "MEM_SHARED"},
    {0x20000000, "MEM_EXECUTE"},
    {0x40000000, "MEM_READ"},
    {0x80000000, "MEM_WRITE"},
};
// Bits 20 to 23 hold one number, not four flags. No entry of the section table may overlap them,
// or the flag loop would name a part of the alignment.
constexpr std::uint32_t kAlignMask = 0x00F00000;
constexpr std::uint32_t kScnMem16Bit = 0x00020000;

// Built from kSectionFlags at compile time with one entry replaced in place, so both tables keep
// the same length and the ascending order that FlagsText needs.
constexpr auto kArmSectionFlags = [] {
    std::array<Named, std::size(kSectionFlags)> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = kSectionFlags[i].value == kScnMem16Bit ? Named{kScnMem16Bit, "MEM_16BIT"} : kSectionFlags[i];
    return table;
}();

// The ARM, THUMB and ARMNT machines. ARM64 (0xAA64) is not among them and keeps the MEM_PURGEABLE
// reading.
bool IsArm32(std::uint16_t machine) { return machine == 0x1C0 || machine == 0x1C2 || machine == 0x1C4; }

// Joins the names of the set bits in table order, then the unnamed bits as one hex number. The
// table has to ascend by value, or the multi-bit field lands in the wrong place. Section flags
// 0x60500020 give CNT_CODE, then ALIGN_16BYTES (16) from the field, then MEM_EXECUTE and MEM_READ.
std::string FlagsText(std::span<const Named> table, std::uint32_t flags, std::uint32_t fieldMask,
                      std::string_view (*field)(std::uint32_t, std::string&)) {
    if (flags == 0) return "0";
    std::string out, scratch;
    // The field's bits leave the remainder at once because the callback accounts for them; named
    // bits are cleared one by one in the loop.
    std::uint32_t rest = flags & ~fieldMask;
    // A zero mask means that there is no field, and the callback, which may then be null, is not
    // called.
    bool fieldDone = fieldMask == 0;
    for (const Named& n : table) {
        // The first entry above the mask marks the field's place, whether or not that entry's own
        // bit is set.
        if (!fieldDone && n.value > fieldMask) {
            fieldDone = true;
            if (flags & fieldMask) Join(out, field(flags & fieldMask, scratch));
        }
        if (flags & n.value) {
            Join(out, n.name);
            rest &= ~n.value;
        }
    }
    // Needed for a table whose entries all lie below the field, where the loop never reaches the
    // field's place.
    if (!fieldDone && (flags & fieldMask)) Join(out, field(flags & fieldMask, scratch));
    // Unnamed bits are shown together: section flags 0x3 read as one number, not as 0x1 and 0x2.
    if (rest) Join(out, Hex(rest));
    return out;
}

// The result views scratch and lasts only until that string changes, so a caller has to copy it
// before the next call; Join does so at once.
std::string_view AlignText(std::uint32_t bits, std::string& scratch) {
    const std::string bytes = std::to_string(SectionAlignment(bits));
    scratch = "ALIGN_" + bytes + "BYTES (" + bytes + ")";
    return scratch;
}

// END_OF_FUNCTION is -1 as a signed byte. It stands here as 0xFF because the record's field is
// unsigned.
constexpr Named kStorageClasses[] = {
    {0xFF, "END_OF_FUNCTION"},
    {0, "NULL"},
    {1, "AUTOMATIC"},
    {kSymClassExternal, "EXTERNAL"},
    {kSymClassStatic, "STATIC"},
    {4, "REGISTER"},
    {5, "EXTERNAL_DEF"},
    {6, "LABEL"},
    {7, "UNDEFINED_LABEL"},
    {8, "MEMBER_OF_STRUCT"},
    {9, "ARGUMENT"},
    {10, "STRUCT_TAG"},
    {11, "MEMBER_OF_UNION"},
    {12, "UNION_TAG"},
    {13, "TYPE_DEFINITION"},
    {14, "UNDEFINED_STATIC"},
    {15, "ENUM_TAG"},
    {16, "MEMBER_OF_ENUM"},
    {17, "REGISTER_PARAM"},
    {18, "BIT_FIELD"},
    {100, "BLOCK"},
    {kSymClassFunction, "FUNCTION"},
    {102, "END_OF_STRUCT"},
    {kSymClassFile, "FILE"},
    {104, "SECTION"},
    {kSymClassWeakExternal, "WEAK_EXTERNAL"},
    {kSymClassClrToken, "CLR_TOKEN"},
};

// The position of a name is its value, so entries must not be moved or left out; "MOE" at index 11
// is type 11.
constexpr std::string_view kBaseTypes[16] = {
    "NULL", "VOID", "CHAR", "SHORT", "INT", "LONG", "FLOAT", "DOUBLE",
    "STRUCT", "UNION", "ENUM", "MOE", "BYTE", "WORD", "UINT", "DWORD",
};
// Indexed by bits 4 and 5 of the type, so the two bits cover exactly these four entries.
constexpr std::string_view kComplexTypes[4] = {"NULL", "POINTER", "FUNCTION", "ARRAY"};

// ---- Relocation types, one table per machine family ----

constexpr Named kRelI386[] = {
    {0x00, "I386_ABSOLUTE"}, {0x01, "I386_DIR16"},   {0x02, "I386_REL16"},
    {0x06, "I386_DIR32"},    {0x07, "I386_DIR32NB"}, {0x09, "I386_SEG12"},
    {0x0A, "I386_SECTION"},  {0x0B, "I386_SECREL"},  {0x0C, "I386_TOKEN"},
    {0x0D, "I386_SECREL7"},  {0x14, "I386_REL32"},
};
constexpr Named kRelAmd64[] = {
    {0x00, "AMD64_ABSOLUTE"}, {0x01, "AMD64_ADDR64"},  {0x02, "AMD64_ADDR32"},
    {0x03, "AMD64_ADDR32NB"}, {0x04, "AMD64_REL32"},   {0x05, "AMD64_REL32_1"},
    {0x06, "AMD64_REL32_2"},  {0x07, "AMD64_REL32_3"}, {0x08, "AMD64_REL32_4"},
    {0x09, "AMD64_REL32_5"},  {0x0A, "AMD64_SECTION"}, {0x0B, "AMD64_SECREL"},
    {0x0C, "AMD64_SECREL7"},  {0x0D, "AMD64_TOKEN"},   {0x0E, "AMD64_SREL32"},
    {0x0F, "AMD64_PAIR"},     {0x10, "AMD64_SSPAN32"},
};
// The published names; 0x10-0x15 are also known as MOV32A, MOV32T, BRANCH20T, BRANCH24T, BLX23T.
constexpr Named kRelArm[] = {
    {0x00, "ARM_ABSOLUTE"},    {0x01, "ARM_ADDR32"},        {0x02, "ARM_ADDR32NB"},
    {0x03, "ARM_BRANCH24"},    {0x04, "ARM_BRANCH11"},      {0x05, "ARM_TOKEN"},
    {0x08, "ARM_BLX24"},       {0x09, "ARM_BLX11"},         {0x0A, "ARM_REL32"},
    {0x0E, "ARM_SECTION"},     {0x0F, "ARM_SECREL"},        {0x10, "ARM_MOV32"},
    {0x11, "THUMB_MOV32"},     {0x12, "THUMB_BRANCH20"},    {0x14, "THUMB_BRANCH24"},
    {0x15, "THUMB_BLX23"},     {0x16, "ARM_PAIR"},
};
constexpr Named kRelArm64[] = {
    {0x00, "ARM64_ABSOLUTE"},        {0x01, "ARM64_ADDR32"},          {0x02, "ARM64_ADDR32NB"},
    {0x03, "ARM64_BRANCH26"},        {0x04, "ARM64_PAGEBASE_REL21"},  {0x05, "ARM64_REL21"},
    {0x06, "ARM64_PAGEOFFSET_12A"},  {0x07, "ARM64_PAGEOFFSET_12L"},  {0x08, "ARM64_SECREL"},
    {0x09, "ARM64_SECREL_LOW12A"},   {0x0A, "ARM64_SECREL_HIGH12A"},  {0x0B, "ARM64_SECREL_LOW12L"},
    {0x0C, "ARM64_TOKEN"},           {0x0D, "ARM64_SECTION"},         {0x0E, "ARM64_ADDR64"},
    {0x0F, "ARM64_BRANCH19"},        {0x10, "ARM64_BRANCH14"},        {0x11, "ARM64_REL32"},
};
constexpr Named kRelMips[] = {
    {0x00, "MIPS_ABSOLUTE"}, {0x01, "MIPS_REFHALF"},   {0x02, "MIPS_REFWORD"},
    {0x03, "MIPS_JMPADDR"},  {0x04, "MIPS_REFHI"},     {0x05, "MIPS_REFLO"},
    {0x06, "MIPS_GPREL"},    {0x07, "MIPS_LITERAL"},   {0x0A, "MIPS_SECTION"},
    {0x0B, "MIPS_SECREL"},   {0x0C, "MIPS_SECRELLO"},  {0x0D, "MIPS_SECRELHI"},
    {0x10, "MIPS_JMPADDR16"}, {0x22, "MIPS_REFWORDNB"}, {0x25, "MIPS_PAIR"},
};
constexpr Named kRelPpc[] = {
    {0x00, "PPC_ABSOLUTE"}, {0x01, "PPC_ADDR64"},   {0x02, "PPC_ADDR32"},
    {0x03, "PPC_ADDR24"},   {0x04, "PPC_ADDR16"},   {0x05, "PPC_ADDR14"},
    {0x06, "PPC_REL24"},    {0x07, "PPC_REL14"},    {0x0A, "PPC_ADDR32NB"},
    {0x0B, "PPC_SECREL"},   {0x0C, "PPC_SECTION"},  {0x0F, "PPC_SECREL16"},
    {0x10, "PPC_REFHI"},    {0x11, "PPC_REFLO"},    {0x12, "PPC_PAIR"},
    {0x13, "PPC_SECRELLO"}, {0x15, "PPC_GPREL"},    {0x16, "PPC_TOKEN"},
};
constexpr Named kRelSh[] = {
    {0x00, "SH3_ABSOLUTE"},       {0x01, "SH3_DIRECT16"},       {0x02, "SH3_DIRECT32"},
    {0x03, "SH3_DIRECT8"},        {0x04, "SH3_DIRECT8_WORD"},   {0x05, "SH3_DIRECT8_LONG"},
    {0x06, "SH3_DIRECT4"},        {0x07, "SH3_DIRECT4_WORD"},   {0x08, "SH3_DIRECT4_LONG"},
    {0x09, "SH3_PCREL8_WORD"},    {0x0A, "SH3_PCREL8_LONG"},    {0x0B, "SH3_PCREL12_WORD"},
    {0x0C, "SH3_STARTOF_SECTION"}, {0x0D, "SH3_SIZEOF_SECTION"}, {0x0E, "SH3_SECTION"},
    {0x0F, "SH3_SECREL"},         {0x10, "SH3_DIRECT32_NB"},    {0x11, "SH3_GPREL4_LONG"},
    {0x12, "SH3_TOKEN"},          {0x13, "SHM_PCRELPT"},        {0x14, "SHM_REFLO"},
    {0x15, "SHM_REFHALF"},        {0x16, "SHM_RELLO"},          {0x17, "SHM_RELHALF"},
    {0x18, "SHM_PAIR"},           {0x8000, "SHM_NOMODE"},
};
constexpr Named kRelIa64[] = {
    {0x00, "IA64_ABSOLUTE"},  {0x01, "IA64_IMM14"},      {0x02, "IA64_IMM22"},
    {0x03, "IA64_IMM64"},     {0x04, "IA64_DIR32"},      {0x05, "IA64_DIR64"},
    {0x06, "IA64_PCREL21B"},  {0x07, "IA64_PCREL21M"},   {0x08, "IA64_PCREL21F"},
    {0x09, "IA64_GPREL22"},   {0x0A, "IA64_LTOFF22"},    {0x0B, "IA64_SECTION"},
    {0x0C, "IA64_SECREL22"},  {0x0D, "IA64_SECREL64I"},  {0x0E, "IA64_SECREL32"},
    {0x10, "IA64_DIR32NB"},   {0x11, "IA64_SREL14"},     {0x12, "IA64_SREL22"},
    {0x13, "IA64_SREL32"},    {0x14, "IA64_UREL32"},     {0x15, "IA64_PCREL60X"},
    {0x16, "IA64_PCREL60B"},  {0x17, "IA64_PCREL60F"},   {0x18, "IA64_PCREL60I"},
    {0x19, "IA64_PCREL60M"},  {0x1A, "IA64_IMMGPREL64"}, {0x1B, "IA64_TOKEN"},
    {0x1C, "IA64_GPREL32"},   {0x1F, "IA64_ADDEND"},
};
constexpr Named kRelM32r[] = {
    {0x00, "M32R_ABSOLUTE"}, {0x01, "M32R_ADDR32"},  {0x02, "M32R_ADDR32NB"},
    {0x03, "M32R_ADDR24"},   {0x04, "M32R_GPREL16"}, {0x05, "M32R_PCREL24"},
    {0x06, "M32R_PCREL16"},  {0x07, "M32R_PCREL8"},  {0x08, "M32R_REFHALF"},
    {0x09, "M32R_REFHI"},    {0x0A, "M32R_REFLO"},   {0x0B, "M32R_PAIR"},
    {0x0C, "M32R_SECTION"},  {0x0D, "M32R_SECREL"},  {0x0E, "M32R_TOKEN"},
};

// An empty span means that the machine has no table, which differs from a type missing in a table:
// RelocationTypeName gives hex for both, but RelocationTypeKnown accepts the first and rejects the
// second.
std::span<const Named> RelocationTable(std::uint16_t machine) {
    switch (machine) {
    case 0x14C: return kRelI386;
    case 0x8664: return kRelAmd64;
    case 0x1C0: case 0x1C2: case 0x1C4: return kRelArm;
    // ARM64EC and ARM64X objects are read with the plain ARM64 names.
    case 0xAA64: case 0xA641: case 0xA64E: return kRelArm64;
    case 0x162: case 0x166: case 0x168: case 0x169: case 0x266: case 0x366: case 0x466:
        return kRelMips;
    case 0x1F0: case 0x1F1: return kRelPpc;
    case 0x1A2: case 0x1A3: case 0x1A6: case 0x1A8: return kRelSh;
    case 0x200: return kRelIa64;
    case 0x9041: return kRelM32r;
    default: return {};
    }
}

// LLVM's COFF.h names 0x1, 0x100, 0x200, 0x800, 0x4000 and 0x40000000; the RAD Debugger's MSVC
// tables name 0x20000 (/GR-). MSVC sets others (0x2 from ml, 0x10, 0x80, 0x10000, 0x80000000)
// that nobody has named: they show as bits.
constexpr Named kFeat00[] = {
    {kFeat00SafeSeh, "SafeSEH"},           {0x100, "/GS"},    {0x200, "/sdl"},         {kFeat00GuardCf, "/guard:cf"},
    {kFeat00GuardEhCont, "/guard:ehcont"}, {0x20000, "/GR-"}, {0x40000000, "/kernel"},
};
// CompilerIdText and ValueTextAlphabet both use these two labels, so a new wording reaches the
// text and its character set together.
constexpr std::string_view kBuildNumber = "内部版本号 ";
constexpr std::string_view kProductId = "，产品 ID ";

constexpr Named kComdat[] = {
    {1, "NODUPLICATES"}, {2, "ANY"},    {3, "SAME_SIZE"}, {4, "EXACT_MATCH"}, {kComdatSelectAssociative, "ASSOCIATIVE"},
    {6, "LARGEST"},      {7, "NEWEST"},
};
constexpr Named kWeakSearch[] = {
    {1, "SEARCH_NOLIBRARY"}, {2, "SEARCH_LIBRARY"}, {3, "SEARCH_ALIAS"}, {4, "ANTI_DEPENDENCY"},
};
// The two-bit field can also hold 3, which has no name and comes out in hex.
constexpr Named kImportTypes[] = {{0, "CODE"}, {1, "DATA"}, {2, "CONST"}};
// The field is three bits wide, so 5 to 7 can occur and come out in hex.
constexpr Named kImportNameTypes[] = {
    {0, "ORDINAL"}, {1, "NAME"}, {2, "NAME_NOPREFIX"}, {3, "NAME_UNDECORATE"}, {4, "NAME_EXPORTAS"},
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian), valid for every 32-bit stamp.
void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    // Moves day 0 from 1970-01-01 to 0000-03-01. Years then start in March, and a leap day is the
    // last day of its year, so it shifts no month.
    z += 719468;
    // An era is 400 years or 146097 days, after which the calendar repeats. The subtraction for a
    // negative z makes the division round down instead of toward zero.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    // Day of the era, 0 to 146096.
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Year of the era, 0 to 399. The terms remove the leap days before the division by 365. The
    // last one matters only on day 146096, which would otherwise give year 400: (146096 - 100 + 4)
    // / 365 is exactly 400, and one less gives 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Day of the year counted from 1 March, 0 to 365.
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March, 0 to 11. Five months from March on take 153 days, and this
    // fraction follows their 31, 30, 31, 30, 31 pattern: day 306 gives 1532 / 153 = 10, which is
    // January.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Values 0 to 9 are March to December, 10 and 11 are January and February.
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year, because the shifted year began in the
    // March before. Day 0 falls in era 4, year 369, day 306, which gives 1600 + 369 + 1 = 1970,
    // January 1.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

// ---- Enumerations and flags ----

std::string MachineName(std::uint16_t machine) { return NameOrHex(kMachines, machine); }

// Zero is named UNKNOWN in the table but does not count as a known machine.
bool IsKnownMachine(std::uint16_t machine) {
    return machine != 0 && std::any_of(std::begin(kMachines), std::end(kMachines),
                                       [machine](const Named& n) { return n.value == machine; });
}

std::string FileCharacteristicsText(std::uint16_t flags) {
    return FlagsText(kFileFlags, flags, 0, nullptr);
}

std::string SectionCharacteristicsText(std::uint32_t flags, std::uint16_t machine) {
    // The reserved alignment value 0xF names nothing: its bits show in hex with the others.
    const bool named = SectionAlignment(flags) != 0 || (flags & kAlignMask) == 0;
    // For the reserved alignment the mask becomes 0, so 0x00F00000 stays in FlagsText's remainder
    // and AlignText, which would print an alignment of 0, is not called.
    if (IsArm32(machine)) return FlagsText(kArmSectionFlags, flags, named ? kAlignMask : 0, AlignText);
    return FlagsText(kSectionFlags, flags, named ? kAlignMask : 0, AlignText);
}

// The field holds the exponent plus one: 1 means 1 byte, 5 means 16 and 14 means 8192. An absent
// field and the reserved 15 both give 0, so a caller that must tell them apart has to look at the
// bits, as SectionCharacteristicsText does.
std::uint32_t SectionAlignment(std::uint32_t characteristics) {
    std::uint32_t field = (characteristics & kAlignMask) >> 20;
    return field == 0 || field == 0xF ? 0 : 1u << (field - 1);
}

std::string TimeDateStampText(std::uint32_t stamp) {
    // A zero stamp reads as absent, not as the first second of 1970.
    if (stamp == 0) return "none";
    int y;
    unsigned m, d;
    // The quotient by 86400 picks the date and the remainder the time: stamp 90061 is day 1 and
    // 3661 seconds, so 1970-01-02 01:01:01 UTC.
    CivilFromDays(stamp / 86400, y, m, d);
    const std::uint32_t s = stamp % 86400;
    // The largest stamp gives 2106-02-07 06:28:15 UTC, 23 characters and a terminator, so the text
    // always fits.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u UTC", y, m, d, s / 3600,
                  s / 60 % 60, s % 60);
    return buf;
}

std::string StorageClassName(std::uint8_t storageClass) {
    return NameOrHex(kStorageClasses, storageClass);
}

// The masks here and in the next function keep the index inside the tables for every 16-bit type.
std::string_view SymbolBaseTypeName(std::uint16_t type) { return kBaseTypes[type & 0xF]; }
std::string_view SymbolComplexTypeName(std::uint16_t type) { return kComplexTypes[(type >> 4) & 3]; }

// The derived type appears only when it is not zero, and bits above the low six follow in hex:
// 0x20 reads "NULL, FUNCTION".
std::string SymbolTypeText(std::uint16_t type) {
    std::string out(SymbolBaseTypeName(type));
    if (type & 0x30) (out += ", ") += SymbolComplexTypeName(type);
    if (type & 0xFFC0) (out += ", ") += Hex(type & 0xFFC0);
    return out;
}

// Positive numbers count sections from 1. Negative values other than -1 and -2 have no name and
// are printed in decimal like them.
std::string SectionNumberText(std::int32_t number) {
    switch (number) {
    case 0: return "UNDEFINED";
    case -1: return "ABSOLUTE";
    case -2: return "DEBUG";
    default: return std::to_string(number);
    }
}

namespace {
// A decoded text with its number in brackets, unless the text is that number already: after a
// name, before a list of flags (where after the last flag it would read as that flag's).
std::string WithNumber(std::string text, const NumberText& number, bool flags = false) {
    // An ordinary section number is its own text; without this test section 3 would read "3 (3)".
    if (text == number.view()) return text;
    if (flags) return "(" + std::string(number.view()) + ") " + text;
    text += " (";
    text += number.view();
    text += ')';
    return text;
}
}  // namespace

// Only the Field form adds the number: -1 reads "ABSOLUTE (-1)" there and "ABSOLUTE" otherwise.
std::string SectionNumberText(std::int32_t number, ValueForm form) {
    std::string text = SectionNumberText(number);
    return form == ValueForm::Field ? WithNumber(std::move(text), NumberText::Signed(number)) : text;
}

// A type means nothing without its machine: 0x04 is AMD64_REL32 for 0x8664 but
// ARM64_PAGEBASE_REL21 for 0xAA64.
std::string RelocationTypeName(std::uint16_t machine, std::uint16_t type) {
    for (const Named& n : RelocationTable(machine))
        if (n.value == type) return std::string(n.name);
    return Hex(type);
}

bool RelocationTypeKnown(std::uint16_t machine, std::uint16_t type) {
    const std::span<const Named> table = RelocationTable(machine);
    // Without a table there is nothing to check against, so any type of such a machine passes.
    return table.empty() || std::any_of(table.begin(), table.end(), [type](const Named& n) { return n.value == type; });
}

std::string ComdatSelectionName(std::uint8_t selection) { return NameOrHex(kComdat, selection); }

// Walks the bits instead of the table, so the order does not depend on how kFeat00 is sorted.
// Unlike in FlagsText, each unnamed bit is shown by itself: 0x12 gives 0x2 and 0x10 as two pieces.
std::string Feat00FlagsText(std::uint32_t flags) {
    if (flags == 0) return "0";
    std::string out;
    // Shifting out bit 31 leaves 0, which ends the loop.
    for (std::uint32_t bit = 1; bit; bit <<= 1) {
        if (!(flags & bit)) continue;
        const std::string_view name = Find(kFeat00, bit);
        if (name.empty()) Join(out, NumberText::Hex(bit));
        else
            Join(out, name);
    }
    return out;
}

// The two special names count only for absolute symbols (section -1). A symbol of the same name in
// an ordinary section keeps its plain hex value.
ValueKind SymbolValueKind(std::string_view name, std::int32_t sectionNumber) {
    if (sectionNumber != -1) return ValueKind::Hex;
    if (name == "@feat.00") return ValueKind::Feat00Flags;
    if (name == "@comp.id") return ValueKind::CompilerId;
    return ValueKind::Hex;
}

// The low 16 bits are the build number, in decimal, and the high 16 the product ID, in hex:
// 0x00FF7809 gives build 30729 and product 0xFF.
std::string CompilerIdText(std::uint32_t id) {
    std::string out(kBuildNumber);
    out += NumberText::Decimal(id & 0xFFFF).view();
    out += kProductId;
    out += NumberText::Hex(id >> 16).view();
    return out;
}

std::string WeakExternalSearchName(std::uint32_t characteristics) {
    return NameOrHex(kWeakSearch, characteristics);
}

std::string ImportTypeName(std::uint16_t type) { return NameOrHex(kImportTypes, type); }
std::string ImportNameTypeName(std::uint16_t nameType) { return NameOrHex(kImportNameTypes, nameType); }

// Bits 0 and 1 hold the import type and bits 2 to 4 the name type; higher bits are added in hex
// only when set. The word 0x5 reads "DATA, NAME".
std::string ImportTypeWordText(std::uint16_t word) {
    std::string out = ImportTypeName(word & 3) + ", " + ImportNameTypeName((word >> 2) & 7);
    if (word & 0xFFE0) (out += ", ") += Hex(word & 0xFFE0);
    return out;
}

// The tables leave these prefixes out. Put before a table's name they give the constant's full
// spelling, such as IMAGE_SCN_ and CNT_CODE.
std::string_view FamilyPrefix(NameFamily family) {
    switch (family) {
    case NameFamily::Machine: return "IMAGE_FILE_MACHINE_";
    case NameFamily::FileFlag: return "IMAGE_FILE_";
    case NameFamily::SectionFlag: return "IMAGE_SCN_";
    case NameFamily::StorageClass: return "IMAGE_SYM_CLASS_";
    case NameFamily::BaseType: return "IMAGE_SYM_TYPE_";
    case NameFamily::ComplexType: return "IMAGE_SYM_DTYPE_";
    case NameFamily::SectionNumber: return "IMAGE_SYM_";
    case NameFamily::Relocation: return "IMAGE_REL_";
    case NameFamily::ComdatSelection: return "IMAGE_COMDAT_SELECT_";
    case NameFamily::WeakExternal: return "IMAGE_WEAK_EXTERN_";
    case NameFamily::ImportType:
    case NameFamily::ImportNameType: return "IMPORT_OBJECT_";
    }
    return {};
}

// ---- Names ----

namespace {

// The demanglers recurse once per nesting level of the name, so a long crafted name (tens of
// kilobytes of "P") would overflow an ordinary stack. Names up to kInlineName run in place;
// longer ones on a thread whose stack grows with the name; past kLongestName they are left as
// they are. What they may allocate for one name is kBudget (demangle_budget.h): every real name
// needs a small part of it.
constexpr std::size_t kInlineName = 1024;
constexpr std::size_t kLongestName = 64 * 1024;
// Sets how much stack a long name gets in RunOnBigStack. A name at the limit of 64 KiB asks for
// (65536 + 256) * 4096 bytes, which is 257 MiB.
constexpr std::size_t kStackPerByte = 4096;
constexpr std::size_t kBudget = 8 * 1024 * 1024;

// This text and the next one state their limits in words, so they have to change together with
// kLongestName and kBudget.
constexpr std::string_view kTooLong = "未还原：名称超过 64 KiB";
constexpr std::string_view kTooCostly = "未还原：展开所需内存超过 8 MiB";
constexpr std::string_view kNoMemory = "未还原：内存不足";

// One call of LLVM's demanglers on a terminated name, within the budget of one name.
struct DemangleJob {
    // Borrowed: the terminated string has to outlive Run. Demangle keeps it in a local that lives
    // past the join of the thread.
    const char* name;
    bool microsoft;
    std::string out;
    bool demangled = false;
    // Set in advance so that a thread that could not be started leaves a reason behind without any
    // extra code.
    std::string_view refused = kNoMemory;  // until it has run

    // Leaves one of three results: demangled with the text in out, a reason in refused, or neither
    // when the demangler returned without accepting the name. The allocation failures are caught
    // here because an exception that leaves a thread's start function would end the program.
    void Run() {
        try {
            // Lives as long as the try block, so it is already destroyed when a handler runs.
            demangle_budget::Budget budget(kBudget);
            int status = -1;
            char* text = microsoft ? llvm::microsoftDemangle(name, nullptr, nullptr, nullptr, &status)
                                   : llvm::itaniumDemangle(name, nullptr, nullptr, &status);
            // Cleared only after the call has returned, so an exception out of the demangler
            // cannot leave the job without a reason.
            refused = {};
            if (text && status == 0) {
                // The copy can run out of memory too. The flag is set after it, so a failed copy
                // is not taken for a result.
                out = text;
                demangled = true;
            }
        } catch (const demangle_budget::Exceeded&) {
            refused = kTooCostly;
        } catch (const demangle_budget::Refused&) {
            refused = kNoMemory;
        } catch (const std::bad_alloc&) {
            refused = kNoMemory;
        }
    }
};

// A failure to set up the thread leaves the job untouched, still refused for lack of memory, so
// the caller checks nothing here. The thread works on the caller's job, which is why it has to be
// joined before this returns.
void RunOnBigStack(DemangleJob& job, std::size_t length) {
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0) return;
    pthread_t thread;
    // The added 256 gives a base of 1 MiB whatever the length: a name of 1025 bytes gets slightly
    // more than 5 MiB.
    if (::pthread_attr_setstacksize(&attr, (length + 256) * kStackPerByte) == 0 &&
        ::pthread_create(&thread, &attr, [](void* p) -> void* {
            static_cast<DemangleJob*>(p)->Run();
            return nullptr;
        }, &job) == 0)
        ::pthread_join(thread, nullptr);
    ::pthread_attr_destroy(&attr);
}

// The part of a name that the demanglers read, and its import prefix; core is empty when the
// name is not decorated.
struct DecoratedName {
    // core views the name passed in, which has to outlive the result; prefix views a literal.
    std::string_view prefix, core;
    bool microsoft = false;
};
// Cuts without copying: "__imp_?f@@YAXXZ" gives the prefix "__imp_" and the core "?f@@YAXXZ" with
// microsoft set, while "main" gives an empty core.
DecoratedName SplitDecorated(std::string_view name) {
    DecoratedName d{{}, name};
    if (d.core.substr(0, 6) == "__imp_") {
        d.prefix = "__imp_";
        d.core.remove_prefix(6);
    }
    // Itanium names may carry the 32-bit x86 C prefix, one more underscore.
    d.microsoft = d.core.substr(0, 1) == "?";
    // Dropping one underscore turns "__Z1fv" into "_Z1fv", the form the Itanium demangler reads. A
    // core that starts with neither form is cleared, which is the sign for an undecorated name.
    if (!d.microsoft) {
        if (d.core.substr(0, 3) == "__Z") d.core.remove_prefix(1);
        else if (d.core.substr(0, 2) != "_Z")
            d.core = {};
    }
    return d;
}
}  // namespace

// Looks only at how the name starts and runs no demangler, so true does not promise that Demangle
// finds a text.
bool MayDemangle(std::string_view name) { return !SplitDecorated(name).core.empty(); }

// Gives an empty string for a name that is undecorated or that the demangler did not accept. A
// name refused for its length or for memory gives a message instead, so a result that is not empty
// is not always a demangled name.
std::string Demangle(std::string_view name) {
    const DecoratedName d = SplitDecorated(name);
    if (d.core.empty()) return {};
    // The limit applies to the core, without the import prefix, and is tested before anything is
    // copied.
    if (d.core.size() > kLongestName) return std::string(kTooLong);
    const std::string zname(d.core);  // the demanglers want a terminated string
    DemangleJob job{zname.c_str(), d.microsoft, {}};
    if (zname.size() <= kInlineName) job.Run();
    else RunOnBigStack(job, zname.size());
    // Puts back the prefix that SplitDecorated cut off, so that an import still reads as one, and
    // converts the whole to UTF-8 if it is not that already.
    if (job.demangled) return NameText(std::string(d.prefix) + job.out);
    return std::string(job.refused);
}

// Tells a plain name from a reference into the string table. A result holds whether it is a
// reference, the offset, and whether that could be read. "/4" gives offset 4, "//AAAABB" gives 1 *
// 64 + 1 = 65, and "/x" is a reference that cannot be read. A lone "/" counts as a plain name.
SectionNameRef ParseSectionName(std::string_view raw) {
    raw = raw.substr(0, 8);
    raw = raw.substr(0, raw.find('\0'));
    // A zero byte inside the field ends the name; what follows it must be zeros too only for
    // the offsets, which are read from the text before the first zero.
    if (raw.size() < 2 || raw[0] != '/') return {false, 0, true};
    if (raw[1] == '/') {
        std::string_view digits = raw.substr(2);
        // Two slashes without digits are a reference that cannot be read, not a plain name.
        if (digits.empty()) return {true, 0, false};
        std::uint64_t v = 0;
        for (char c : digits) {
            int x;
            // Digit values follow the usual base-64 alphabet, but the digits form one number with
            // the most significant first, without padding.
            if (c >= 'A' && c <= 'Z') x = c - 'A';
            else if (c >= 'a' && c <= 'z') x = c - 'a' + 26;
            else if (c >= '0' && c <= '9') x = c - '0' + 52;
            else if (c == '+') x = 62;
            else if (c == '/') x = 63;
            else return {true, 0, false};
            // At most six digits fit after the slashes, so v stays below 2 to the 36th and cannot
            // overflow, though it may exceed 32 bits.
            v = v * 64 + static_cast<unsigned>(x);
        }
        return {true, v, true};
    }
    std::uint64_t v = 0;
    for (char c : raw.substr(1)) {
        if (c < '0' || c > '9') return {true, 0, false};
        // At most seven digits fit after the slash, so the largest offset in this form is 9999999.
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return {true, v, true};
}

SectionNameRef ParseSectionName(std::span<const unsigned char, 8> raw) {
    // The view gets its length from the span, so a name that fills all 8 bytes without a
    // terminator is read no further.
    return ParseSectionName(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

// ---- Field values ----

namespace {

constexpr unsigned char kBigObjClassIdBytes[16] = {
    0xC7, 0xA1, 0xBA, 0xD1, 0xEE, 0xBA, 0xA9, 0x4B, 0xAF, 0x20, 0xFA, 0xF6, 0x6A, 0xA4, 0xDC, 0xB8,
};

// Needs 16 bytes and does not check for them; ValueText does. The first three groups are
// little-endian numbers, so the bytes 78 56 34 12 print as 12345678, and the last eight bytes keep
// their stored order.
std::string GuidText(std::span<const unsigned char> b) {
    // The text has 38 characters: 32 digits, four hyphens and two braces.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(ReadLe(b.subspan(0, 4))),
                  static_cast<unsigned>(ReadLe(b.subspan(4, 2))),
                  static_cast<unsigned>(ReadLe(b.subspan(6, 2))), b[8], b[9], b[10], b[11], b[12],
                  b[13], b[14], b[15]);
    return buf;
}

std::string BytesText(std::span<const unsigned char> b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(b.size() * 3);
    for (unsigned char c : b) {
        if (!out.empty()) out += ' ';
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Meant for bytes below 0x80, which is what the callers pass; a higher one would be copied raw and
// spoil the UTF-8. Doubling a backslash keeps a real one apart from the start of an escape.
void AppendAscii(std::string& out, unsigned char c) {
    if (c < 0x20 || c == 0x7F) platform::AppendEscapedByte(out, c);
    else if (c == '\\')
        out += "\\\\";
    else
        out += static_cast<char>(c);
}

}  // namespace

// Compares the bytes in their stored order. The length test comes first because std::equal would
// otherwise run past the 16 bytes for a longer span.
bool IsBigObjClassId(std::span<const unsigned char> classId) {
    return classId.size() == 16 && std::equal(classId.begin(), classId.end(), kBigObjClassIdBytes);
}

bool IsClGlClassId(std::span<const unsigned char> classId) {
    static constexpr unsigned char kClGl[16] = {0x38, 0xFE, 0xB3, 0x0C, 0xA5, 0xD9, 0xAB, 0x4D,
                                                0xAC, 0x9B, 0xD6, 0xB6, 0x22, 0x26, 0x53, 0xC2};
    return classId.size() == 16 && std::equal(classId.begin(), classId.end(), kClGl);
}

// Decodes code page 936 to UTF-8 and escapes control bytes and bytes that do not decode, so that
// no byte of the label is lost from view.
std::string EscapeLabel(std::string_view cp936) {
    std::string out;
    out.reserve(cp936.size());
    // Nearly every label is ASCII; only bytes from 0x80 on need the code page.
    if (std::all_of(cp936.begin(), cp936.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char c : cp936) AppendAscii(out, static_cast<unsigned char>(c));
        return out;
    }
    for (const platform::Cp936Piece& piece : platform::DecodeCp936(cp936)) {
        // An invalid piece stands for one raw byte, which is shown as an escape while decoding
        // goes on behind it.
        if (!piece.valid) {
            platform::AppendEscapedByte(out, piece.byte);
        } else if (piece.utf8.size() == 1) {
            AppendAscii(out, static_cast<unsigned char>(piece.utf8[0]));
        } else {
            out += piece.utf8;
        }
    }
    return out;
}

namespace {
// A length of 0 from Utf8Sequence marks a bad sequence; any other length is the step to the next
// one, so the loop always advances. Empty input counts as UTF-8.
bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::uint32_t cp;
        const std::size_t n = platform::Utf8Sequence(bytes.substr(i), cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}
}  // namespace

// Decides the encoding from the bytes alone: valid UTF-8 is kept, and only the rest is read as
// code page 936. Bytes that are valid in both are therefore taken as UTF-8. Nothing is escaped
// here; EscapeName makes the same choice and escapes.
std::string NameText(std::string_view bytes) {
    if (platform::IsAscii(bytes) || IsUtf8(bytes)) return std::string(bytes);
    return platform::Cp936ToUtf8(bytes);
}

std::string EscapeName(std::string_view bytes) {
    // ASCII goes to EscapeLabel too, since its short path gives what the loop below would.
    if (platform::IsAscii(bytes) || !IsUtf8(bytes)) return EscapeLabel(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::uint32_t cp;
        const std::size_t n = platform::Utf8Sequence(bytes.substr(i), cp);
        // A sequence of one byte is ASCII and may need an escape; longer ones are known to be
        // valid and are copied whole.
        if (n == 1) AppendAscii(out, static_cast<unsigned char>(bytes[i]));
        else
            out.append(bytes.substr(i, n));
        i += n;
    }
    return out;
}

// False means that the kind is not a plain number; out is then left as it was, and ValueText goes
// on to the other kinds.
bool NumericValueText(ValueKind kind, std::span<const unsigned char> bytes, NumberText& out) {
    const std::uint64_t v = ReadLe(bytes);
    switch (kind) {
    case ValueKind::Hex:
        out = NumberText::Hex(v);
        return true;
    case ValueKind::Address:
        out = NumberText::Hex(v, 8);
        return true;
    case ValueKind::Decimal:
        out = NumberText::Decimal(v);
        return true;
    case ValueKind::SignedDecimal: {
        // Width of the field in bits, at most 64.
        const unsigned bits = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 8) * 8);
        // Extends the sign by moving the field's top bit up to bit 63 and shifting back: the
        // 16-bit value 0xFFFE is shifted by 48 both ways and becomes -2. An empty field would need
        // a shift by 64, which is undefined, and a field of 8 bytes has its sign in place already.
        out = NumberText::Signed(bits == 0 || bits == 64 ? static_cast<std::int64_t>(v)
                                                         : static_cast<std::int64_t>(v << (64 - bits)) >> (64 - bits));
        return true;
    }
    default:
        return false;
    }
}

// Collects the characters that texts of a kind can use, with repeats. An empty result for Text and
// TimeDateStamp means that no set is given, not that their texts are empty.
std::string ValueTextAlphabet(ValueKind kind, std::uint16_t machine, ValueForm form) {
    // Kept in step with the texts above: a value without a name shows in hex; a field's has its
    // number in brackets.
    constexpr std::string_view kHex = "0x0123456789ABCDEF";
    const std::string_view number = form == ValueForm::Field ? " ()" : "";
    std::string out;
    const auto names = [&out](std::span<const Named> table) {
        for (const Named& n : table) out += n.name;
    };
    switch (kind) {
    case ValueKind::Hex:
    case ValueKind::Address: return std::string(kHex);
    case ValueKind::Decimal: return "0123456789";
    case ValueKind::SignedDecimal: return "-0123456789";
    case ValueKind::Bytes: return "0123456789ABCDEF ";
    case ValueKind::Guid: return "0123456789ABCDEF {}-";
    case ValueKind::Text:
    case ValueKind::TimeDateStamp:
    case ValueKind::kCount: return {};
    case ValueKind::Machine: names(kMachines); break;
    case ValueKind::FileFlags: names(kFileFlags), out += " | "; break;
    case ValueKind::SectionFlags: {
        // Has to choose the table as SectionCharacteristicsText does, or MEM_16BIT would not be
        // covered.
        names(IsArm32(machine) ? std::span<const Named>(kArmSectionFlags) : std::span<const Named>(kSectionFlags));
        std::string scratch;
        // Fields 1 to 14 are the ones AlignText names; 0 and 15 produce no alignment text.
        for (std::uint32_t align = 1; align < 15; ++align) out += AlignText(align << 20, scratch);
        out += " | ";
        break;
    }
    case ValueKind::SectionNumber:
        for (std::int32_t n = -2; n <= 0; ++n) out += SectionNumberText(n);
        // Returns early because section numbers are shown in decimal and need no hex digits.
        return out + "-0123456789" + std::string(number);
    case ValueKind::SymbolType:
        for (std::string_view name : kBaseTypes) out += name;
        for (std::string_view name : kComplexTypes) out += name;
        out += ", ";
        break;
    case ValueKind::StorageClass: names(kStorageClasses); break;
    case ValueKind::ComdatSelection: names(kComdat); break;
    case ValueKind::WeakSearch: names(kWeakSearch); break;
    case ValueKind::ImportTypeWord: names(kImportTypes), names(kImportNameTypes), out += ", "; break;
    // A machine without a table adds no names, which leaves the hex digits its types are shown
    // with.
    case ValueKind::RelocationType: names(RelocationTable(machine)); break;
    case ValueKind::Feat00Flags:
        names(kFeat00), out += " | ";
        break;
    case ValueKind::CompilerId:
        (out += kBuildNumber) += kProductId;
        break;
    }
    // The kinds that leave the switch by break can all show a hex number, for a value or bit
    // without a name or for a product ID.
    return out + std::string(kHex) + std::string(number);
}

std::string_view TextFieldBytes(std::span<const unsigned char> bytes) {
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Without a zero byte find gives npos, and substr then keeps the whole field. The result views
    // the caller's bytes.
    return raw.substr(0, raw.find('\0'));
}

namespace {
// The text of a decoded kind's value, its names alone.
std::string DecodedText(ValueKind kind, std::uint64_t v, std::uint16_t machine) {
    using K = ValueKind;
    switch (kind) {
    case K::Machine: return MachineName(static_cast<std::uint16_t>(v));
    case K::TimeDateStamp: return TimeDateStampText(static_cast<std::uint32_t>(v));
    case K::FileFlags: return FileCharacteristicsText(static_cast<std::uint16_t>(v));
    case K::SectionFlags:
        return SectionCharacteristicsText(static_cast<std::uint32_t>(v), machine);
    case K::SymbolType: return SymbolTypeText(static_cast<std::uint16_t>(v));
    case K::StorageClass: return StorageClassName(static_cast<std::uint8_t>(v));
    case K::ComdatSelection: return ComdatSelectionName(static_cast<std::uint8_t>(v));
    case K::WeakSearch: return WeakExternalSearchName(static_cast<std::uint32_t>(v));
    case K::ImportTypeWord: return ImportTypeWordText(static_cast<std::uint16_t>(v));
    case K::RelocationType:
        return RelocationTypeName(machine, static_cast<std::uint16_t>(v));
    case K::Feat00Flags:
        return Feat00FlagsText(static_cast<std::uint32_t>(v));
    case K::CompilerId:
        return CompilerIdText(static_cast<std::uint32_t>(v));
    // Covers the kinds that ValueText has dealt with before it calls this.
    default:
        return {};
    }
}
}  // namespace

std::string ValueText(ValueKind kind, std::span<const unsigned char> bytes, std::uint16_t machine, ValueForm form) {
    using K = ValueKind;
    // Plain numbers end here, so they get no second number in brackets whatever the form.
    if (NumberText number; NumericValueText(kind, bytes, number)) return std::string(number.view());
    const std::uint64_t v = ReadLe(bytes);
    switch (kind) {
    case K::Text:
        return EscapeLabel(TextFieldBytes(bytes));
    case K::Bytes:
        return BytesText(bytes);
    case K::Guid:
        // A field cut short still shows the bytes it has, since GuidText would read past its end.
        return bytes.size() == 16 ? GuidText(bytes) : BytesText(bytes);
    case K::SectionNumber: {
        // A plain symbol record stores the section number in 2 bytes and needs the sign extended,
        // so that 0xFFFF becomes -1 and reads ABSOLUTE; a big-obj record stores all 4.
        std::int32_t n = bytes.size() == 2 ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
        return SectionNumberText(n, form);
    }
    default: {
        std::string text = DecodedText(kind, v, machine);
        // No flags at all read "0", which is their number.
        if (form == ValueForm::Summary || (v == 0 && text == "0")) return text;
        // Flag lists take the number in front: section flags 0x60000020 start with "(0x60000020)
        // CNT_CODE". Other kinds take it behind, as in "I386 (0x14C)". An unnamed value is its own
        // hex text already, and WithNumber leaves it alone.
        return WithNumber(std::move(text), NumberText::Hex(v),
                          kind == K::FileFlags || kind == K::SectionFlags || kind == K::Feat00Flags);
    }
    }
}
