#include "tree/left_view.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../model/coff_builder.h"
#include "../synthetic_tree.h"
#include "app/load_notices.h"
#include "hexedit/hex_editor.h"
#include "model/coff_image.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "res/resources.h"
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
    EXPECT_EQ(tree().GetCount(), BuildStructureNodes(image_).size());
    EXPECT_LT(tree().GetCount(), 10u + 7u + 8u);  // the record, and at most its problems and string table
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

// The tree pane over a tree made on demand (a synthetic one of 50 records, see SyntheticTree).
class LeftViewSourceTest : public LeftViewTest {
protected:
    using Tree = testing_support::SyntheticTree;
    void SetUp() override {
        LeftViewTest::SetUp();
        res::Install();
        tree().SetSource(source_);
        tree().SourceReplaced();
        const std::vector<unsigned char> bytes(2000, 0);
        editor().SetData(bytes.data(), static_cast<int>(bytes.size()));
        editor().SetSelection(5, 9);
    }
    platform::TreeItem Item(platform::TreeSource::Id id) { return tree().ItemOf(id); }
    std::pair<int, int> Selection() { return {editor().m_nSelStart, editor().m_nSelEnd}; }
    // Where a node's bytes are, as the hex editor selects them.
    std::pair<int, int> BytesOf(platform::TreeSource::Id id) {
        const platform::ByteRange r = source_->Range(id);
        return {static_cast<int>(r.first), static_cast<int>(r.End())};
    }

    std::shared_ptr<Tree> source_ = std::make_shared<Tree>(50);
};

TEST_F(LeftViewSourceTest, CaretMarksItsNodeWithoutAPick) {
    const std::uint32_t offset = 100 + 18 * 5 + 9;  // in the Value field of record 5
    tree().MarkNodeAt(offset);
    EXPECT_EQ(tree().MarkedId(), Tree::Field(5, 1));
    EXPECT_TRUE(tree().IsExpanded(Item(Tree::kSymbols)));
    EXPECT_TRUE(tree().IsExpanded(Item(Tree::Symbol(5))));
    EXPECT_EQ(tree().GetSelectedItem(), nullptr);  // marked, not selected
    EXPECT_EQ(Selection(), std::make_pair(5, 9));  // the hex editor keeps its selection
    EXPECT_EQ(tree().PathOf(tree().NodeAt(offset)), "Symbol Table \u203A sym_5 \u203A DWORD Value");

    tree().MarkNodeAt(10000);  // a byte no node holds
    EXPECT_EQ(tree().GetMarkedItem(), nullptr);
    tree().SetFollowCaret(false);
    tree().MarkNodeAt(0);
    EXPECT_EQ(tree().GetMarkedItem(), nullptr);  // not following
    tree().SetFollowCaret(true);
    tree().MarkNodeAt(0);
    EXPECT_EQ(tree().MarkedId(), Tree::kMachine);
}

TEST_F(LeftViewSourceTest, SelectNodeAtPicksTheNodeHoldingTheByte) {
    EXPECT_TRUE(tree().SelectNodeAt(100 + 18 * 7 + 2));
    EXPECT_EQ(tree().GetSelectedItem(), Item(Tree::Field(7, 0)));
    EXPECT_EQ(Selection(), BytesOf(Tree::Field(7, 0)));
    EXPECT_FALSE(tree().SelectNodeAt(10000));
    EXPECT_EQ(Selection(), BytesOf(Tree::Field(7, 0)));
}

TEST_F(LeftViewSourceTest, BackAndForwardGoThroughThePicks) {
    const platform::TreeSource::Id a = Tree::kText, b = Tree::Symbol(3), c = Tree::Field(9, 1), d = Tree::kMachine;
    EXPECT_FALSE(tree().CanGoBack());
    for (auto id : {a, b, c}) tree().SelectItem(Item(id));
    struct Step {
        const char* name;
        bool (CLeftView::*go)();
        bool moved;
        platform::TreeSource::Id at;
    } steps[] = {
        {"back to b", &CLeftView::GoBack, true, b},       {"back to a", &CLeftView::GoBack, true, a},
        {"nothing before a", &CLeftView::GoBack, false, a}, {"forward to b", &CLeftView::GoForward, true, b},
    };
    for (const Step& step : steps) {
        EXPECT_EQ((tree().*step.go)(), step.moved) << step.name;
        EXPECT_EQ(tree().SelectedId(), step.at) << step.name;
        EXPECT_EQ(Selection(), BytesOf(step.at)) << step.name;
    }
    tree().SelectItem(Item(d));  // a new pick drops what lay ahead
    EXPECT_FALSE(tree().CanGoForward());
    EXPECT_TRUE(tree().NativeKey(platform::VK_LEFT, true));  // Alt+Left in the tree
    EXPECT_EQ(tree().SelectedId(), b);
    EXPECT_TRUE(tree().NativeKey(platform::VK_RIGHT, true));
    EXPECT_EQ(tree().SelectedId(), d);
    EXPECT_FALSE(tree().NativeKey(platform::VK_LEFT, false));  // a plain Left is the control's

    BuildStructureTree(image_, tree());  // no file: nothing changes
    tree().SetSource(source_);
    tree().SourceReplaced();
    EXPECT_FALSE(tree().CanGoBack());  // a new tree starts without history
}

TEST_F(LeftViewSourceTest, FilterShowsMatchesWithTheirAncestorsUntilCleared) {
    tree().SelectItem(Item(Tree::Symbol(7)));
    tree().Expand(Item(Tree::kHeader), true);
    tree().SetFilterText("SYM_7");
    EXPECT_EQ(tree().GetItemText(tree().GetRootItem()), "Symbol Table");
    EXPECT_EQ(tree().GetNextSiblingItem(tree().GetRootItem()), nullptr);
    EXPECT_TRUE(tree().IsExpanded(Item(Tree::kSymbols)));  // matches in sight
    EXPECT_EQ(tree().GetSelectedItem(), Item(Tree::Symbol(7)));  // the selection stays
    EXPECT_EQ(Item(Tree::Symbol(8)), nullptr);                   // hidden
    EXPECT_EQ(Selection(), BytesOf(Tree::Symbol(7)));           // filtering picks nothing

    EXPECT_TRUE(tree().NativeKey(platform::VK_ESCAPE, false));  // Esc clears it
    EXPECT_EQ(tree().GetFilterText(), "");
    EXPECT_NE(Item(Tree::Symbol(8)), nullptr);
    EXPECT_TRUE(tree().IsExpanded(Item(Tree::kHeader)));  // as it was
    EXPECT_FALSE(tree().NativeKey(platform::VK_ESCAPE, false));

    // Going to a node the filter hides clears the filter.
    tree().SetFilterText("sym_7");
    EXPECT_TRUE(tree().SelectNodeAt(100 + 18 * 30));
    EXPECT_EQ(tree().GetFilterText(), "");
    EXPECT_EQ(tree().SelectedId(), Tree::Field(30, 0));
}

// A tree too big to filter at once is walked between messages: the tree stays as it is until
// the walk ends, and a new text drops the walk of the old one.
TEST_F(LeftViewSourceTest, BigTreeIsFilteredBetweenMessages) {
    auto big = std::make_shared<Tree>(60000);  // 180,000 nodes
    tree().SetSource(big);
    tree().SourceReplaced();
    tree().SetFilterText("sym_59999");
    EXPECT_TRUE(tree().FilterPending());
    EXPECT_EQ(tree().GetItemText(tree().GetRootItem()), "COFF Header");  // not yet filtered
    tree().SetFilterText("sym_5999");
    platform::headless::RunPosted();
    EXPECT_FALSE(tree().FilterPending());
    platform::TreeItem symbols = tree().GetRootItem();
    EXPECT_EQ(tree().GetItemText(symbols), "Symbol Table");
    std::vector<std::string> shown;
    for (auto item = tree().GetChildItem(symbols); item; item = tree().GetNextSiblingItem(item))
        shown.push_back(tree().GetItemText(item));
    EXPECT_EQ(shown, (std::vector<std::string>{"sym_5999", "sym_59990", "sym_59991", "sym_59992", "sym_59993",
                                               "sym_59994", "sym_59995", "sym_59996", "sym_59997", "sym_59998",
                                               "sym_59999"}));
    tree().SetFilterText("sym_1");
    tree().SetFilterText({});  // cleared before its walk ends
    platform::headless::RunPosted();
    EXPECT_EQ(tree().GetItemText(tree().GetRootItem()), "COFF Header");

    tree().SetFilterText("sym_1");
    tree().DeleteAllItems();  // the tree it walks is gone
    platform::headless::RunPosted();
    EXPECT_FALSE(tree().FilterPending());
    EXPECT_EQ(tree().GetRootItem(), nullptr);
}

// A text that holds the one shown (a letter typed onto it, in either case) is looked for among
// the nodes shown, at once, with the same result as a walk of the whole tree; any other text, or
// a filter that kept only its first matches, walks the tree again.
TEST_F(LeftViewSourceTest, ALongerTextNarrowsTheFilterShown) {
    auto big = std::make_shared<Tree>(60000);  // 180,000 nodes
    tree().SetSource(big);
    tree().SourceReplaced();
    const auto filter = [&](const std::string& text) {
        tree().SetFilterText(text);
        platform::headless::RunPosted();
        return Items();
    };
    filter("sym_5999");
    const std::size_t asked = big->labels + big->values;
    tree().SetFilterText("SYM_59999");
    EXPECT_FALSE(tree().FilterPending());
    EXPECT_LT(big->labels + big->values - asked, 100u);  // the 23 nodes shown, not the tree
    const std::vector<Shown> narrowed = Items();
    ASSERT_EQ(narrowed.size(), 3u);  // Symbol Table, sym_59999 and the field its name is in
    EXPECT_EQ(narrowed[1].text, "sym_59999");
    tree().SetFilterText({});
    EXPECT_EQ(filter("sym_59999"), narrowed);

    tree().SetFilterText("sym_5998");  // holds none of the text shown
    EXPECT_TRUE(tree().FilterPending());
    EXPECT_EQ(Items(), narrowed);  // the tree stays as it is until the walk ends
    platform::headless::RunPosted();
    EXPECT_EQ(tree().GetItemText(tree().GetChildItem(tree().GetRootItem())), "sym_5998");

    std::size_t records = 0;  // more matches than are kept: only the first are shown
    for (const Shown& shown : filter("s")) records += shown.depth == 1 && shown.text.starts_with("sym_");
    EXPECT_LT(records, 60000u);
    tree().SetFilterText("sy");
    EXPECT_TRUE(tree().FilterPending());
}

TEST_F(LeftViewSourceTest, ContextMenuCopiesTheNodeAsTextOrJson) {
    struct Case {
        unsigned command;
        std::string expected;
    } cases[] = {
        {ID_TREE_COPY, "sym_2\tsym_2\t0x00000088\t0x12\n  BYTE[] ShortName\tsym_2\t0x00000088\t0x8\n"
                       "  DWORD Value\t0x2\t0x00000090\t0xA\n"},
        {ID_TREE_COPY_JSON, tree().CopyJson(Item(Tree::Symbol(2)))},
    };
    for (const Case& c : cases) {
        platform::headless::AnswerPopupMenu(c.command);
        tree().NativeContextMenu(Item(Tree::Symbol(2)), {300, 200});
        platform::headless::RunPosted();
        ASSERT_FALSE(platform::headless::Records().popups.empty());
        EXPECT_EQ(platform::headless::Records().popups.back().menu.items.size(), 4u);  // 打开成员文件 after a separator
        ASSERT_TRUE(platform::OpenClipboard(nullptr));
        const platform::GlobalMemory* text = platform::GetClipboardData(platform::CF_TEXT);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->Bytes().data())), c.expected);
        platform::CloseClipboard();
    }
    EXPECT_EQ(Selection(), std::make_pair(5, 9));  // copying picks nothing
}

}  // namespace
