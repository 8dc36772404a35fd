/*
 * Checks that the text tables describing COFF records agree with the structs that hold them. Each
 * descriptor carries only a text such as "WORD Machine"; its size comes from the type word in that
 * text, and its offset is the sum of the sizes before it. The tests therefore pin the text-to-size
 * rule first, then walk each table adding up sizes, and finally compare chosen offsets with the
 * structs' real layout.
 */
#include "model/field_tables.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/coff_image.h"

namespace {

struct SizeRow {
    const char* text;
    int size;
};

// Order matters because "DWORD" contains "WORD" and "BYTE[]" contains "BYTE": the longer word has
// to win, giving 4 rather than 2 and 8 rather than 1. Matching is case-sensitive, and a text
// without a type word gives 0.
TEST(FieldTypeSizeTest, FirstTypeWordFoundDecides) {
    const SizeRow rows[] = {
        {"DWORD Value", 4},         {"WORD Type", 2},
        {"BYTE[] Name", 8},         {"BYTE StorageClass", 1},
        {"union Misc", 4},          {"SHORT SectionNumber", 2},
        {"LONG Offset", 4},         {"dword Value", 0},
        {"Word Type", 0},           {"", 0},
        {"char Name", 0},           {"x DWORDish", 4},  // a plain substring, anywhere in the text
        {"SHORT WORD", 2},          {"BYTE union", 1},  // table order, not text order
    };
    for (const SizeRow& row : rows) EXPECT_EQ(FieldTypeSize(row.text), row.size) << row.text;
}

struct FieldRow {
    const char* text;
    int size;
    int offset;
};

// Expected offsets are written out by hand, so a wrong size shows at the next field as well as at
// its own.
void ExpectTable(const FieldDescriptor* table, int count, const std::vector<FieldRow>& expected, int recordSize) {
    // Must stop here on a mismatch, since the loop indexes both lists by the same count.
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const FieldDescriptor& f = table[i];
        EXPECT_EQ(std::string(FieldText(f)), expected[i].text);
        // The text is zero filled to 50 bytes.
        for (std::size_t k = std::strlen(expected[i].text); k < sizeof f.text; ++k)
            ASSERT_EQ(f.text[k], '\0') << expected[i].text << " byte " << k;
        EXPECT_EQ(FieldTypeSize(f), expected[i].size) << expected[i].text;
        EXPECT_EQ(offset, expected[i].offset) << expected[i].text;
        offset += FieldTypeSize(f);
    }
    // Catches a missing last field, which no later offset would reveal. For symbols, 8+4+2+2+1+1
    // gives 18, so the struct must have no tail padding.
    EXPECT_EQ(offset, recordSize);
}

TEST(FieldTablesTest, TextsSizesAndOffsets) {
    static_assert(sizeof(FieldDescriptor) == 50);
    ExpectTable(FileHeaderFields, kFileHeaderFieldCount,
                {{"WORD Machine", 2, 0},
                 {"WORD NumberOfSections", 2, 2},
                 {"DWORD TimeDateStamp", 4, 4},
                 {"DWORD PointerToSymbolTable", 4, 8},
                 {"DWORD NumberOfSymbols", 4, 12},
                 {"WORD SizeOfOptionalHeader", 2, 16},
                 {"WORD Characteristics", 2, 18}},
                sizeof(CoffFileHeader));
    ExpectTable(SectionHeaderFields, kSectionHeaderFieldCount,
                {{"BYTE[] Name", 8, 0},
                 {"union Misc", 4, 8},
                 {"DWORD VirtualAddress", 4, 12},
                 {"DWORD SizeOfRawData", 4, 16},
                 {"DWORD PointerToRawData", 4, 20},
                 {"DWORD PointerToRelocations", 4, 24},
                 {"DWORD PointerToLinenumbers", 4, 28},
                 {"WORD NumberOfRelocations", 2, 32},
                 {"WORD NumberOfLinenumbers", 2, 34},
                 {"DWORD Characteristics", 4, 36}},
                sizeof(CoffSectionHeader));
    ExpectTable(SymbolRecordFields, kSymbolRecordFieldCount,
                {{"BYTE[] ShortName", 8, 0},
                 {"DWORD Value", 4, 8},
                 {"SHORT SectionNumber", 2, 12},
                 {"WORD Type", 2, 14},
                 {"BYTE StorageClass", 1, 16},
                 {"BYTE NumberOfAuxSymbols", 1, 17}},
                sizeof(CoffSymbolRecord));
}

// The tables' offsets are the records' own: what the tree selects is the field the struct reads.
TEST(FieldTablesTest, OffsetsMatchTheRecords) {
    // A matching total would not notice two struct members swapped, so single offsets are compared
    // too: NumberOfSymbols follows 2+2+4+4 = 12 bytes.
    EXPECT_EQ(offsetof(CoffFileHeader, NumberOfSymbols), 12u);
    EXPECT_EQ(offsetof(CoffFileHeader, Characteristics), 18u);
    EXPECT_EQ(offsetof(CoffSectionHeader, PointerToRawData), 20u);
    EXPECT_EQ(offsetof(CoffSectionHeader, Characteristics), 36u);
    EXPECT_EQ(offsetof(CoffSymbolRecord, SectionNumber), 12u);
    EXPECT_EQ(offsetof(CoffSymbolRecord, StorageClass), 16u);
}

}  // namespace
