// The application shell on Qt offscreen, through real widgets and events: start-up, File > Open,
// picking tree nodes, the failure boxes, About, and the edit keys in the hex editor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../temp_dir.h"
#include "app/main_frame.h"
#include "app/zivavadade_app.h"
#include "hexedit/hex_editor.h"
#include "platform/file.h"
#include "platform/modal.h"
#include "platform/qt/qt_lock_state.h"
#include "platform/qt/qt_native.h"
#include "platform/text.h"
#include "platform/types.h"
#include "res/resources.h"
#include "shown_tree.h"
#include "tree/left_view.h"
#include "tree/structure_nodes.h"

namespace {

const std::string kFixtures = MARROWSCOPE_FIXTURES;
const QString kTitle = QString::fromUtf8("Marrowscope1.0            ::tovask[pelmar]");

// Answers the file dialog from a script and records message boxes; dialogs run for real.
class ScriptedSeam : public platform::ModalSeam {
public:
    explicit ScriptedSeam(platform::ModalSeam& real) : real_(real) {}
    int MessageBox(const platform::MessageBoxRequest& request) override {
        boxes.push_back(request);
        return platform::IDOK;
    }
    platform::FileDialogResult RunFileDialog(const platform::FileDialogRequest& request) override {
        dialogs.push_back(request);
        platform::FileDialogResult result;
        result.path = request.initialPath;
        if (!answers.empty()) {
            result = answers.front();
            answers.erase(answers.begin());
        }
        return result;
    }
    unsigned TrackPopupMenu(const platform::MenuData&, platform::Point, unsigned, platform::Window&) override {
        return 0;
    }
    int RunModalDialog(platform::Dialog& dialog) override { return real_.RunModalDialog(dialog); }
    void Beep(unsigned) override {}

    void Answer(const std::string& path) {
        platform::FileDialogResult r;
        r.ok = true;
        r.path = path;
        r.fileName = FileNamePart(path);
        answers.push_back(r);
    }
    void AnswerCancel() { answers.push_back({}); }

    std::vector<platform::MessageBoxRequest> boxes;
    std::vector<platform::FileDialogRequest> dialogs;
    std::vector<platform::FileDialogResult> answers;

private:
    platform::ModalSeam& real_;
};

QWidget* WidgetOf(const platform::Window* window) {
    platform::qt::QtNative* native = platform::qt::NativeOf(window);
    return native ? native->FocusWidget() : nullptr;
}

class AppShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        res::Install();
        seam_ = std::make_unique<ScriptedSeam>(platform::Modal());
        previous_ = platform::SetModalSeam(seam_.get());
        app_ = std::make_unique<CZIVavadadeApp>();
        ASSERT_TRUE(app_->InitInstance());
        frame_ = app_->GetMainFrame();
        ASSERT_NE(frame_, nullptr);
        top_ = platform::qt::NativeOf(frame_)->Outer();
        ASSERT_NE(top_, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top_));
        tree_ = testing_support::ShownTree(WidgetOf(frame_->GetLeftView()), frame_->GetLeftView());
        ASSERT_NE(tree_.Widget(), nullptr);
        editor_ = WidgetOf(frame_->GetHexEditor());
        ASSERT_NE(editor_, nullptr);
    }
    void TearDown() override {
        app_->DestroyMainFrame();
        app_.reset();
        platform::SetModalSeam(previous_);
        QApplication::processEvents();
    }

    QAction* MenuAction(const char* menu, const char* item) {
        QMenuBar* bar = top_->findChild<QMenuBar*>();
        if (!bar) return nullptr;
        for (QAction* top : bar->actions())
            if (top->text() == QString::fromUtf8(menu) && top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->text() == QString::fromUtf8(item)) return a;
        return nullptr;
    }

    // File > Open from the menu bar, the dialog answered with path ("" = cancelled).
    void Open(const std::string& path) {
        if (path.empty())
            seam_->AnswerCancel();
        else
            seam_->Answer(path);
        QAction* open = MenuAction("文件(&F)", "打开(&O)");
        ASSERT_NE(open, nullptr);
        open->trigger();
        QApplication::processEvents();
    }

    QString Title() const { return top_->windowTitle(); }

    // Help > About: look(box) once the box runs modally, then its OK button is pressed.
    void RunAboutBox(const std::function<void(QWidget*)>& look) {
        bool done = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            poll.stop();
            look(box);
            done = true;
            for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
                if (b->text() == QString::fromUtf8("确定")) QTest::mouseClick(b, Qt::LeftButton);
        });
        poll.start();
        QAction* about = MenuAction("帮助(&H)", "关于 Marrowscope(&A)...");
        ASSERT_NE(about, nullptr);
        about->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done && !QApplication::activeModalWidget(); }, 5000));
        // The main window is active again, as a window manager makes it once the box is gone.
        top_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(top_));
        QApplication::processEvents();
    }

    // The status bar's pane 1 as shown: the label that holds its text.
    bool StatusShows(const QString& text) const {
        QWidget* bar = platform::qt::NativeOf(&frame_->m_statusBar)->Outer();
        for (QLabel* label : bar->findChildren<QLabel*>())
            if (label->text() == text && label->isVisible()) return true;
        return false;
    }

    // The text status pane index shows ("" while a lock pane's lock is off).
    QString PaneShown(int index) const {
        QWidget* bar = platform::qt::NativeOf(&frame_->m_statusBar)->Outer();
        const QList<QLabel*> labels = bar->findChildren<QLabel*>();
        return index < labels.size() ? labels[index]->text() : QStringLiteral("(no pane)");
    }

    // The row reached by following labels from the top level, through open nodes.
    QModelIndex Find(const std::vector<std::string>& path) const { return tree_.Find(path); }

    // Expands the parents of index with the mouse and clicks the node, as a user picks it.
    void Pick(const std::vector<std::string>& path) {
        for (std::size_t n = 1; n <= path.size(); ++n) {
            QModelIndex index = Find({path.begin(), path.begin() + static_cast<long>(n)});
            ASSERT_TRUE(index.isValid()) << path[n - 1];
            tree_->scrollTo(index);
            QRect rect = tree_->visualRect(index);
            if (n < path.size()) {
                // The +/- button left of the label.
                if (!tree_.IsExpanded(index)) tree_.ClickBox(index);
                QApplication::processEvents();
                ASSERT_TRUE(tree_.IsExpanded(index)) << path[n - 1];
            } else {
                QTest::mouseClick(tree_->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                QApplication::processEvents();
            }
        }
    }


    // A copy of a fixture: an open file is locked, and other tests may read the shared ones.

    std::unique_ptr<ScriptedSeam> seam_;
    platform::ModalSeam* previous_ = nullptr;
    std::unique_ptr<CZIVavadadeApp> app_;
    CMainFrame* frame_ = nullptr;
    QWidget* top_ = nullptr;
    testing_support::ShownTree tree_;
    QWidget* editor_ = nullptr;
    testing_support::TempDir dir_;  // fixture copies: an open object is locked
};

bool Within(const QWidget* w, const QWidget* ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor) return true;
    return false;
}

TEST_F(AppShellTest, StartsWithTitleEmptyPanesAndNoFocus) {
    EXPECT_EQ(Title(), kTitle);
    EXPECT_TRUE(StatusShows("none selected"));
    EXPECT_EQ(tree_->model()->rowCount(), 0);
    EXPECT_EQ(frame_->GetHexEditor()->m_nDataSize, 0);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_FALSE(Within(focus, tree_));
    EXPECT_FALSE(Within(focus, editor_));
    // Fixed size: no maximise button and no room to resize; it can be minimised.
    EXPECT_FALSE(top_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(top_->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(top_->minimumSize(), top_->maximumSize());
    // The tree pane starts 200 pixels wide.
    EXPECT_EQ(frame_->m_splitter.GetColumnWidth(0), 200);
    EXPECT_NE(MenuAction("帮助(&H)", "关于 Marrowscope(&A)..."), nullptr);
    EXPECT_NE(MenuAction("文件(&F)", "退出(&X)"), nullptr);
}

TEST_F(AppShellTest, BarBetweenThePanesDrags) {
    QWidget* splitter = platform::qt::NativeOf(&frame_->m_splitter)->Container();
    ASSERT_NE(splitter, nullptr);
    const int y = splitter->height() / 2;
    const QPoint bar(200 + platform::Splitter::kSplitterBar / 2, y);
    QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, bar);
    QMouseEvent move(QEvent::MouseMove, QPointF(bar + QPoint(100, 0)), splitter->mapToGlobal(QPointF(bar + QPoint(100, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(splitter, &move);
    QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier, bar + QPoint(100, 0));
    EXPECT_EQ(frame_->m_splitter.GetColumnWidth(0), 300);
    QApplication::processEvents();
    EXPECT_EQ(platform::qt::NativeOf(frame_->GetLeftView())->Outer()->width(), 300);
}

TEST_F(AppShellTest, MenuPromptsShowInPaneZero) {
    EXPECT_TRUE(StatusShows(QString::fromUtf8("就绪")));
    struct Case {
        const char* menu;
        const char* item;
        const char* prompt;
    };
    const Case cases[] = {
        {"帮助(&H)", "关于 Marrowscope(&A)...", "显示程序信息、版本号和版权"},
        {"文件(&F)", "退出(&X)", "退出应用程序；提示保存文档"},
    };
    for (const Case& c : cases) {
        QAction* action = MenuAction(c.menu, c.item);
        ASSERT_NE(action, nullptr) << c.item;
        action->hover();
        EXPECT_EQ(frame_->m_statusBar.GetPaneText(0), c.prompt);
        EXPECT_TRUE(StatusShows(QString::fromUtf8(c.prompt))) << c.item;
    }
    // Open has no prompt: the pane is blank while it is highlighted.
    MenuAction("文件(&F)", "打开(&O)")->hover();
    EXPECT_EQ(frame_->m_statusBar.GetPaneText(0), "");
}

TEST_F(AppShellTest, OpenShowsTheFileAndItsTree) {
    frame_->GetHexEditor()->m_nBytesPerRow = 7;
    Open(dir_.Fixture("sample.obj"));
    EXPECT_TRUE(seam_->boxes.empty());
    EXPECT_EQ(Title(), kTitle + " - sample.obj");
    EXPECT_EQ(frame_->GetHexEditor()->m_nBytesPerRow, 16);
    EXPECT_EQ(frame_->GetHexEditor()->m_nDataSize,
              static_cast<int>(std::filesystem::file_size(kFixtures + "/sample.obj")));

    // The tree shows the node list: collapsed top nodes, the three tables first, labels and
    // ranges in order.
    const std::vector<StructureNode> nodes = BuildStructureNodes(frame_->m_image);
    const int tops = static_cast<int>(std::count_if(nodes.begin(), nodes.end(), [](const StructureNode& n) { return n.parent < 0; }));
    ASSERT_EQ(tree_->model()->rowCount(), tops);
    for (int r = 0; r < tops; ++r) EXPECT_FALSE(tree_.IsExpanded(tree_.Row(r)));
    EXPECT_EQ(tree_->model()->index(0, 0).data().toString(), "COFF Header");
    EXPECT_EQ(tree_->model()->index(1, 0).data().toString(), "Section Table");
    EXPECT_EQ(tree_->model()->index(2, 0).data().toString(), "Symbol Table");
    CLeftView& view = *frame_->GetLeftView();
    EXPECT_EQ(view.GetCount(), nodes.size());
    // Walk the control's items in insertion order (parents first) beside the list.
    std::vector<platform::TreeItem> items;
    std::function<void(platform::TreeItem)> walk = [&](platform::TreeItem first) {
        for (auto i = first; i; i = view.GetNextSiblingItem(i)) items.push_back(i);
    };
    walk(view.GetRootItem());
    for (std::size_t k = 0; k < items.size(); ++k) walk(view.GetChildItem(items[k]));
    ASSERT_EQ(items.size(), nodes.size());
    std::multiset<std::tuple<std::string, std::uint32_t, std::uint32_t>> shown, listed;
    for (auto item : items) {
        platform::ByteRange range;
        ASSERT_TRUE(view.GetItemParam(item, range));
        shown.insert({view.GetItemText(item), range.first, range.length});
    }
    for (const auto& n : nodes) listed.insert({platform::Cp936ToUtf8(n.label), n.range.first, n.range.length});
    EXPECT_EQ(shown, listed);
    // As the worked example has them: header 0/20, table 20/80 per two sections, symbols at the pointer.
    platform::ByteRange r;
    view.GetItemParam(items[0], r);
    EXPECT_EQ(r, (platform::ByteRange{0, 20}));
    view.GetItemParam(items[1], r);
    EXPECT_EQ(r, (platform::ByteRange{20, 8 * 40}));
    view.GetItemParam(items[2], r);
    EXPECT_EQ(r, (platform::ByteRange{frame_->m_image.m_fileHeader.PointerToSymbolTable, 25 * 18}));
}

TEST_F(AppShellTest, PickingNodesSelectsTheirBytes) {
    Open(dir_.Fixture("sample.obj"));
    Pick({"COFF Header", "DWORD NumberOfSymbols"});
    EXPECT_EQ(frame_->GetHexEditor()->m_nSelStart, 12);
    EXPECT_EQ(frame_->GetHexEditor()->m_nSelEnd, 16);
    EXPECT_TRUE(StatusShows(QString::fromUtf8("0xC－0x10 L:0x4")));
    Pick({"Section Table", ".data"});
    EXPECT_TRUE(StatusShows(QString::fromUtf8("0x3C－0x64 L:0x28")));
}

// One section of 70000 bytes: the symbol table lies past 64 KiB.
std::vector<unsigned char> BigObject() {
    const std::uint32_t raw = 70000;
    std::vector<unsigned char> b(60 + raw + 2 * 18 + 4, 0);
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    put16(0, 0x8664);
    put16(2, 1);
    put32(8, 60 + raw);
    put32(12, 2);
    std::memcpy(&b[20], ".data", 5);
    put32(36, raw);
    put32(40, 60);
    std::memcpy(&b[60 + raw], "big", 3);
    std::memcpy(&b[60 + raw + 18], "tail", 4);
    return b;
}

TEST_F(AppShellTest, NodeBeyond64KiBSelectsItsTrueBytesAndScrollsThere) {
    const std::string path = dir_.Path("big.obj");
    const auto bytes = BigObject();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Open(path);
    Pick({"Symbol Table", "tail"});
    CHexEditor& editor = *frame_->GetHexEditor();
    EXPECT_EQ(editor.m_nSelStart, 70078);
    EXPECT_EQ(editor.m_nSelEnd, 70096);
    EXPECT_TRUE(StatusShows(QString::fromUtf8("0x111BE－0x111D0 L:0x12")));
    EXPECT_GT(editor.m_nTopOffset, 65536);
}

TEST_F(AppShellTest, SecondOpenCancelAndMissingFile) {
    Open(dir_.Fixture("tiny.obj"));
    Open(dir_.Fixture("sample.obj"));
    EXPECT_EQ(Title(), kTitle + " - sample.obj");
    // The section table's records, as the tree shows them once opened.
    const auto sections = [&] { return tree_.Source().ChildCount(tree_.IdOf(tree_.Find({"Section Table"}))); };
    const std::uint32_t rows = sections();
    EXPECT_EQ(rows, 8u);
    const int size = frame_->GetHexEditor()->m_nDataSize;

    Open("");  // cancel
    Open(dir_.Path("missing.obj"));
    EXPECT_TRUE(seam_->boxes.empty());
    EXPECT_EQ(Title(), kTitle + " - sample.obj");
    EXPECT_EQ(sections(), rows);
    EXPECT_EQ(frame_->GetHexEditor()->m_nDataSize, size);
}

TEST_F(AppShellTest, LockedFileGetsTheOpenFailedBox) {
    Open(dir_.Fixture("tiny.obj"));
    const std::string path = dir_.Path("locked.obj");
    std::filesystem::copy_file(kFixtures + "/sample.obj", path);
    platform::File other;
    ASSERT_TRUE(other.Open(path));
    Open(path);
    ASSERT_EQ(seam_->boxes.size(), 1u);
    EXPECT_EQ(seam_->boxes[0].text, "文件打开失败");
    EXPECT_EQ(Title(), kTitle + " - tiny.obj");
}

TEST_F(AppShellTest, AboutBoxShowsItsTextModally) {
    QString caption, text, button;
    bool readOnly = false, mainDisabled = false, fixedSize = false, onFace = false;
    RunAboutBox([&](QWidget* box) {
        caption = box->windowTitle();
        // A modal frame has no sizing border.
        fixedSize = box->minimumSize() == box->maximumSize() && box->minimumSize() == box->size();
        mainDisabled = !top_->isEnabled() || QApplication::activeModalWidget() != top_;
        if (auto* edit = box->findChild<QPlainTextEdit*>()) {
            text = edit->toPlainText();
            readOnly = edit->isReadOnly();
            // Read-only: on the box's face colour, not white.
            onFace = edit->palette().color(QPalette::Base) == box->palette().color(QPalette::Window);
        } else if (auto* edit2 = box->findChild<QTextEdit*>()) {
            text = edit2->toPlainText();
            readOnly = edit2->isReadOnly();
        } else if (auto* line = box->findChild<QLineEdit*>()) {
            text = line->text();
            readOnly = line->isReadOnly();
        }
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
            if (b->text() == QString::fromUtf8("确定")) button = b->text();
    });
    EXPECT_EQ(caption, QString::fromUtf8("关于 Marrowscope"));
    EXPECT_EQ(text, QString::fromUtf8("OBJ格式查看器"));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(button, QString::fromUtf8("确定"));
    EXPECT_TRUE(fixedSize);
    EXPECT_TRUE(onFace);
    EXPECT_TRUE(mainDisabled);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Title(), kTitle);
}

// Only a change of the tree's selection picks a node: the widget's own moves of its current item
// (focus coming in, a rebuild, the focus returning from a closed box) select nothing.
TEST_F(AppShellTest, OnlyASelectionChangePicksANode) {
    CHexEditor& editor = *frame_->GetHexEditor();
    const QString none = QString::fromUtf8("0xFFFFFFFF－0xFFFFFFFF L:0x0");
    auto expectNoPick = [&](const char* step) {
        EXPECT_EQ(editor.m_nSelStart, -1) << step;
        EXPECT_EQ(editor.m_nSelEnd, -1) << step;
        EXPECT_TRUE(StatusShows(none)) << step;
        EXPECT_TRUE(tree_->selectionModel()->selectedIndexes().isEmpty()) << step;
    };
    Open(dir_.Fixture("sample.obj"));
    expectNoPick("open");
    QTest::keyClick(top_, Qt::Key_F6);  // into the tree, no pane focused before
    ASSERT_TRUE(frame_->GetLeftView()->HasFocus());
    expectNoPick("F6");
    Open(dir_.Fixture("sample.obj"));  // rebuilt under the focus
    expectNoPick("open with the tree focused");
    RunAboutBox([](QWidget*) {});
    expectNoPick("about, tree focused");
    EXPECT_TRUE(frame_->GetLeftView()->HasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);  // to the hex editor and back
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_TRUE(frame_->GetLeftView()->HasFocus());
    expectNoPick("F6 and Shift+F6");
    QApplication::focusWidget()->clearFocus();
    Open(dir_.Fixture("sample.obj"));
    RunAboutBox([](QWidget*) {});
    expectNoPick("about, no pane focused");
    // Closing the box hands the focus back where it was: to no pane.
    EXPECT_FALSE(frame_->GetLeftView()->HasFocus());
    EXPECT_FALSE(frame_->GetHexEditor()->HasFocus());

    // A click, the arrow keys and a selection made through the widget's selection model (as an
    // assistive tool does) each pick.
    Pick({"COFF Header"});
    EXPECT_EQ(editor.m_nSelStart, 0);
    EXPECT_EQ(editor.m_nSelEnd, 20);
    QTest::keyClick(tree_, Qt::Key_Down);
    EXPECT_TRUE(StatusShows(QString::fromUtf8("0x14－0x154 L:0x140")));
    QTest::keyClick(tree_, Qt::Key_Up);
    EXPECT_TRUE(StatusShows(QString::fromUtf8("0x0－0x14 L:0x14")));
    const QModelIndex symbols = Find({"Symbol Table"});
    ASSERT_TRUE(symbols.isValid());
    tree_->selectionModel()->select(symbols, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    EXPECT_EQ(static_cast<std::uint32_t>(editor.m_nSelStart), frame_->m_image.m_fileHeader.PointerToSymbolTable);
    EXPECT_EQ(editor.m_nSelEnd - editor.m_nSelStart, 25 * 18);
}

// Ctrl+C copies what the focused pane shows picked: in the tree the node as its menu's 复制
// copies it, in the hex editor the selected bytes.
TEST_F(AppShellTest, CtrlCCopiesThePickedNodeInTheTreeAndTheBytesInTheHexEditor) {
    Open(dir_.Fixture("sample.obj"));
    Pick({"COFF Header", "WORD Machine"});
    QApplication::clipboard()->setText("before");
    QTest::keyClick(tree_, Qt::Key_C, Qt::ControlModifier);
    CLeftView* view = frame_->GetLeftView();
    const std::string node = view->CopyText(view->GetSelectedItem());
    EXPECT_EQ(node.substr(0, node.find('\t')), "WORD Machine");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), node);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);  // to the hex editor
    ASSERT_TRUE(frame_->GetHexEditor()->HasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "64 86 ");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);  // and back
    EXPECT_TRUE(frame_->GetLeftView()->HasFocus());
}

// 视图 > 可调整窗口大小: off at start (the frame fixed at its size); on, the frame gets a sizing
// border and a maximise box and the panes follow its size; off again, fixed at the size it has.
TEST_F(AppShellTest, ResizableWindowIsAViewChoice) {
    QAction* resizable = MenuAction("视图(&V)", "可调整窗口大小(&R)");
    ASSERT_NE(resizable, nullptr);
    EXPECT_TRUE(resizable->isCheckable());
    EXPECT_FALSE(frame_->IsCommandChecked(res::ID_VIEW_RESIZABLE));
    EXPECT_EQ(top_->size(), QSize(800, 600));
    resizable->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(frame_->IsCommandChecked(res::ID_VIEW_RESIZABLE));
    EXPECT_TRUE(top_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_NE(top_->minimumSize(), top_->maximumSize());
    top_->resize(top_->width() - 100, top_->height() - 80);
    QApplication::processEvents();
    QWidget* hex = platform::qt::NativeOf(frame_->GetHexEditor())->Outer();
    QWidget* bar = platform::qt::NativeOf(&frame_->m_statusBar)->Outer();
    EXPECT_EQ(hex->mapTo(top_, QPoint(hex->width(), 0)).x(), top_->width());
    EXPECT_EQ(bar->mapTo(top_, QPoint(0, bar->height())).y(), top_->height());

    const QSize kept = top_->size();
    resizable->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(frame_->IsCommandChecked(res::ID_VIEW_RESIZABLE));
    EXPECT_FALSE(top_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(top_->minimumSize(), kept);
    EXPECT_EQ(top_->maximumSize(), kept);
}

// The right-most column of label that its text inks when the label is wider by far than its
// text needs; -1 for no ink.
int InkRightWithRoom(QLabel* label) {
    const int width = label->width();
    const int spare = 40;
    label->setFixedWidth(width + 2 * spare);
    const QImage image = label->grab().toImage();
    label->setFixedWidth(width);
    const int frame = label->frameWidth();
    const QRgb background = image.pixel(width + spare, image.height() / 2);
    for (int x = width + spare; x >= frame; --x)
        for (int y = frame; y < image.height() - frame; ++y)
            if (image.pixel(x, y) != background) return x;
    return -1;
}

TEST_F(AppShellTest, SelectionPaneHoldsItsWholeText) {
    Open(dir_.Fixture("sample.obj"));
    CHexEditor& editor = *frame_->GetHexEditor();
    QWidget* bar = platform::qt::NativeOf(&frame_->m_statusBar)->Outer();
    const QList<QLabel*> labels = bar->findChildren<QLabel*>();
    ASSERT_GE(labels.size(), 2);
    QLabel* pane = labels[1];
    // Texts ending in each hex digit, and the longest.
    std::vector<std::pair<int, int>> ranges;
    for (int end = 0; end < 16; ++end) ranges.push_back({0x14, 0x60 + end});
    ranges.push_back({-1, -1});
    for (const auto& [start, end] : ranges) {
        editor.SetSelection(start, end);
        QApplication::processEvents();
        EXPECT_LE(InkRightWithRoom(pane), pane->contentsRect().right()) << pane->text().toStdString();
    }
}

// The window system's record of the lock keys, as a test states it.
class StatedLocks : public platform::qt::LockIndicatorSource {
public:
    explicit StatedLocks(platform::qt::LockIndicators now) : now_(now) {}
    bool Start(std::function<void(const platform::qt::LockIndicators&)> changed) override {
        changed_ = std::move(changed);
        changed_(now_);
        return true;
    }
    void Change(platform::qt::LockIndicators now) { changed_(now_ = now); }

private:
    platform::qt::LockIndicators now_;
    std::function<void(const platform::qt::LockIndicators&)> changed_;
};

// The viewer started while Caps Lock and Num Lock are on.
class LockPanesTest : public AppShellTest {
protected:
    void SetUp() override {
        auto locks = std::make_unique<StatedLocks>(platform::qt::LockIndicators{true, true, false});
        locks_ = locks.get();
        platform::qt::UseLockIndicatorSource(std::move(locks));
        AppShellTest::SetUp();
    }
    void TearDown() override {
        AppShellTest::TearDown();
        platform::qt::UseLockIndicatorSource(nullptr);
    }
    std::vector<QString> LockPanes() const { return {PaneShown(2), PaneShown(3), PaneShown(4)}; }

    StatedLocks* locks_ = nullptr;
};

TEST_F(LockPanesTest, FollowTheWindowSystemsRecordFromStartUpOn) {
    using V = std::vector<QString>;
    EXPECT_EQ(LockPanes(), (V{"CAP", "NUM", ""}));
    EXPECT_EQ(platform::Window::GetKeyState(platform::VK_CAPITAL) & 1, 1);
    // Each change shows at once, with no key event after it.
    locks_->Change({false, true, true});
    EXPECT_EQ(LockPanes(), (V{"", "NUM", "SCRL"}));
    locks_->Change({false, false, false});
    EXPECT_EQ(LockPanes(), (V{"", "", ""}));
    EXPECT_EQ(platform::Window::GetKeyState(platform::VK_NUMLOCK) & 1, 0);
    // A lock key's own event tells nothing: the window system's notice that follows it does.
    QTest::keyClick(editor_, Qt::Key_CapsLock);
    EXPECT_EQ(LockPanes(), (V{"", "", ""}));
    locks_->Change({true, false, false});
    EXPECT_EQ(LockPanes(), (V{"CAP", "", ""}));
}

}  // namespace

// Drag and drop onto the main window, through the window's own routing: the drag enters over
// the tree pane (which takes no drops itself) and the frame receives it.
class DropTest : public AppShellTest {
protected:
    // Enter and drop urls (and text); whether the window took the drop.
    bool Drop(const QList<QUrl>& urls, const QString& text = {}) {
        QMimeData mime;
        if (!urls.isEmpty()) mime.setUrls(urls);
        if (!text.isEmpty()) mime.setText(text);
        QWindow* window = top_->windowHandle();
        const QPoint at = tree_->mapTo(top_, tree_->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    }
    static QList<QUrl> Files(std::initializer_list<std::string> paths) {
        QList<QUrl> urls;
        for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
        return urls;
    }

    // What the user sees after an Open or a drop, and the boxes it showed.
    struct Outcome {
        QString title;
        int treeRows;
        int dataSize;
        bool fileHeld;
        std::vector<std::string> boxes;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };
    Outcome Look() {
        Outcome o{Title(), tree_->model()->rowCount(), frame_->GetHexEditor()->m_nDataSize,
                  frame_->m_image.m_file.IsOpen(), {}};
        for (const platform::MessageBoxRequest& box : seam_->boxes) o.boxes.push_back(box.text);
        seam_->boxes.clear();
        return o;
    }
};

TEST_F(DropTest, DroppedFileOpensExactlyAsFileOpenWould) {
    const std::string garbage = dir_.Path("garbage.obj");
    std::ofstream(garbage, std::ios::binary) << "not an object";
    const std::string folder = dir_.Path("folder.obj");
    std::filesystem::create_directory(folder);
    // Each path dropped, then opened through the menu from the state the drop left: the same.
    for (const std::string& path : {dir_.Fixture("tiny.obj"), dir_.Path("missing.obj"), garbage, folder,
                                    dir_.Fixture("sample.obj")}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Drop(Files({path})));
        const Outcome dropped = Look();
        Open(path);
        EXPECT_EQ(Look(), dropped);
    }
    EXPECT_EQ(Title(), kTitle + " - sample.obj");
    EXPECT_EQ(seam_->dialogs.size(), 5u);  // the drops asked for no dialog
}

TEST_F(DropTest, SeveralFilesOpenTheFirst) {
    EXPECT_TRUE(Drop(Files({dir_.Fixture("tiny.obj"), dir_.Fixture("sample.obj")})));
    EXPECT_EQ(Title(), kTitle + " - tiny.obj");
    EXPECT_EQ(frame_->GetHexEditor()->m_nDataSize, static_cast<int>(std::filesystem::file_size(dir_.Fixture("tiny.obj"))));
    EXPECT_TRUE(seam_->boxes.empty());
}

TEST_F(DropTest, AnythingButALocalFileIsRefusedWithoutAWord) {
    Open(dir_.Fixture("tiny.obj"));
    const Outcome before = Look();
    for (const QList<QUrl>& urls : {QList<QUrl>{QUrl("https://example.com/tiny.obj")},
                                    QList<QUrl>{QUrl("sftp://host/tmp/tiny.obj"), QUrl("trash:/tiny.obj")}}) {
        EXPECT_FALSE(Drop(urls)) << urls.front().toString().toStdString();
        EXPECT_EQ(Look(), before);
    }
    // Text dragged from an editor, even a path's text.
    EXPECT_FALSE(Drop({}, QString::fromStdString(dir_.Fixture("sample.obj"))));
    EXPECT_EQ(Look(), before);
}
