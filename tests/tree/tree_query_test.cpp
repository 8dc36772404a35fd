/*
 * Checks what is built on a TreeSource: finding a node by byte offset, filtering by text, copying
 * a subtree and naming a path. Fixture object files become a flat StructureNode list that
 * NodeListSource presents as a tree, while SyntheticTree supplies records whose labels, values and
 * offsets can be worked out by hand. Outline flattens a source into indented labels, so one
 * comparison covers both order and nesting. The expected results come from DisplayOrder, from a
 * plain scan over the nodes or from written-out text.
 */
#include "tree/tree_query.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../synthetic_tree.h"
#include "../temp_dir.h"
#include "app/load_notices.h"
#include "model/coff_image.h"
#include "node_list_source.h"
#include "tree/structure_nodes.h"

namespace {

using platform::TreeSource;
using testing_support::SyntheticTree;

// Aborts when the fixture can't be loaded, because gtest's ASSERT macros only work in functions
// returning void. The image is gone once this returns; callers work from the node list alone.
std::vector<StructureNode> FixtureNodes(const std::string& name) {
    testing_support::TempDir dir;
    auto image = std::make_unique<CoffImage>();
    if (!LoadObjectFile(*image, dir.Fixture(name))) std::abort();
    // Closed before the nodes are built, so building them has to manage with what the image
    // already holds.
    image->m_file.Close();
    return BuildStructureNodes(*image);
}

// The labels of every node of a source in display order, two spaces per level.
std::vector<std::string> Outline(const TreeSource& source, TreeSource::Id node = TreeSource::kRoot, int depth = 0) {
    std::vector<std::string> out;
    for (std::uint32_t row = 0; row < source.ChildCount(node); ++row) {
        const TreeSource::Id child = source.Child(node, row);
        // Parent and Row must undo Child. Checking it here means each test that calls Outline also
        // checks it for the nodes it visits, filtered sources included.
        EXPECT_EQ(source.Parent(child), node);
        EXPECT_EQ(source.Row(child), row);
        out.push_back(std::string(2 * depth, ' ') + source.Label(child));
        for (std::string& line : Outline(source, child, depth + 1)) out.push_back(std::move(line));
    }
    return out;
}

TEST(NodeListSource, ShowsTheNodeListInDisplayOrder) {
    const std::vector<StructureNode> nodes = FixtureNodes("sample.obj");
    const NodeListSource source(nodes);
    std::vector<std::string> expected;
    for (const DisplayedNode& d : DisplayOrder(nodes)) {
        expected.push_back(std::string(2 * d.depth, ' ') + nodes[d.index].label);
        // A node's id is its list index plus one, so nodes[0] has id 1. The search test below
        // relies on the same mapping.
        EXPECT_EQ(source.Range(d.index + 1), nodes[d.index].range);
    }
    EXPECT_EQ(Outline(source), expected);
}

// Every byte of the fixtures: the node found is the deepest one holding it, the first such in
// display order; bytes no node holds find none.
TEST(FindNodeAt, IsTheDeepestNodeHoldingTheByteOnEveryByte) {
    for (const char* fixture : {"tiny.obj", "sample.obj", "sample_mingw.obj"}) {
        const std::vector<StructureNode> nodes = FixtureNodes(fixture);
        const NodeListSource source(nodes);
        std::uint64_t end = 0;
        for (const StructureNode& n : nodes) end = std::max(end, n.range.End());
        const std::vector<DisplayedNode> order = DisplayOrder(nodes);
        // Runs four offsets past the furthest range end, where no node matches and kRoot is the
        // expected answer.
        for (std::uint32_t offset = 0; offset < end + 4; ++offset) {
            int best = -1, bestDepth = -1;
            for (const DisplayedNode& d : order) {
                const platform::ByteRange r = nodes[d.index].range;
                // Ranges are half-open, so an empty one holds no byte. The strict comparison of
                // depths lets the first node in display order win a tie.
                if (offset >= r.first && offset < r.End() && d.depth > bestDepth) best = d.index, bestDepth = d.depth;
            }
            ASSERT_EQ(FindNodeAt(source, offset), best < 0 ? TreeSource::kRoot : TreeSource::Id(best) + 1)
                << fixture << " offset " << offset;
        }
    }
}

TEST(ContainsFolded, IgnoresTheCaseOfAsciiLettersOnly) {
    struct Case {
        const char* text;
        const char* needle;
        bool found;
    } cases[] = {
        {"DWORD NumberOfSymbols", "numberof", true}, {"_main", "main", true}, {"_MAIN", "main", true},
        {"main", "mains", false},                    {"abc", "", true},        {"中文名", "文", true},
        {"ÄB", "äb", false},  // only ASCII letters fold
    };
    // The needles are all lower case here; upper-case search text is covered by the SYM_1 and
    // AMD64 cases of the filter test.
    for (const Case& c : cases) EXPECT_EQ(ContainsFolded(c.text, c.needle), c.found) << c.text << " / " << c.needle;
}

TEST(FilteredSource, KeepsMatchesOfLabelOrValueWithTheirAncestors) {
    auto base = std::make_shared<SyntheticTree>(20);
    struct Case {
        const char* text;
        std::vector<std::string> outline;
    } cases[] = {
        {"AMD64", {"COFF Header", "  WORD Machine"}},  // a value
        {"SYM_1", {"Symbol Table",                    // labels and values, any case
                   "  sym_1", "    BYTE[] ShortName", "  sym_10", "    BYTE[] ShortName", "  sym_11",
                   "    BYTE[] ShortName", "  sym_12", "    BYTE[] ShortName", "  sym_13", "    BYTE[] ShortName",
                   "  sym_14", "    BYTE[] ShortName", "  sym_15", "    BYTE[] ShortName", "  sym_16",
                   "    BYTE[] ShortName", "  sym_17", "    BYTE[] ShortName", "  sym_18", "    BYTE[] ShortName",
                   "  sym_19", "    BYTE[] ShortName"}},
        {"0x13", {"Symbol Table", "  sym_19", "    DWORD Value"}},
        {"table", {"Section Table", "Symbol Table"}},  // a match does not bring its children
        {"no such text", {}},
    };
    // With 20 symbols, sym_1 also matches sym_10 to sym_19, and each ShortName matches through its
    // value. 0x13 is 19, so it finds just the Value field of sym_19.
    for (const Case& c : cases) {
        const FilteredSource filtered(base, c.text);
        EXPECT_EQ(Outline(filtered), c.outline) << c.text;
    }
    const FilteredSource filtered(base, "sym_7");
    EXPECT_EQ(filtered.MatchCount(), 2u);  // the record and its name field; their ancestor is no match
    // The kept nodes that have kept children; the matching name field is a leaf and is not listed.
    EXPECT_EQ(filtered.Parents(), (std::vector<TreeSource::Id>{SyntheticTree::kSymbols, SyntheticTree::Symbol(7)}));
    // A filtered source uses the ids of its base, so one id can be asked of both.
    EXPECT_EQ(filtered.Range(SyntheticTree::Symbol(7)), base->Range(SyntheticTree::Symbol(7)));
    EXPECT_EQ(filtered.ChildCount(SyntheticTree::Symbol(8)), 0u);  // not kept
}

// A text that matches nearly everything keeps the first matches only, with their ancestors.
TEST(FilteredSource, StopsAfterTheMostMatchesItKeeps) {
    auto base = std::make_shared<SyntheticTree>(1000);
    // The six matches are sym_1, sym_10 and sym_11, each with its name field. Symbol Table is
    // there as an ancestor and does not use up the limit, hence seven lines.
    const FilteredSource all(base, "sym_1", {}, 6);
    EXPECT_TRUE(all.Truncated());
    EXPECT_EQ(all.MatchCount(), 6u);
    EXPECT_EQ(Outline(all), (std::vector<std::string>{"Symbol Table", "  sym_1", "    BYTE[] ShortName", "  sym_10",
                                                       "    BYTE[] ShortName", "  sym_11", "    BYTE[] ShortName"}));
    EXPECT_FALSE(FilteredSource(base, "sym_999", {}, 6).Truncated());  // two matches
    // Exactly as many matches as are kept leave nothing out.
    const FilteredSource exact(base, "sym_99", {}, 22);  // sym_99, sym_990..999, each with its name
    EXPECT_EQ(exact.MatchCount(), 22u);
    EXPECT_FALSE(exact.Truncated());
    // One below the 22 matches, so a single match left out is enough to report truncation.
    EXPECT_TRUE(FilteredSource(base, "sym_99", {}, 21).Truncated());
}

TEST(SubtreeCopy, TextAndJsonHoldTheNodeAndItsSubtree) {
    const SyntheticTree tree(3);
    // Columns are label, value, offset and length, split by tabs. Records are 18 bytes from offset
    // 100, so sym_2 starts at 100 + 2 * 18 = 136, or 0x88.
    EXPECT_EQ(SubtreeText(tree, SyntheticTree::Symbol(2)),
              "sym_2\tsym_2\t0x00000088\t0x12\n"
              "  BYTE[] ShortName\tsym_2\t0x00000088\t0x8\n"
              "  DWORD Value\t0x2\t0x00000090\t0xA\n");

    const nlohmann::json json = nlohmann::json::parse(SubtreeJson(tree, SyntheticTree::kSymbols));
    EXPECT_EQ(json["label"], "Symbol Table");
    EXPECT_EQ(json["offset"], 100);
    // Three records of 18 bytes.
    EXPECT_EQ(json["length"], 54);
    ASSERT_EQ(json["children"].size(), 3u);
    EXPECT_EQ(json["children"][1]["label"], "sym_1");
    EXPECT_EQ(json["children"][1]["children"][1]["value"], "0x1");
    EXPECT_EQ(json["children"][1]["children"][1]["children"].size(), 0u);
}

// Labels and values are the file's text: quotes, backslashes and control bytes stay one line
// of text and valid JSON.
TEST(SubtreeCopy, FileTextIsEscaped) {
    std::vector<StructureNode> nodes{{-1, "a\"b\\c\x01\n", {4, 2}}};
    const NodeListSource source(nodes);
    // The text form writes control bytes as \x and two hex digits but leaves quotes and
    // backslashes alone. The two tabs together enclose the empty value.
    EXPECT_EQ(SubtreeText(source, 1), "a\"b\\c\\x01\\x0A\t\t0x00000004\t0x2\n");
    EXPECT_EQ(nlohmann::json::parse(SubtreeJson(source, 1))["label"], "a\"b\\c\x01\n");
}

TEST(NodePath, JoinsTheLabelsFromTheTop) {
    const SyntheticTree tree(3);
    // Field counts from zero, so Field(1, 1) is the second field of sym_1. The root adds no label,
    // which makes its own path empty.
    EXPECT_EQ(NodePath(tree, SyntheticTree::Field(1, 1)), "Symbol Table \u203A sym_1 \u203A DWORD Value");
    EXPECT_EQ(NodePath(tree, TreeSource::kRoot), "");
}

}  // namespace
