// The structure tree pane on Qt offscreen, through real widgets and events: a tree made on
// demand at any size, the value column, the filter box, the marked node, back and forward, and
// copying a node from the context menu.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <string>

#include "../synthetic_tree.h"
#include "../temp_dir.h"
#include "app/main_frame.h"
#include "app/zivavadade_app.h"
#include "hexedit/hex_editor.h"
#include "platform/modal.h"
#include "platform/qt/qt_atspi.h"
#include "platform/qt/qt_native.h"
#include "res/resources.h"
#include "shown_tree.h"
#include "tree/dump.h"
#include "tree/left_view.h"
#include "tree/structure_model.h"

#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using testing_support::SyntheticTree;

// Answers pop-up menus with a chosen command; everything else as the real seam does.
class MenuSeam : public platform::ModalSeam {
public:
    explicit MenuSeam(platform::ModalSeam& real) : real_(real) {}
    int MessageBox(const platform::MessageBoxRequest&) override { return platform::IDOK; }
    platform::FileDialogResult RunFileDialog(const platform::FileDialogRequest&) override { return {}; }
    unsigned TrackPopupMenu(const platform::MenuData& m, platform::Point at, unsigned, platform::Window&) override {
        menus.push_back(m);
        points.push_back(at);
        return answer;
    }
    int RunModalDialog(platform::Dialog& dialog) override { return real_.RunModalDialog(dialog); }
    void Beep(unsigned) override {}
    unsigned answer = 0;
    std::vector<platform::MenuData> menus;
    std::vector<platform::Point> points;  // where each menu was opened, in screen coordinates

private:
    platform::ModalSeam& real_;
};

class TreePaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        res::Install();
        seam_ = std::make_unique<MenuSeam>(platform::Modal());
        previous_ = platform::SetModalSeam(seam_.get());
        app_ = std::make_unique<CZIVavadadeApp>();
        ASSERT_TRUE(app_->InitInstance());
        frame_ = app_->GetMainFrame();
        QWidget* top = platform::qt::NativeOf(frame_)->Outer();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
        QWidget* pane = platform::qt::NativeOf(frame_->GetLeftView())->Outer();
        tree_ = testing_support::ShownTree(pane, frame_->GetLeftView());
        filter_ = pane->findChild<QLineEdit*>();
        ASSERT_TRUE(tree_.Widget() && filter_);
        frame_->m_splitter.SetColumnWidth(0, 420);
        frame_->m_splitter.RecalcLayout();
    }
    void TearDown() override {
        app_->DestroyMainFrame();
        app_.reset();
        platform::SetModalSeam(previous_);
        QApplication::processEvents();
    }
    CLeftView& view() { return *frame_->GetLeftView(); }
    void Show(std::shared_ptr<SyntheticTree> source) {
        source_ = std::move(source);
        // Shown as a file's tree is: lines and boxes from the top level on.
        view().ModifyStyle(0, platform::TVS_HASBUTTONS | platform::TVS_HASLINES | platform::TVS_LINESATROOT);
        view().SetSource(source_);
        view().SourceReplaced();
        const std::vector<unsigned char> bytes(4096, 0);
        frame_->GetHexEditor()->SetData(bytes.data(), static_cast<int>(bytes.size()));
        QApplication::processEvents();
    }
    // The row showing id.
    QModelIndex Index(platform::TreeSource::Id id, int column = 0) const { return tree_.Index(id, column); }
    void Click(const QModelIndex& index) { tree_.Click(index); }
    std::string PaneText(int pane) const { return frame_->m_statusBar.GetPaneText(pane); }

    std::unique_ptr<MenuSeam> seam_;
    platform::ModalSeam* previous_ = nullptr;
    std::unique_ptr<CZIVavadadeApp> app_;
    CMainFrame* frame_ = nullptr;
    testing_support::ShownTree tree_;
    QLineEdit* filter_ = nullptr;
    std::shared_ptr<SyntheticTree> source_;
};

// The same pane showing a fixture file, its nodes found through the file's structure model.
class TreePaneFileTest : public TreePaneTest {
protected:
    void Open(const std::string& fixture) {
        ASSERT_TRUE(frame_->OpenPath(dir_.Fixture(fixture), fixture));
        model_ = dynamic_cast<const StructureModel*>(view().Source().get());
        ASSERT_NE(model_, nullptr);
    }
    // The row showing id, its ancestors opened by their boxes.
    QModelIndex IndexOf(platform::TreeSource::Id id, int column = 0) const {
        const QModelIndex index = tree_.Reveal(id, column);
        QApplication::processEvents();
        return index;
    }
    // The first node in walk order whose value names another structure.
    platform::TreeSource::Id FirstLink() const {
        platform::TreeSource::Id found = platform::TreeSource::kRoot;
        model_->Walk([&](platform::TreeSource::Id id, int) {
            if (found == platform::TreeSource::kRoot && model_->LinkTarget(id) != platform::TreeSource::kRoot) found = id;
        });
        return found;
    }

    testing_support::TempDir dir_;
    const StructureModel* model_ = nullptr;
};

TEST_F(TreePaneFileTest, ValueColumnShowsTheModelsValues) {
    Open("tiny.obj");
    const platform::TreeSource::Id header = model_->Child(platform::TreeSource::kRoot, 0);
    const platform::TreeSource::Id machine = model_->Child(header, 0);
    EXPECT_EQ(IndexOf(machine, 0).data().toString(), QStringLiteral("WORD Machine"));
    EXPECT_EQ(IndexOf(machine, 1).data().toString(), QStringLiteral("AMD64 (0x8664)"));
    EXPECT_EQ(IndexOf(header, 1).data().toString(), QStringLiteral("AMD64"));
    EXPECT_EQ(IndexOf(model_->Child(header, 1), 1).data().toString(), QStringLiteral("4"));  // NumberOfSections
    // After a build nothing is open or selected, as before.
    view().SetSource(view().Source());
    EXPECT_FALSE(tree_.IsExpanded(IndexOf(header)));
}

TEST_F(TreePaneFileTest, EnterAndDoubleClickFollowALinkAndAltLeftComesBack) {
    Open("sample.obj");
    const platform::TreeSource::Id link = FirstLink();
    ASSERT_NE(link, platform::TreeSource::kRoot);
    const platform::TreeSource::Id target = model_->LinkTarget(link);
    Click(IndexOf(link));
    EXPECT_EQ(view().SelectedId(), link);
    QTest::keyClick(tree_, Qt::Key_Return);
    EXPECT_EQ(view().SelectedId(), target);
    const platform::ByteRange r = model_->Range(target);
    EXPECT_EQ(frame_->GetHexEditor()->m_nSelStart, static_cast<int>(r.first));  // a pick like any other
    EXPECT_EQ(tree_->currentIndex(), IndexOf(target));
    QTest::keyClick(tree_, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(view().SelectedId(), link);

    const QModelIndex at = IndexOf(link);
    tree_->scrollTo(at);
    QTest::mouseDClick(tree_->viewport(), Qt::LeftButton, Qt::NoModifier, tree_->visualRect(at).center());
    EXPECT_EQ(view().SelectedId(), target);

    // A node whose value names nothing stays where it is.
    const platform::TreeSource::Id header = model_->Child(platform::TreeSource::kRoot, 0);
    Click(IndexOf(header));
    QTest::keyClick(tree_, Qt::Key_Return);
    EXPECT_EQ(view().SelectedId(), header);
}

// 复制为 JSON gives the dump's document of the open file with the node as its only top-level
// node; 复制 its lines of text.
TEST_F(TreePaneFileTest, CopiesParseBackToTheDumpsTree) {
    Open("sample.obj");
    const platform::TreeSource::Id sections = model_->Child(platform::TreeSource::kRoot, 1);
    std::ostringstream dump;
    WriteModelJson(*model_, dir_.Path("sample.obj"), dump);
    nlohmann::json whole = nlohmann::json::parse(dump.str());

    const QPoint at = tree_->visualRect(IndexOf(sections)).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree_->viewport()->mapToGlobal(at));
    seam_->answer = ID_TREE_COPY_JSON;
    QApplication::sendEvent(tree_->viewport(), &menu);
    QApplication::processEvents();
    nlohmann::json document = nlohmann::json::parse(QApplication::clipboard()->text().toStdString());
    ASSERT_EQ(document["nodes"].size(), 1u);
    const nlohmann::json copied = document["nodes"][0];
    EXPECT_EQ(copied, whole["nodes"][1]);
    document.erase("nodes");
    whole.erase("nodes");
    EXPECT_EQ(document, whole);  // the file's path, size, kind and problems

    seam_->answer = ID_TREE_COPY;
    QApplication::sendEvent(tree_->viewport(), &menu);
    QApplication::processEvents();
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    // One line per node of the subtree, each label, value, offset and length.
    std::function<std::size_t(const nlohmann::json&)> count = [&](const nlohmann::json& node) {
        std::size_t n = 1;
        for (const auto& child : node["children"]) n += count(child);
        return n;
    };
    ASSERT_EQ(static_cast<std::size_t>(lines.size()), count(copied));
    const QStringList first = lines[1].split('\t');
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(first[0].trimmed().toStdString(), copied["children"][0]["label"]);
    EXPECT_EQ(first[2], QString::asprintf("0x%08X", copied["children"][0]["offset"].get<unsigned>()));
    EXPECT_EQ(first[3], QString::asprintf("0x%X", copied["children"][0]["length"].get<unsigned>()));
}

// Shown, a tree of a million records asks for the labels and values of the rows in sight only,
// also with its big node open and after End and Page Up.
TEST_F(TreePaneTest, AMillionRecordsAskOnlyForTheRowsShown) {
    Show(std::make_shared<SyntheticTree>(1000000));
    tree_->setFocus();
    const QModelIndex symbols = Index(SyntheticTree::kSymbols);
    tree_->setCurrentIndex(symbols);
    QTest::keyClick(tree_, Qt::Key_Plus);
    ASSERT_TRUE(tree_.IsExpanded(symbols));
    EXPECT_TRUE(view().IsExpanded(view().ItemOf(SyntheticTree::kSymbols)));
    QTest::keyClick(tree_, Qt::Key_End);
    QTest::keyClick(tree_, Qt::Key_PageUp);
    tree_->viewport()->repaint();
    const platform::TreeSource::Id current = tree_.IdOf(tree_->currentIndex());
    EXPECT_EQ(source_->Parent(current), SyntheticTree::kSymbols);
    EXPECT_GT(source_->Row(current), 999000u);
    EXPECT_LT(source_->labels, 2000u);
    EXPECT_LT(source_->values, 2000u);
    // Typing a label's first letters looks at the next rows shown, not at all of them.
    const int row = tree_->currentIndex().row();
    QTest::keyClicks(tree_, "SYM_9999");  // the next row, kept as the letters go on
    EXPECT_EQ(tree_->currentIndex().row(), row + 1);
    EXPECT_LT(source_->labels, 5000u);
    // The last key picked the row it went to: its bytes are the hex editor's selection.
    const platform::ByteRange r = source_->Range(tree_->currentIndex().internalId());
    EXPECT_EQ(frame_->GetHexEditor()->m_nSelStart, static_cast<int>(r.first));

    // * opens the table but not its million records: that would be a million more nodes.
    tree_->setCurrentIndex(symbols);
    QTest::keyClick(tree_, Qt::Key_Minus);
    QTest::keyClick(tree_, Qt::Key_Asterisk);
    EXPECT_TRUE(tree_.IsExpanded(symbols));
    EXPECT_FALSE(tree_.IsExpanded(tree_.Row(symbols.row() + 1)));
    EXPECT_EQ(tree_.Rows(), 3 + 1000000);
}

// The keys of a tree control: Right opens, then goes to the first child; Left closes, then goes
// to the parent; + and - open and close; * opens a node and everything under it. Only moving to
// another row picks it.
TEST_F(TreePaneTest, KeysOpenCloseAndMoveAsATreeControl) {
    using T = SyntheticTree;
    Show(std::make_shared<T>(2));
    Click(Index(T::kSymbols));
    const QStringList closed = {"COFF Header", "Section Table", "Symbol Table"};
    const QStringList open = closed + QStringList{"  sym_0", "  sym_1"};
    const QStringList record = {"COFF Header",          "Section Table",   "Symbol Table", "  sym_0",
                                "    BYTE[] ShortName", "    DWORD Value", "  sym_1"};
    const QStringList all = {"COFF Header", "Section Table",        "Symbol Table",
                             "  sym_0",     "    BYTE[] ShortName", "    DWORD Value",
                             "  sym_1",     "    BYTE[] ShortName", "    DWORD Value"};
    struct Step {
        Qt::Key key;
        QStringList rows;
        platform::TreeSource::Id current;
    } steps[] = {
        {Qt::Key_Right, open, T::kSymbols}, {Qt::Key_Right, open, T::Symbol(0)},  {Qt::Key_Right, record, T::Symbol(0)},
        {Qt::Key_Left, open, T::Symbol(0)}, {Qt::Key_Left, open, T::kSymbols},    {Qt::Key_Left, closed, T::kSymbols},
        {Qt::Key_Plus, open, T::kSymbols},  {Qt::Key_Minus, closed, T::kSymbols}, {Qt::Key_Asterisk, all, T::kSymbols},
        {Qt::Key_End, all, T::Field(1, 1)}, {Qt::Key_Left, all, T::Symbol(1)},    {Qt::Key_Home, all, T::kHeader},
        {Qt::Key_Down, all, T::kSections},
    };
    for (const Step& step : steps) {
        const std::string name =
            QKeySequence(step.key).toString().toStdString() + " to " + std::to_string(step.current);
        QTest::keyClick(tree_, step.key);
        EXPECT_EQ(tree_.Outline(), step.rows) << name;
        EXPECT_EQ(tree_.IdOf(tree_->currentIndex()), step.current) << name;
        EXPECT_EQ(view().SelectedId(), step.current) << name;
        EXPECT_EQ(frame_->GetHexEditor()->m_nSelStart, static_cast<int>(source_->Range(step.current).first)) << name;
    }
}

// A click on a +/- box opens or closes without a pick; a double-click picks and opens or closes.
// A selection hidden by closing its ancestor shows again when the ancestor opens.
TEST_F(TreePaneTest, BoxesAndDoubleClicksOpenAndClose) {
    using T = SyntheticTree;
    Show(std::make_shared<T>(3));
    const std::string none = PaneText(1);
    tree_.ClickBox(Index(T::kSections));
    EXPECT_EQ(tree_.Outline(), QStringList({"COFF Header", "Section Table", "  .text", "  .data", "Symbol Table"}));
    // What an assistive tool reads of a row beside its label: its level, and whether it is open.
    EXPECT_EQ(Index(T::kSections).data(Qt::AccessibleDescriptionRole).toString(), QString::fromUtf8("第 1 级，已展开"));
    EXPECT_EQ(Index(T::kSymbols).data(Qt::AccessibleDescriptionRole).toString(), QString::fromUtf8("第 1 级，已折叠"));
    EXPECT_EQ(Index(T::kText).data(Qt::AccessibleDescriptionRole).toString(), QString::fromUtf8("第 2 级"));
    tree_.ClickBox(Index(T::kSections));
    EXPECT_EQ(tree_.Outline(), QStringList({"COFF Header", "Section Table", "Symbol Table"}));
    EXPECT_EQ(view().SelectedId(), platform::TreeSource::kRoot);
    EXPECT_EQ(PaneText(1), none);
    EXPECT_TRUE(tree_->selectionModel()->selectedRows().isEmpty());

    for (bool opens : {true, false}) {
        tree_.DoubleClick(Index(T::kHeader));
        EXPECT_EQ(view().SelectedId(), T::kHeader);
        EXPECT_EQ(tree_.IsExpanded(Index(T::kHeader)), opens);
        EXPECT_EQ(view().IsExpandedId(T::kHeader), opens);
    }

    tree_.Expand(Index(T::kSymbols));
    Click(Index(T::Symbol(1)));
    const std::string picked = PaneText(1);
    tree_.ClickBox(Index(T::kSymbols));
    EXPECT_EQ(view().SelectedId(), T::Symbol(1));  // hidden, not moved: no pick
    EXPECT_EQ(PaneText(1), picked);
    EXPECT_TRUE(tree_->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(tree_->currentIndex(), Index(T::kSymbols));
    tree_.ClickBox(Index(T::kSymbols));
    EXPECT_EQ(tree_->selectionModel()->selectedRows(), QModelIndexList{Index(T::Symbol(1))});
    EXPECT_EQ(PaneText(1), picked);
}

TEST_F(TreePaneTest, ValueColumnShowsValuesAndTheWholeOfAnElidedOne) {
    Show(std::make_shared<SyntheticTree>(3));
    EXPECT_FALSE(tree_->horizontalHeader()->isHidden());
    EXPECT_EQ(tree_->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("结构"));
    EXPECT_EQ(tree_->model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("值"));
    EXPECT_TRUE(tree_->horizontalHeader()->stretchLastSection());  // the values take what the labels leave
    EXPECT_EQ(tree_->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    tree_.Expand(Index(SyntheticTree::kHeader));
    tree_.Expand(Index(SyntheticTree::kSections));
    QApplication::processEvents();
    const QModelIndex machine = Index(SyntheticTree::kMachine, 1), text = Index(SyntheticTree::kText, 1);
    EXPECT_EQ(machine.data().toString(), QStringLiteral("AMD64"));
    EXPECT_EQ(text.data().toString(), QString::fromStdString(source_->Value(SyntheticTree::kText)));

    // The labels' column made wide: the long value no longer fits and its tip holds all of it.
    tree_->horizontalHeader()->resizeSection(0, tree_->viewport()->width() - 60);
    QApplication::processEvents();
    struct Case {
        QModelIndex index;
        QString tip;
    } cases[] = {{machine, QString()}, {text, text.data().toString()}};
    for (const Case& c : cases) {
        const QPoint at = tree_->visualRect(c.index).center();
        QHelpEvent help(QEvent::ToolTip, at, tree_->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree_->viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip) << c.tip.toStdString();
    }
    EXPECT_EQ(tree_->accessibleName(), QString::fromUtf8("结构树"));
}

TEST_F(TreePaneTest, FilterBoxShowsMatchesAndEscClearsIt) {
    Show(std::make_shared<SyntheticTree>(100));
    Click(Index(SyntheticTree::kHeader));
    const std::string picked = PaneText(1);
    EXPECT_TRUE(filter_->isVisible());
    QTest::keyClicks(filter_, "SYM_42");
    QAbstractItemModel* model = tree_->model();
    // The matches (a label, and a value of the record's name) with their ancestors, open.
    EXPECT_EQ(tree_.Outline(), QStringList({"Symbol Table", "  sym_42", "    BYTE[] ShortName"}));
    EXPECT_EQ(PaneText(1), picked);  // filtering picks nothing

    QTest::keyClicks(filter_, "x");  // "sym_42x" is nowhere: pane 0 says so
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(PaneText(0), "筛选：没有节点含有“SYM_42x”");

    QTest::keyClick(filter_, Qt::Key_Escape);
    EXPECT_EQ(filter_->text(), QString());
    EXPECT_EQ(tree_.Tops().size(), 3u);
    EXPECT_EQ(tree_->selectionModel()->selectedRows(), QModelIndexList{Index(SyntheticTree::kHeader)});
}

// The filter box's clear button is there while there is text, wholly and at once (it does not
// fade in and out, which kept the window changing for a sixth of a second after each clear);
// a click on it clears the filter as Esc does.
TEST_F(TreePaneTest, FilterClearButtonShowsWhileThereIsText) {
    Show(std::make_shared<SyntheticTree>(100));
    QToolButton* clear = filter_->findChild<QToolButton*>();
    ASSERT_NE(clear, nullptr);
    const auto shown = [&] { return clear->isVisible() && clear->property("opacity").toReal() == 1.0; };
    EXPECT_FALSE(clear->isVisible());
    QTest::keyClicks(filter_, "sym_42");
    EXPECT_TRUE(shown());
    EXPECT_EQ(tree_.Outline(), QStringList({"Symbol Table", "  sym_42", "    BYTE[] ShortName"}));
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(filter_->text(), QString());
    EXPECT_EQ(tree_.Tops().size(), 3u);
    EXPECT_FALSE(clear->isVisible());
    QTest::keyClicks(filter_, "s");
    EXPECT_TRUE(shown());
    QTest::keyClick(filter_, Qt::Key_Escape);
    EXPECT_FALSE(clear->isVisible());
}

TEST_F(TreePaneTest, ClearingAFilterShowsTheTreeOpenAsBeforeWithThePickInSight) {
    Show(std::make_shared<SyntheticTree>(100));
    tree_.Expand(Index(SyntheticTree::kSections));
    // Typed a letter at a time: "s" alone opens every record it shows.
    QTest::keyClicks(filter_, "sym_4");
    QTest::keyClicks(filter_, "2");
    Click(Index(SyntheticTree::Symbol(42)));
    QTest::keyClick(filter_, Qt::Key_Escape);
    EXPECT_TRUE(tree_.IsExpanded(Index(SyntheticTree::kSections)));  // open before
    EXPECT_TRUE(tree_.IsExpanded(Index(SyntheticTree::kSymbols)));   // on the way to the pick
    EXPECT_FALSE(tree_.IsExpanded(Index(SyntheticTree::kHeader)));
    EXPECT_FALSE(tree_.IsExpanded(Index(SyntheticTree::Symbol(42))));
    EXPECT_EQ(tree_.Rows(), 3 + 2 + 100);  // no record open
    EXPECT_EQ(tree_->selectionModel()->selectedRows(), QModelIndexList{Index(SyntheticTree::Symbol(42))});
}

TEST_F(TreePaneTest, CaretMarksTheNodeBoldWithoutSelectingIt) {
    Show(std::make_shared<SyntheticTree>(500));
    const std::string before = PaneText(1);
    view().MarkNodeAt(100 + 18 * 400 + 12);
    QApplication::processEvents();
    const QModelIndex marked = Index(SyntheticTree::Field(400, 1));
    EXPECT_TRUE(marked.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(Index(SyntheticTree::Field(400, 0)).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(tree_.IsExpanded(Index(SyntheticTree::Symbol(400))));
    EXPECT_TRUE(tree_->viewport()->rect().intersects(tree_->visualRect(marked)));  // scrolled into view
    EXPECT_TRUE(tree_->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(PaneText(1), before);
    EXPECT_EQ(frame_->GetHexEditor()->m_nSelStart, -1);
}

// What assistive tools read of the tree (the bridge and the AT-SPI additions carry it; over the
// bus it is checked in tests/accessibility): tree items by row beside their values, with their
// states, level, place and parent node, actions that open, close and pick as the user does, a
// Selection that picks, and the marked node told apart.
TEST_F(TreePaneTest, AssistiveToolsReadTheTreeAsATree) {
    using T = SyntheticTree;
    using platform::qt::AtSpiExtras;
    Show(std::make_shared<T>(3));
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(tree_.Widget());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    ASSERT_NE(tree->tableInterface(), nullptr);
    ASSERT_EQ(tree->tableInterface()->columnCount(), 2);
    auto* picks = dynamic_cast<AtSpiExtras*>(tree);
    ASSERT_TRUE(picks && picks->OffersSelection());
    const auto item = [&](platform::TreeSource::Id id, int column = 0) {
        const QModelIndex index = Index(id);
        return index.isValid() ? tree->child(2 * index.row() + column) : nullptr;
    };
    const auto attributes = [](QAccessibleInterface* cell) {
        QStringList list;
        for (const auto& [name, value] : dynamic_cast<AtSpiExtras*>(cell)->ObjectAttributes())
            list << name + "=" + value;
        return list.join(' ');
    };
    EXPECT_EQ(tree->childCount(), 3 * 2);

    QAccessibleInterface* sections = item(T::kSections);
    ASSERT_NE(sections, nullptr);
    EXPECT_EQ(sections->role(), QAccessible::TreeItem);
    EXPECT_EQ(sections->text(QAccessible::Name).toStdString(), "Section Table");
    EXPECT_EQ(item(T::kSections, 1)->role(), QAccessible::Cell);
    EXPECT_EQ(tree->indexOfChild(sections), 2);
    EXPECT_TRUE(sections->state().expandable && sections->state().collapsed && !sections->state().expanded);
    EXPECT_EQ(attributes(sections), "level=1 posinset=2 setsize=3");
    EXPECT_EQ(dynamic_cast<AtSpiExtras*>(sections)->NodeParent(), nullptr);
    QAccessibleActionInterface* actions = sections->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList({"expand", "select"}));

    // Opened by its action as by the user: the view hears of it; nothing is picked.
    actions->doAction("expand");
    EXPECT_EQ(tree_.Outline(), QStringList({"COFF Header", "Section Table", "  .text", "  .data", "Symbol Table"}));
    EXPECT_TRUE(view().IsExpandedId(T::kSections));
    EXPECT_EQ(view().SelectedId(), platform::TreeSource::kRoot);
    EXPECT_TRUE(sections->state().expanded && !sections->state().collapsed);
    EXPECT_EQ(actions->actionNames(), QStringList({"collapse", "select"}));
    QAccessibleInterface* data = item(T::kData);
    EXPECT_EQ(attributes(data), "level=2 posinset=2 setsize=2");
    EXPECT_EQ(dynamic_cast<AtSpiExtras*>(data)->NodeParent(), sections);
    EXPECT_EQ(item(T::kData, 1)->text(QAccessible::Name).toStdString(), source_->Value(T::kData));
    EXPECT_FALSE(data->state().expandable);
    EXPECT_EQ(data->actionInterface()->actionNames(), QStringList({"select"}));

    // The Selection picks as a click does, and is the picked row's item.
    EXPECT_TRUE(picks->SelectedChildren().isEmpty());
    ASSERT_TRUE(picks->SetChildSelected(tree->indexOfChild(data), true));
    EXPECT_EQ(view().SelectedId(), T::kData);
    EXPECT_EQ(frame_->GetHexEditor()->m_nSelStart, 60);
    EXPECT_EQ(picks->SelectedChildren(), QList<QAccessibleInterface*>{data});
    EXPECT_TRUE(data->state().selected && item(T::kData, 1)->state().selected);
    EXPECT_FALSE(picks->SetChildSelected(tree->indexOfChild(sections), false));  // not selected
    item(T::kText)->actionInterface()->doAction("select");
    EXPECT_EQ(view().SelectedId(), T::kText);
    EXPECT_TRUE(picks->ClearSelection());
    EXPECT_TRUE(picks->SelectedChildren().isEmpty());

    // The caret's node: the one active row, the current location.
    view().MarkNodeAt(100 + 18 * 2 + 12);
    QApplication::processEvents();
    QAccessibleInterface* marked = item(T::Field(2, 1));
    ASSERT_NE(marked, nullptr);
    EXPECT_TRUE(marked->state().active);
    EXPECT_EQ(attributes(marked), "level=3 posinset=2 setsize=2 current=location");
    EXPECT_FALSE(item(T::Field(2, 0))->state().active);
    EXPECT_EQ(dynamic_cast<AtSpiExtras*>(dynamic_cast<AtSpiExtras*>(marked)->NodeParent())->NodeParent(),
              item(T::kSymbols));

    // A cell stands for its node: closed away it is hidden, back again it is the same one.
    actions->doAction("collapse");
    EXPECT_FALSE(view().IsExpandedId(T::kSections));
    EXPECT_TRUE(data->state().invisible);
    EXPECT_EQ(tree->indexOfChild(data), -1);
    actions->doAction("expand");
    EXPECT_EQ(item(T::kData), data);
    // A new tree: the cells of the old one are gone.
    const QAccessible::Id old = QAccessible::uniqueId(data);
    Show(std::make_shared<T>(3));
    EXPECT_EQ(QAccessible::accessibleInterface(old), nullptr);
    EXPECT_EQ(tree->childCount(), 3 * 2);
}

// A tool that walks every row of a big table leaves the cells of rows in sight and of the current,
// selected and marked rows; the others go once it is done.
TEST_F(TreePaneTest, AToolWalkingManyRowsLeavesFewCells) {
    using T = SyntheticTree;
    Show(std::make_shared<T>(30000));
    tree_.Expand(Index(T::kSymbols));
    Click(Index(T::Symbol(2)));
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(tree_.Widget());
    ASSERT_NE(tree, nullptr);
    std::vector<QAccessible::Id> walked;
    for (int i = 0; i < tree->childCount(); i += 2) walked.push_back(QAccessible::uniqueId(tree->child(i)));
    ASSERT_EQ(walked.size(), 30003u);
    QApplication::processEvents();
    const auto alive = [](QAccessible::Id id) { return QAccessible::accessibleInterface(id) != nullptr; };
    EXPECT_TRUE(alive(walked[0]));                          // in sight
    EXPECT_TRUE(alive(walked[Index(T::Symbol(2)).row()]));  // selected and current
    EXPECT_FALSE(alive(walked[20000]));
    EXPECT_FALSE(alive(walked.back()));
    EXPECT_LE(std::count_if(walked.begin(), walked.end(), alive),
              tree_->viewport()->height() / tree_->rowHeight(0) + 2);
    // The cells asked for again are new ones, and read as before.
    EXPECT_EQ(tree->child(2 * 20000)->text(QAccessible::Name).toStdString(), "sym_" + std::to_string(20000 - 3));
}

TEST_F(TreePaneTest, AltLeftAndAltRightGoBackAndForwardInTheTree) {
    Show(std::make_shared<SyntheticTree>(10));
    tree_.Expand(Index(SyntheticTree::kSections));
    QApplication::processEvents();
    Click(Index(SyntheticTree::kText));
    Click(Index(SyntheticTree::kData));
    QTest::keyClick(tree_, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(tree_->currentIndex(), Index(SyntheticTree::kText));
    EXPECT_EQ(frame_->GetHexEditor()->m_nSelStart, 20);
    EXPECT_TRUE(tree_.IsExpanded(Index(SyntheticTree::kSections)));  // Alt+Left is not the control's Left
    QTest::keyClick(tree_, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(tree_->currentIndex(), Index(SyntheticTree::kData));
    EXPECT_EQ(frame_->GetHexEditor()->m_nSelStart, 60);
}

TEST_F(TreePaneTest, ContextMenuCopiesTheNodeUnderThePointer) {
    Show(std::make_shared<SyntheticTree>(5));
    tree_.Expand(Index(SyntheticTree::kSymbols));
    QApplication::processEvents();
    seam_->answer = ID_TREE_COPY;
    const QPoint at = tree_->visualRect(Index(SyntheticTree::Symbol(4))).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree_->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree_->viewport(), &menu);
    QApplication::processEvents();
    ASSERT_EQ(seam_->menus.size(), 1u);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("sym_4\tsym_4\t0x000000AC\t0x12\n  BYTE[] ShortName\tsym_4\t0x000000AC\t0x8\n"
                             "  DWORD Value\t0x4\t0x000000B4\t0xA\n"));
    EXPECT_TRUE(tree_->selectionModel()->selectedRows().isEmpty());  // copying picks nothing
}

// From the keyboard (the Menu key, Shift+F10) the menu opens under the picked row's label, or
// just inside the pane's top-left corner while that row is out of view.
TEST_F(TreePaneTest, ContextMenuFromTheKeyboardOpensAtThePickedRow) {
    Show(std::make_shared<SyntheticTree>(500));
    tree_.Expand(Index(SyntheticTree::kSymbols));
    QApplication::processEvents();
    Click(Index(SyntheticTree::Symbol(4)));
    const auto fromKeyboard = [&] {
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), tree_->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(tree_.Widget(), &key);
        QApplication::processEvents();
        return seam_->points.empty() ? QPoint(-1, -1) : QPoint(seam_->points.back().x, seam_->points.back().y);
    };
    const QRect row = tree_->visualRect(Index(SyntheticTree::Symbol(4)));
    EXPECT_EQ(fromKeyboard(), tree_->viewport()->mapToGlobal(QPoint(row.left() + 5, row.bottom() + 1)));
    tree_->scrollToBottom();
    QApplication::processEvents();
    QWidget* pane = platform::qt::NativeOf(frame_->GetLeftView())->Outer();
    EXPECT_EQ(fromKeyboard(), pane->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(seam_->menus.size(), 2u);
}

// The filter box keeps its own editing keys: Ctrl+V pastes a name into it and Ctrl+C copies what
// is selected there, where the window's Ctrl+C would copy the picked node.
TEST_F(TreePaneTest, FilterBoxKeepsItsEditingKeys) {
    Show(std::make_shared<SyntheticTree>(100));
    Click(Index(SyntheticTree::kHeader));
    QApplication::clipboard()->setText("sym_42");
    filter_->setFocus();
    QTest::keyClick(filter_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(filter_->text(), "sym_42");
    EXPECT_EQ(tree_.Outline(), QStringList({"Symbol Table", "  sym_42", "    BYTE[] ShortName"}));
    filter_->setSelection(0, 3);
    QTest::keyClick(filter_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "sym");
}

}  // namespace
