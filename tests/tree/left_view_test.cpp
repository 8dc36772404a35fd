#include "tree/left_view.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../model/coff_builder.h"
#include "hexedit/hex_editor.h"
#include "model/coff_image.h"
#include "model/loader.h"
#include "platform/controls.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "tree/structure_nodes.h"

namespace {

using testing_coff::CoffBuilder;
using testing_coff::TempDir;

// The two panes side by side in a static splitter, as the main frame lays them out.
class LeftViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Install();
        ASSERT_TRUE(host_.Create(nullptr, "", platform::WS_VISIBLE, {0, 0, 800, 600}, nullptr, 0));
        ASSERT_TRUE(splitter_.CreateStatic(&host_, 1, 2));
        ASSERT_TRUE(splitter_.CreateView(0, 0, [] { return std::make_unique<CLeftView>(); }, {200, 100}));
        ASSERT_TRUE(splitter_.CreateView(0, 1, [] { return std::make_unique<CHexEditor>(); }, {100, 100}));
    }
    void TearDown() override { host_.DestroyWindow(); }

    CLeftView& tree() { return *dynamic_cast<CLeftView*>(splitter_.GetPane(0, 0)); }
    CHexEditor& editor() { return *dynamic_cast<CHexEditor*>(splitter_.GetPane(0, 1)); }

    // Loads bytes into image_, leaving the file open as a successful Open does.
    void Load(const std::string& bytes) { ASSERT_TRUE(LoadObjectFile(image_, dir_.Write("t.obj", bytes))); }

    // Every item in display order: depth, text and range.
    struct Shown {
        int depth;
        std::string text;
        platform::ByteRange range;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    std::vector<Shown> Items() {
        std::vector<Shown> out;
        Walk(tree().GetRootItem(), 0, out);
        return out;
    }
    void Walk(platform::TreeItem item, int depth, std::vector<Shown>& out) {
        for (; item; item = tree().GetNextSiblingItem(item)) {
            platform::ByteRange range;
            EXPECT_TRUE(tree().GetItemParam(item, range));
            out.push_back({depth, tree().GetItemText(item), range});
            Walk(tree().GetChildItem(item), depth + 1, out);
        }
    }

    platform::Window host_;
    platform::Splitter splitter_;
    TempDir dir_;
    CoffImage image_;
};

TEST_F(LeftViewTest, BuildShowsTheNodeListCollapsedWithNothingSelected) {
    Load(CoffBuilder().Section(".text").Section("\xD6\xD0\xCE\xC4").Symbol(".file", 1).Aux("a.c").Symbol("_main").Bytes());
    BuildStructureTree(image_, tree());

    const std::vector<StructureNode> nodes = BuildStructureNodes(image_);
    std::vector<Shown> expected;
    for (const DisplayedNode& d : DisplayOrder(nodes))
        expected.push_back({d.depth, platform::Cp936ToUtf8(nodes[d.index].label), nodes[d.index].range});
    EXPECT_EQ(Items(), expected);
    EXPECT_EQ(expected[20].text, "中文");  // the second section: names are code page 936 text

    const auto lines = platform::TVS_HASBUTTONS | platform::TVS_HASLINES | platform::TVS_LINESATROOT;
    EXPECT_EQ(tree().GetStyle() & lines, lines);
    for (auto item = tree().GetRootItem(); item; item = tree().GetNextSiblingItem(item))
        EXPECT_FALSE(tree().IsExpanded(item));
    EXPECT_EQ(tree().GetSelectedItem(), nullptr);

    // Built again from another file: the tree holds that file alone.
    Load(CoffBuilder().Symbol("x").Bytes());
    BuildStructureTree(image_, tree());
    EXPECT_EQ(tree().GetCount(), 10u + 7u);
}

TEST_F(LeftViewTest, ImageWithNoOpenFileLeavesTheTreeAsItWas) {
    Load(CoffBuilder().Section(".text").Bytes());
    BuildStructureTree(image_, tree());
    const std::vector<Shown> before = Items();
    image_.m_file.Close();
    image_.m_fileHeader.NumberOfSections = 0;
    BuildStructureTree(image_, tree());
    EXPECT_EQ(Items(), before);
}

// The picked item's range goes to the hex editor as first and one past the last; an item that
// cannot be queried gives the empty range at 0.
TEST_F(LeftViewTest, SelectionChangeSelectsTheItemsBytes) {
    Load(CoffBuilder().Section(".text").Symbol("far", 1).Aux("f").Gap(0x10000).Bytes());
    BuildStructureTree(image_, tree());
    platform::TreeItem header = tree().GetRootItem();
    platform::TreeItem symbols = tree().GetNextSiblingItem(tree().GetNextSiblingItem(header));
    platform::TreeItem aux = tree().GetChildItem(tree().GetChildItem(symbols));
    ASSERT_EQ(tree().GetItemText(aux), "(*)f");
    platform::TreeView other;
    platform::TreeItem foreign = other.InsertItem(nullptr, "x", {1, 2});
    platform::TreeItem numberOfSymbols = tree().GetChildItem(header);
    for (int i = 0; i < 4; ++i) numberOfSymbols = tree().GetNextSiblingItem(numberOfSymbols);
    ASSERT_EQ(tree().GetItemText(numberOfSymbols), "DWORD NumberOfSymbols");

    struct Row {
        const char* name;
        platform::TreeItem item;
        int start, end;
    };
    const Row rows[] = {
        {"a field", numberOfSymbols, 12, 16},
        {"a table", symbols, 0x1003C, 0x1003C + 36},
        {"an auxiliary record", aux, 0x1004E, 0x10060},
        {"no item", nullptr, 0, 0},
        {"an item of another tree", foreign, 0, 0},
    };
    for (const Row& row : rows) {
        editor().SetSelection(5, 9);
        long result = -1;
        tree().OnTreeSelChanged(row.item, &result);
        EXPECT_EQ(editor().m_nSelStart, row.start) << row.name;
        EXPECT_EQ(editor().m_nSelEnd, row.end) << row.name;
        EXPECT_EQ(result, 0) << row.name;
    }
}

}  // namespace
