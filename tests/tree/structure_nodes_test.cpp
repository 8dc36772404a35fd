/*
 * These tests build small COFF object files in memory, load them, and compare the flat node list
 * from BuildStructureNodes with hand-computed parents, labels and byte ranges. A node names its
 * parent by index into the same list, so the expected rows depend on list order: three tables,
 * header fields, section records, section fields, symbol records, symbol fields. Nodes added later
 * for the rest of the file must come after all of these, and the helpers separate the two groups
 * so that the expected rows cover only the first. DisplayOrder, which turns the list into the
 * depth-first order of a tree, is checked on a worked file and on a handmade list.
 */
#include "tree/structure_nodes.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../model/coff_builder.h"
#include "app/load_notices.h"
#include "model/coff_image.h"
#include "model/decode.h"
#include "model/field_tables.h"
#include "model/records.h"

namespace {

using testing_coff::CoffBuilder;
using testing_coff::TempDir;

// Returns an image whose file is already closed, because dir is destroyed on return. Whatever a
// test does with the image afterwards must therefore work from what loading left in memory. A
// failed load aborts the whole run: gtest's fatal assertions need a function returning void, and
// this one returns a value.
std::unique_ptr<CoffImage> Load(const std::string& bytes) {
    TempDir dir;
    auto image = std::make_unique<CoffImage>();
    if (!LoadObjectFile(*image, dir.Write("t.obj", bytes))) std::abort();
    image->m_file.Close();
    return image;
}

// An expected node in flattened form: parent is an index into the node list, or -1 for a root, and
// first and length are a byte range in the file.
struct NodeRow {
    int parent;
    std::string label;
    std::uint32_t first;
    std::uint32_t length;
};

// The field nodes a table gives under parent from offset: label, start and size of each field.
void AppendFields(std::vector<NodeRow>& rows, int parent, std::uint32_t offset, const FieldDescriptor* table, int count) {
    // Fields are packed without gaps, so each starts where the previous one ended. The section
    // header at 20 has an 8-byte first field, which puts the second at 28. Nothing bounds table
    // here, so count must not exceed its length.
    for (int i = 0; i < count; ++i) {
        const auto size = static_cast<std::uint32_t>(FieldTypeSize(table[i]));
        rows.push_back({parent, std::string(FieldText(table[i])), offset, size});
        offset += size;
    }
}

// A node that the tree shows since it shows the whole file: under a table after "Symbol Table",
// or an auxiliary record's kind node and its fields.
bool IsNewNode(const std::vector<StructureNode>& nodes, int i) {
    // Climbs from the node to its root, so a field beneath a kind node is recognised when the
    // climb reaches that kind node.
    for (int j = i; j >= 0; j = nodes[j].parent) {
        // The root test comes before the label test because the latter indexes nodes by the
        // parent, which is -1 at a root. Roots 0 to 2 are the three original tables.
        if (nodes[j].parent < 0) return j >= 3;
        for (AuxKind kind : {AuxKind::FunctionDefinition, AuxKind::BeginEndFunction, AuxKind::WeakExternal, AuxKind::File,
                             AuxKind::SectionDefinition, AuxKind::ClrToken})
            if (nodes[j].label == AuxKindLabel(kind) && nodes[nodes[j].parent].label.rfind("(*)", 0) == 0) return true;
    }
    return false;
}

// The nodes shown before come first, in their old order; the new ones follow.
std::size_t OldNodeCount(const std::vector<StructureNode>& nodes) {
    std::size_t n = 0;
    while (n < nodes.size() && !IsNewNode(nodes, static_cast<int>(n))) ++n;
    // Once the first new node is found, each later one must be new too. An old node mixed in among
    // them would make the returned count meaningless as a prefix length.
    for (std::size_t i = n; i < nodes.size(); ++i) EXPECT_TRUE(IsNewNode(nodes, static_cast<int>(i))) << nodes[i].label;
    return n;
}

void ExpectNodes(const std::vector<StructureNode>& got, const std::vector<NodeRow>& expected) {
    // Fatal because the loop below indexes got by the expected size; it leaves only this helper,
    // and the calling test goes on.
    ASSERT_GE(got.size(), expected.size());
    // With the prefix length equal to the expected size, an extra old node fails here even if the
    // rows compared below all match.
    EXPECT_EQ(OldNodeCount(got), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].parent, expected[i].parent) << "node " << i + 1;
        EXPECT_EQ(got[i].label, expected[i].label) << "node " << i + 1;
        EXPECT_EQ(got[i].range.first, expected[i].first) << "node " << i + 1 << " " << expected[i].label;
        EXPECT_EQ(got[i].range.length, expected[i].length) << "node " << i + 1 << " " << expected[i].label;
    }
}

// Two sections, five symbol records at 124: .file with one auxiliary record holding hello.c,
// .text, _main, and a record whose name lives in the string table.
TEST(StructureNodesTest, WorkedExample) {
    const std::string bytes = CoffBuilder()
                                  .Machine(0x14C)
                                  .Section(".text")
                                  .Section(".data")
                                  .Gap(24)
                                  .Symbol(".file", 1)
                                  .Aux("hello.c")
                                  .Symbol(".text")
                                  .Symbol("_main")
                                  .LongNameSymbol(4)
                                  .Bytes();
    const auto image = Load(bytes);
    // 20 header bytes, two 40-byte section headers and the 24-byte gap give 124.
    ASSERT_EQ(image->m_fileHeader.PointerToSymbolTable, 124u);

    // Indexes are the table's node numbers less one.
    std::vector<NodeRow> rows = {
        {-1, "COFF Header", 0, 20},
        {-1, "Section Table", 20, 80},
        {-1, "Symbol Table", 124, 90},
    };
    AppendFields(rows, 0, 0, FileHeaderFields, 7);                 // nodes 4-10
    rows.push_back({1, ".text", 20, 40});                          // node 11
    rows.push_back({1, ".data", 60, 40});                          // node 12
    // Both section records precede the fields of either, so .text is index 10, .data is 11, and
    // their fields fill indexes 12 to 31.
    AppendFields(rows, 10, 20, SectionHeaderFields, 10);           // nodes 13-22
    AppendFields(rows, 11, 60, SectionHeaderFields, 10);           // nodes 23-32
    rows.push_back({2, ".file", 124, 18});                         // node 33
    // An auxiliary record hangs under its primary record, index 32, instead of under the table,
    // yet keeps its file-order place among the symbol records.
    rows.push_back({32, "(*)hello.c", 142, 18});                   // node 34
    rows.push_back({2, ".text", 160, 18});                         // node 35
    rows.push_back({2, "_main", 178, 18});                         // node 36
    // The label is expected to be empty for a name held in the string table; the name is not
    // looked up.
    rows.push_back({2, "", 196, 18});                              // node 37
    AppendFields(rows, 32, 124, SymbolRecordFields, 6);            // nodes 38-43
    // An auxiliary record is split with the same six symbol fields as a primary one.
    AppendFields(rows, 33, 142, SymbolRecordFields, 6);            // nodes 44-49
    AppendFields(rows, 34, 160, SymbolRecordFields, 6);            // nodes 50-67
    AppendFields(rows, 35, 178, SymbolRecordFields, 6);
    AppendFields(rows, 36, 196, SymbolRecordFields, 6);
    ASSERT_EQ(rows.size(), 67u);

    const std::vector<StructureNode> nodes = BuildStructureNodes(*image);
    ExpectNodes(nodes, rows);
    // The section fields of node 13 on, spelled out once.
    const std::uint32_t sectionStarts[] = {20, 28, 32, 36, 40, 44, 48, 52, 54, 56};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(nodes[12 + i].range.first, sectionStarts[i]);

    // Under .file the user sees (*)hello.c first, then its six fields.
    const std::vector<DisplayedNode> order = DisplayOrder(nodes);
    // Maps an index in the node list to its position on display.
    auto at = [&](int node) {
        for (std::size_t k = 0; k < order.size(); ++k)
            if (order[k].index == node) return static_cast<int>(k);
        return -1;
    };
    EXPECT_EQ(at(33), at(32) + 1);
    EXPECT_EQ(order[at(33)].depth, 2);
    // The distance of seven is the (*)hello.c node plus its own six fields, after which the first
    // field of .file follows.
    EXPECT_EQ(at(37), at(33) + 7);
    EXPECT_EQ(nodes[order[at(37)].index].label, "BYTE[] ShortName");
}

// One small file and what it should give. Of the two table rows only first and length are
// compared.
struct EdgeRow {
    const char* name;
    std::string bytes;
    std::vector<NodeRow> records;  // the section and symbol record nodes, in order
    NodeRow sectionTable, symbolTable;
};

// The section and symbol record nodes of a build (not the field nodes), in order.
std::vector<NodeRow> RecordNodes(const std::vector<StructureNode>& nodes) {
    // Auxiliary nodes have a symbol record as parent, so they are picked out by their "(*)"
    // prefix, while field nodes match neither test.
    std::vector<NodeRow> out;
    for (const StructureNode& n : nodes)
        if (n.parent == 1 || n.parent == 2 || n.label.rfind("(*)", 0) == 0)
            out.push_back({n.parent, n.label, n.range.first, n.range.length});
    return out;
}

TEST(StructureNodesTest, EdgeCases) {
    // Eight bytes fill the name field and leave no room for a terminating zero, so reading the
    // label has to stop by length.
    const std::string full("ABCDEFGH", 8);
    const std::string gbk("\xD6\xD0\xCE\xC4.o\x01\\", 8);
    // With no sections, the first symbol record is index 10, after three tables and seven header
    // fields. That is why auxiliary rows name 10 as parent, and 12 where a second primary record
    // follows one auxiliary. In the overrunning case, a claims five auxiliaries but only two
    // records remain, so b is taken as one of them.
    const EdgeRow rows[] = {
        // An empty table placed past the end stands at the end.
        {"no sections, no symbols",
         CoffBuilder().PointerToSymbolTable(0x1234).Bytes(),
         {},
         {-1, "Section Table", 20, 0},
         {-1, "Symbol Table", 24, 0}},
        {"names using all 8 bytes, and raw GBK bytes",
         CoffBuilder().Section(full).Symbol(full).Symbol(gbk).Bytes(),
         {{1, full, 20, 40}, {2, full, 60, 18}, {2, gbk, 78, 18}},
         {-1, "Section Table", 20, 40},
         {-1, "Symbol Table", 60, 36}},
        {"auxiliary record starting with a zero byte",
         CoffBuilder().Symbol(".text", 1).Aux(std::string("\0abc", 4)).Bytes(),
         {{2, ".text", 20, 18}, {10, "(*)", 38, 18}},
         {-1, "Section Table", 20, 0},
         {-1, "Symbol Table", 20, 36}},
        {"auxiliary count running past the last record",
         CoffBuilder().Symbol("a", 5).Symbol("b").Aux("123456789").Bytes(),
         {{2, "a", 20, 18}, {10, "(*)b", 38, 18}, {10, "(*)12345678", 56, 18}},
         {-1, "Section Table", 20, 0},
         {-1, "Symbol Table", 20, 54}},
        {"a primary record after its auxiliary records",
         CoffBuilder().Symbol("a", 1).Aux("x").Symbol("b", 1).Aux("y").Symbol("c").Bytes(),
         {{2, "a", 20, 18}, {10, "(*)x", 38, 18}, {2, "b", 56, 18}, {12, "(*)y", 74, 18}, {2, "c", 92, 18}},
         {-1, "Section Table", 20, 0},
         {-1, "Symbol Table", 20, 90}},
        {"symbol table beyond 64 KiB keeps its true offsets",
         CoffBuilder().Symbol("far", 1).Aux("f").Gap(0x10000 + 8192 - 20).Bytes(),
         {{2, "far", 0x12000, 18}, {10, "(*)f", 0x12012, 18}},
         {-1, "Section Table", 20, 0},
         {-1, "Symbol Table", 0x12000, 36}},
    };
    for (const EdgeRow& row : rows) {
        const auto image = Load(row.bytes);
        const std::vector<StructureNode> nodes = BuildStructureNodes(*image);
        ASSERT_GE(nodes.size(), 3u) << row.name;
        // The parentheses around the braced range keep the macro from reading its comma as an
        // argument separator.
        EXPECT_EQ(nodes[1].range, (platform::ByteRange{row.sectionTable.first, row.sectionTable.length})) << row.name;
        EXPECT_EQ(nodes[2].range, (platform::ByteRange{row.symbolTable.first, row.symbolTable.length})) << row.name;
        const std::vector<NodeRow> got = RecordNodes(nodes);
        ASSERT_EQ(got.size(), row.records.size()) << row.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].parent, row.records[i].parent) << row.name << " record " << i;
            EXPECT_EQ(got[i].label, row.records[i].label) << row.name << " record " << i;
            EXPECT_EQ(got[i].first, row.records[i].first) << row.name << " record " << i;
            EXPECT_EQ(got[i].length, row.records[i].length) << row.name << " record " << i;
        }
        const std::size_t sections = image->m_fileHeader.NumberOfSections;
        const std::size_t symbols = image->m_fileHeader.NumberOfSymbols;
        // Covers the field nodes that RecordNodes drops. Ten fixed nodes, then a record plus ten
        // fields per section and a record plus six fields per symbol record, auxiliaries included:
        // one section and two symbols give 10 + 11 + 14 = 35.
        EXPECT_EQ(OldNodeCount(nodes), 10 + 11 * sections + 7 * symbols) << row.name;
    }
}

TEST(StructureNodesTest, CountsPastTheCapacitiesShowEveryRecordTheFileHolds) {
    CoffBuilder b;
    for (int i = 0; i < 300; ++i) b.Section(".s" + std::to_string(i)).Symbol("y" + std::to_string(i));
    const auto image = Load(b.Bytes());
    const std::vector<StructureNode> nodes = BuildStructureNodes(*image);
    EXPECT_EQ(OldNodeCount(nodes), 10u + 11 * 300 + 7 * 300);
    EXPECT_EQ(nodes[1].range.length, 300u * 40);  // the table as the header announces it
    EXPECT_EQ(nodes[2].range.length, 300u * 18);
    // Symbol records start after the ten fixed nodes and all 300 sections with their fields, at
    // index 3310, so the last is 3609.
    const StructureNode& lastSymbol = nodes[10 + 11 * 300 + 299];
    EXPECT_EQ(lastSymbol.label, "y299");
    EXPECT_EQ(lastSymbol.range.first, 20 + 300 * 40 + 299 * 18u);
    // The last old node is the final field of the last symbol, a single byte at offset 17 of the
    // 18-byte record.
    EXPECT_EQ(nodes[OldNodeCount(nodes) - 1].range.first, 20 + 300 * 40 + 299 * 18u + 17);

    // 0xFFFF sections (the damaged-header case) and four billion symbols: only the records that
    // lie wholly inside the file (14 section headers' worth of bytes, 10 symbol records), and the
    // tables are the bytes they hold.
    CoffBuilder few;
    for (int i = 0; i < 10; ++i) few.Section(".s").Symbol("y");
    const std::string fewBytes = few.NumberOfSections(0xFFFF).NumberOfSymbols(0xFFFFFFFF).Bytes();
    const auto capped = Load(fewBytes);
    const std::vector<StructureNode> cappedNodes = BuildStructureNodes(*capped);
    // Section headers are counted to the end of the file, so they run on over the symbol records:
    // ten are real, and the other four are read from symbol bytes.
    const std::uint32_t sectionsHeld = static_cast<std::uint32_t>((fewBytes.size() - 20) / 40);
    EXPECT_EQ(OldNodeCount(cappedNodes), 10u + 11 * sectionsHeld + 7 * 10);
    EXPECT_EQ(cappedNodes[1].range, (platform::ByteRange{20, sectionsHeld * 40}));
    // The symbol table still starts after the ten real section headers, at 420, whatever count the
    // header announces.
    EXPECT_EQ(cappedNodes[2].range, (platform::ByteRange{20 + 400, 10 * 18}));
}

TEST(StructureNodesTest, BuildingTwiceGivesTheSameList) {
    TempDir dir;
    CoffImage image;
    ASSERT_TRUE(LoadObjectFile(image, dir.Fixture("sample.obj")));
    // Compares the complete lists, new nodes included, so a build may not leave anything in the
    // image that changes the next one.
    EXPECT_EQ(BuildStructureNodes(image), BuildStructureNodes(image));
}

TEST(DisplayOrderTest, ParentThenChildrenInInsertionOrder) {
    const std::vector<StructureNode> nodes = {
        {-1, "A", {}}, {-1, "B", {}}, {0, "a1", {}}, {1, "b1", {}}, {0, "a2", {}}, {2, "a1x", {}}, {0, "a3", {}},
    };
    // Each pair is a node index and its depth. Node 5 is stored after node 4 but displayed before
    // it, because it is a child of node 2.
    const std::vector<DisplayedNode> expected = {{0, 0}, {2, 1}, {5, 2}, {4, 1}, {6, 1}, {1, 0}, {3, 1}};
    EXPECT_EQ(DisplayOrder(nodes), expected);
}

}  // namespace
