// The framework windows on Qt: frame with menu bar and accelerators, status bar panes, the
// static splitter and its bar, the tree control, a modal dialog, message boxes, screenshots.
#include "probe_window.h"
#include "shown_tree.h"

#include "platform/controls.h"
#include "platform/modal.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_modal.h"
#include "platform/qt/qt_native.h"
#include "platform/resources.h"

#include <cstdio>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

namespace {

using namespace probe;
using platform::MenuCommand;
using platform::MenuPopup;
using platform::MenuSeparator;
using platform::DialogControl;

// One id keys the frame's icon, title, menu and accelerator table, and LoadFrame is given just
// this id, so these entries of the table have to move together. Dialog 100 uses it too, for its
// icon static.
constexpr unsigned kFrameId = 128;
constexpr unsigned kInfoPane = 0xE710;

// A 16 x 16 red square, PNG encoded, for icon 128.
const QByteArray& IconPng() {
    // Built on the first call and kept until the program ends, so the pointer MakeTable takes from
    // constData() stays valid.
    static const QByteArray png = [] {
        QImage img(16, 16, QImage::Format_ARGB32);
        // A new QImage has undefined pixels until it is filled.
        img.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The format has to be named, as a buffer has no file suffix from which Qt could pick one.
        img.save(&buffer, "PNG");
        return bytes;
    }();
    return png;
}

// Builds the whole resource set the tests run on. The expected titles, prompts, menu texts and
// dialog fields in the tests repeat these values, so a change here needs the same change there.
ResourceTable MakeTable() {
    ResourceTable t;
    const QByteArray& png = IconPng();
    t.icons[kFrameId] = {16, 16, 32, {reinterpret_cast<const unsigned char*>(png.constData()),
                                      static_cast<std::size_t>(png.size())}};
    // The part before the line break is the window title; the layout test expects "Probe frame"
    // alone.
    t.strings[kFrameId] = "Probe frame\nProbe";
    t.strings[AFX_IDS_IDLEMESSAGE] = "就绪";
    t.strings[AFX_IDS_APP_TITLE] = "Probe";
    // Hovering the menu item puts the part before the line break in pane 0 of the status bar.
    t.strings[ID_FILE_OPEN] = "打开一个现有文档\n打开";
    t.strings[ID_APP_ABOUT] = "显示程序信息\n关于";
    // The pane width test measures this exact spelling, so the two places must stay the same.
    t.strings[kInfoPane] = "ID_INDICOTAR_SELINFO";
    t.strings[ID_INDICATOR_CAPS] = "CAP";
    t.strings[ID_INDICATOR_NUM] = "NUM";
    t.strings[ID_INDICATOR_SCRL] = "SCRL";
    MenuData menu;
    // The tests expect the item text on the Qt action unchanged, with the ampersand and the tab
    // before "Ctrl+O". The key itself has its own entry in the accelerator table below.
    menu.items = {MenuPopup("文件(&F)", {MenuCommand("打开(&O)...\tCtrl+O", ID_FILE_OPEN), MenuSeparator(),
                                        MenuCommand("退出(&X)", ID_APP_EXIT)}),
                  MenuPopup("帮助(&H)", {MenuCommand("关于(&A)...", ID_APP_ABOUT)})};
    t.menus[kFrameId] = menu;
    // FVIRTKEY makes the second value a key code instead of a character. Ctrl+O gives
    // ID_FILE_OPEN, and F6 without a modifier gives ID_NEXT_PANE.
    t.accelerators[kFrameId] = {{FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN}, {FVIRTKEY, VK_F6, ID_NEXT_PANE}};
    DialogData dlg;
    dlg.caption = "关于 Probe";
    dlg.cx = 200;
    dlg.cy = 60;
    dlg.fontFace = "MS Shell Dlg";
    dlg.pointSize = 9;
    dlg.controls = {DialogControl("STATIC", -1, "", 0x3 | WS_VISIBLE, 10, 10, 20, 20, kFrameId),
                    DialogControl("EDIT", 1000, "OBJ格式查看器", 0x4 | ES_READONLY | WS_VISIBLE, 40, 10, 100, 14),
                    DialogControl("BUTTON", IDOK, "确定", 0x1 | WS_VISIBLE | WS_TABSTOP, 150, 40, 40, 14)};
    // The assignment copies, so dlg can be changed for dialog 101 without touching dialog 100.
    // Size, font and point size carry over; the caption and the controls are replaced.
    t.dialogs[100] = dlg;
    // Fields below their labels, and one after a button.
    dlg.caption = "查找 Probe";
    // The order of the controls is what the label test checks: 1001 and 1002 each come right after
    // a static, while 1003 comes right after the button and so must have no label.
    dlg.controls = {DialogControl("STATIC", -1, "字节(&B)：", WS_VISIBLE, 10, 10, 100, 9),
                    DialogControl("EDIT", 1001, "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 10, 20, 100, 14),
                    DialogControl("STATIC", -1, "文字：", WS_VISIBLE, 10, 40, 100, 9),
                    DialogControl("EDIT", 1002, "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 10, 50, 100, 14),
                    DialogControl("BUTTON", IDOK, "确定", 0x1 | WS_VISIBLE | WS_TABSTOP, 150, 40, 40, 14),
                    DialogControl("EDIT", 1003, "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 10, 70, 100, 14)};
    t.dialogs[101] = dlg;
    return t;
}

// Keeps every selection notice in order, so a test can tell both which item was picked and that
// the notice came once.
class ProbeTree : public TreeView {
public:
    std::vector<TreeItem> picked;
    void OnTreeSelChanged(TreeItem item, long*) override { picked.push_back(item); }
};

// The frame under test: a tree on the left and a probe view on the right of a splitter, with a
// status bar of five panes. It records the commands that reach it, which is how the tests see the
// result of menus and accelerators.
class ProbeFrame : public FrameWindow {
public:
    std::vector<unsigned> commands;
    StatusBar status;
    Splitter splitter;

    // The splitter must exist before its panes. The first failure stops the chain and returns
    // false. The width of 200 for the first column is what the layout and drag tests count from.
    bool OnCreateClient(CreateStruct&) override {
        if (!splitter.CreateStatic(this, 1, 2)) return false;
        return splitter.CreateView(0, 0, [] { return std::make_unique<ProbeTree>(); }, {200, 100}) &&
               splitter.CreateView(0, 1, [] { return std::make_unique<ProbeWindow>(); }, {100, 100});
    }
    // The base class goes first, as the status bar needs the created frame as its parent. A result
    // of -1 reports failure.
    int OnCreate(CreateStruct& cs) override {
        if (FrameWindow::OnCreate(cs) == -1) return -1;
        if (!status.CreateBar(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR)) return -1;
        // The position in this array is the pane index the tests use: 0 for prompts, 1 for the
        // info text, 2 for CAP. The count passed to SetIndicators has to match the array.
        const unsigned ids[] = {ID_SEPARATOR, kInfoPane, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
        status.SetIndicators(ids, 5);
        status.SetPaneText(1, "none selected");
        return 0;
    }
    // The id is recorded before it is acted on, so F6 also leaves ID_NEXT_PANE in the list. It
    // returns true for every id and does not call the base class, so ID_APP_EXIT is recorded here
    // and nothing more.
    bool OnCommand(unsigned id) override {
        commands.push_back(id);
        if (id == ID_NEXT_PANE) splitter.ActivateNext(false);
        return true;
    }
    bool OnUpdateCommand(unsigned id, bool* enabled) override {
        *enabled = id != ID_APP_ABOUT;  // About is greyed in this frame
        return true;
    }
    // These casts are unchecked. They hold because OnCreateClient puts a ProbeTree in column 0 and
    // a ProbeWindow in column 1.
    ProbeTree* Tree() const { return static_cast<ProbeTree*>(splitter.GetPane(0, 0)); }
    ProbeWindow* View() const { return static_cast<ProbeWindow*>(splitter.GetPane(0, 1)); }
};

// Gives each test a new frame, shown and active, while the resource table is built once and shared
// by all of them.
class ShellTest : public testing::Test {
protected:
    // The framework gets a pointer to the table, which is a function static and so outlives every
    // test.
    static void SetUpTestSuite() { SetResources(&Table()); }
    static const ResourceTable& Table() {
        static const ResourceTable table = MakeTable();
        return table;
    }
    // Platform state is reset before the frame loads, so nothing carries over from the test
    // before. The wait for activation matters because the tests check keyboard focus, and Qt gives
    // focus to a widget only in the active window. The last call handles events still pending from
    // showing.
    void SetUp() override {
        ResetPlatformState();
        ASSERT_TRUE(frame.LoadFrame(kFrameId, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
        SetMainFrame(&frame);
        frame.CenterWindow();
        frame.ShowWindow(SW_SHOW);
        frame.UpdateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Outer()));
        QApplication::processEvents();
    }
    void TearDown() override {
        // The main frame pointer is cleared before the window is destroyed, so it does not point
        // to a frame that is going away.
        SetMainFrame(nullptr);
        frame.DestroyWindow();
    }
    QWidget* Outer() const { return qt::NativeOf(&frame)->Outer(); }
    // Returns the first descendant of the Qt type, or null if there is none.
    template <class W>
    W* Find() const { return Outer()->findChild<W*>(); }
    ProbeFrame frame;
};

TEST_F(ShellTest, FrameHasItsMenusFixedSizeAndLaysOutBarAndPanes) {
    QWidget* outer = Outer();
    EXPECT_EQ(outer->windowTitle(), QStringLiteral("Probe frame"));
    EXPECT_EQ(outer->minimumSize(), outer->maximumSize());  // no sizing border
    EXPECT_EQ(outer->size(), QSize(800, 600));
    EXPECT_FALSE(outer->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(outer->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(outer->windowIcon().isNull());  // icon 128

    QMenuBar* bar = Find<QMenuBar>();
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[0]->text(), QString::fromUtf8("文件(&F)"));
    QMenu* file = bar->actions()[0]->menu();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->actions()[0]->text(), QString::fromUtf8("打开(&O)...\tCtrl+O"));
    EXPECT_TRUE(file->actions()[1]->isSeparator());

    // The client is what the menu bar leaves; the status bar along its bottom, the splitter above.
    const Rect client = frame.GetClientRect();
    // The 600 is the height of the whole frame, so the menu bar is taken off to get the client
    // height.
    EXPECT_EQ(client.Height(), 600 - bar->height());
    const Rect status = frame.status.GetWindowRect();
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.Height(), frame.status.BarHeight());
    EXPECT_EQ(frame.splitter.GetWindowRect().bottom, status.top);
    EXPECT_EQ(frame.Tree()->GetWindowRect().Width(), 200);
    // The second pane starts after the first column's 200 pixels and the bar between them.
    EXPECT_EQ(frame.View()->GetWindowRect().left, 200 + Splitter::kSplitterBar);
}

TEST_F(ShellTest, MenuEnablingPromptsAndCommands) {
    QMenuBar* bar = Find<QMenuBar>();
    QMenu* help = bar->actions()[1]->menu();
    // The signal stands in for opening the menu, the moment at which the frame is asked through
    // OnUpdateCommand which items are enabled.
    emit help->aboutToShow();
    EXPECT_FALSE(help->actions()[0]->isEnabled());  // the frame greys About
    QMenu* file = bar->actions()[0]->menu();
    emit file->aboutToShow();
    EXPECT_TRUE(file->actions()[0]->isEnabled());
    emit file->actions()[0]->hovered();
    EXPECT_EQ(frame.status.GetPaneText(0), "打开一个现有文档");
    emit file->aboutToHide();
    EXPECT_EQ(frame.status.GetPaneText(0), "就绪");
    file->actions()[0]->trigger();
    EXPECT_TRUE(frame.commands.empty());  // the command comes after the menu has closed
    QApplication::processEvents();
    EXPECT_EQ(frame.commands, (std::vector<unsigned>{ID_FILE_OPEN}));
}

// An accelerator runs at once during the key press, so no events are processed before the checks
// here, unlike after a menu choice.
TEST_F(ShellTest, AcceleratorsRunFromEveryPaneAndMakeNoCharacter) {
    ProbeWindow* view = frame.View();
    view->SetFocus();
    QTest::keyClick(view->Client(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(frame.commands, (std::vector<unsigned>{ID_FILE_OPEN}));
    EXPECT_TRUE(view->chars.empty());  // no Ctrl+O character after the accelerator
    QTest::keyClick(view->Client(), Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C arrives as control character 3, since C is the third letter.
    EXPECT_EQ(view->chars, (std::vector<unsigned>{3}));  // not an accelerator: it types

    // F6 from the view moves the focus to the tree; there the tree's own widget has the keys.
    QTest::keyClick(view->Client(), Qt::Key_F6);
    EXPECT_TRUE(frame.Tree()->HasFocus());
    auto* treeWidget = Find<QTableView>();
    // Qt's focus is on the table widget inside the tree, so the next key goes to that widget and
    // the accelerator still has to reach the frame.
    EXPECT_EQ(QApplication::focusWidget(), treeWidget);
    // The list already holds ID_FILE_OPEN and the ID_NEXT_PANE from F6.
    frame.commands.clear();
    QTest::keyClick(treeWidget, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(frame.commands, (std::vector<unsigned>{ID_FILE_OPEN}));
}

TEST_F(ShellTest, StatusBarPanesShowTheirTextsAtTheirWidths) {
    QStatusBar* bar = Find<QStatusBar>();
    ASSERT_TRUE(bar);
    QList<QLabel*> labels = bar->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 5);
    EXPECT_EQ(labels[1]->text(), QStringLiteral("none selected"));
    // The pane must fit its resource string even while it shows a shorter text such as "none
    // selected".
    const int width = frame.status.TextWidth("ID_INDICOTAR_SELINFO");
    EXPECT_EQ(width, QFontMetrics(bar->font()).horizontalAdvance(QStringLiteral("ID_INDICOTAR_SELINFO")));
    EXPECT_GE(labels[1]->width(), width);
    EXPECT_EQ(labels[2]->text(), QString());  // CAP shows only while Caps Lock is on
    ProbeWindow* view = frame.View();
    view->SetFocus();
    QTest::keyClick(view->Client(), Qt::Key_CapsLock);
    EXPECT_EQ(labels[2]->text(), QStringLiteral("CAP"));
    // The low bit of GetKeyState is the toggle state and not whether the key is held down. The
    // second press below switches it off again.
    EXPECT_EQ(Window::GetKeyState(VK_CAPITAL) & 1, 1);
    QTest::keyClick(view->Client(), Qt::Key_CapsLock);
    EXPECT_EQ(labels[2]->text(), QString());
    frame.status.SetPaneText(1, "0xC－0x10 L:0x4");
    EXPECT_EQ(labels[1]->text(), QString::fromUtf8("0xC－0x10 L:0x4"));
}

TEST_F(ShellTest, SplitterBarDragsTheColumnWidth) {
    QWidget* splitter = qt::NativeOf(&frame.splitter)->Outer();
    const int y = splitter->height() / 2;
    // The press lands 2 pixels into the bar, which starts at 200. Moving from 202 to 262 is a
    // shift of 60, so the column becomes 200 + 60 = 260 and not 262.
    QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(202, y));
    QTest::mouseMove(splitter, QPoint(262, y));
    QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(262, y));
    EXPECT_EQ(frame.splitter.GetColumnWidth(0), 260);
    EXPECT_EQ(frame.Tree()->GetWindowRect().Width(), 260);
    EXPECT_EQ(frame.View()->GetWindowRect().left, 260 + Splitter::kSplitterBar);
}

TEST_F(ShellTest, TreeItemsStartCollapsedAndPicksReachTheView) {
    ProbeTree* tree = frame.Tree();
    tree->ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);  // boxes from the top level on
    TreeItem header = tree->InsertItem(nullptr, "COFF Header", {0, 20});
    TreeItem field = tree->InsertItem(header, "DWORD NumberOfSymbols", {12, 4});
    tree->InsertItem(nullptr, "Section Table", {20, 80});
    const testing_support::ShownTree widget(qt::NativeOf(tree)->Outer(), tree);
    QAbstractItemModel* model = widget.Model();
    EXPECT_EQ(widget.Outline(), QStringList({"COFF Header", "Section Table"}));  // both closed
    const QModelIndex top = model->index(0, 0);

    // A user pick: the view hears of it once.
    widget->setCurrentIndex(model->index(1, 0));
    ASSERT_EQ(tree->picked.size(), 1u);
    EXPECT_EQ(tree->GetItemText(tree->picked[0]), "Section Table");
    // A pick by the code shows on the control (and the view hears of it from the code).
    tree->picked.clear();
    tree->SelectItem(field);
    // The selected field was hidden under a closed header, so selecting it must also open the
    // header. The two leading spaces mark the child level.
    EXPECT_EQ(widget.Outline(), QStringList({"COFF Header", "  DWORD NumberOfSymbols", "Section Table"}));
    EXPECT_EQ(widget->currentIndex(), widget.Index(tree->IdOf(field)));
    EXPECT_EQ(tree->picked, (std::vector<TreeItem>{field}));
    widget.ClickBox(top);
    EXPECT_FALSE(tree->IsExpanded(header));
    EXPECT_EQ(widget.Outline(), QStringList({"COFF Header", "Section Table"}));
    tree->DeleteAllItems();
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(ShellTest, DialogRunsModallyUntilItsButtonEndsIt) {
    Dialog about(100, &frame);
    // Queued before DoModal, because DoModal does not return until the dialog ends; the lambda
    // then runs inside the dialog's own event loop. The click at its end is what lets DoModal
    // return.
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        EXPECT_EQ(modal->windowTitle(), QString::fromUtf8("关于 Probe"));
        auto* edit = modal->findChild<QPlainTextEdit*>();
        ASSERT_TRUE(edit);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->toPlainText(), QString::fromUtf8("OBJ格式查看器"));
        auto* icon = modal->findChild<QLabel*>();
        ASSERT_TRUE(icon);
        EXPECT_FALSE(icon->pixmap().isNull());
        EXPECT_GE(icon->width(), 32);
        auto* ok = modal->findChild<QPushButton*>();
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->text(), QString::fromUtf8("确定"));
        EXPECT_TRUE(ok->isDefault());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(about.DoModal(), IDOK);
    // The owner must take input again once the modal dialog is gone.
    EXPECT_TRUE(frame.IsWindowEnabled());
}

// A static labels the edit after it, as its mnemonic leads there: assistive tools name the field
// by the label as shown and relate the two; a field after anything else has no label.
TEST_F(ShellTest, DialogFieldsAreNamedAndLabelledByTheStaticBeforeThem) {
    Dialog box(101, &frame);
    // Created without a modal loop, so the fields can be examined directly and the test destroys
    // the box itself at the end.
    ASSERT_TRUE(box.CreateIndirect());
    struct Field {
        unsigned id;
        QString label;
    };
    // The expected names are the labels as shown, without the mnemonic mark: "字节(&B)：" becomes
    // "字节(B)：". The empty label stands for a field that must have no relation at all.
    for (const Field& f : {Field{1001, QString::fromUtf8("字节(B)：")}, Field{1002, QString::fromUtf8("文字：")},
                           Field{1003, QString()}}) {
        QWidget* edit = qt::NativeOf(box.GetDlgItem(f.id))->Outer();
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(edit);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(QAccessible::Name), f.label) << f.id;
        const auto labels = field->relations(QAccessible::Label);
        if (f.label.isEmpty()) {
            EXPECT_TRUE(labels.isEmpty()) << f.id;
            continue;
        }
        ASSERT_EQ(labels.size(), 1) << f.id;
        EXPECT_EQ(labels.front().first->text(QAccessible::Name), f.label);
        // The relation is followed back from the label, which must lead to this same edit and to
        // no other.
        const auto labelled = labels.front().first->relations(QAccessible::Labelled);
        ASSERT_EQ(labelled.size(), 1);
        EXPECT_EQ(labelled.front().first->object(), edit);
    }
    box.DestroyWindow();
}

TEST_F(ShellTest, MessageBoxesAnswerWithTheButtonPressed) {
    struct Row {
        unsigned flags;
        const char* press;  // button text
        int expected;
        QMessageBox::Icon icon;
    };
    const Row rows[] = {
        {MB_OK, "确定", IDOK, QMessageBox::Warning},  // the application box adds the warning icon
        {MB_OKCANCEL | MB_ICONSTOP, "取消", IDCANCEL, QMessageBox::Critical},
    };
    for (const Row& row : rows) {
        // Capturing row by reference works because AppMessageBox blocks, so the lambda runs while
        // this pass of the loop is still going.
        QTimer::singleShot(0, [&row] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            EXPECT_EQ(box->icon(), row.icon);
            // The title is the AFX_IDS_APP_TITLE string from the table.
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Probe"));
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QString::fromUtf8(row.press)) b->click();
        });
        EXPECT_EQ(AppMessageBox("无法打开文件。", row.flags), row.expected);
    }
}

TEST_F(ShellTest, PopupMenuShowsEnabledStatesAndReturnsTheChoice) {
    MenuData popup;
    popup.items = {MenuCommand("复制(&C)", ID_EDIT_COPY), MenuSeparator(), MenuCommand("粘贴(&P)", ID_EDIT_PASTE)};
    popup.items[0].enabled = false;
    struct Row {
        int pick;  // action to trigger, -1: close without a choice
        unsigned expected;
    };
    // The separator counts as an action, so Paste is at index 2. Closing the menu without a choice
    // must give 0.
    for (const Row row : {Row{2, ID_EDIT_PASTE}, Row{-1, 0u}}) {
        // Starts as true, so the check after the call passes only if the lambda ran and saw Copy
        // disabled.
        bool copyEnabled = true;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            ASSERT_EQ(menu->actions().size(), 3);
            copyEnabled = menu->actions()[0]->isEnabled();
            if (row.pick >= 0) {
                QAction* a = menu->actions()[row.pick];
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
            } else {
                menu->close();
            }
        });
        EXPECT_EQ(Modal().TrackPopupMenu(popup, {300, 200}, TPM_RIGHTBUTTON, *frame.View()), row.expected);
        EXPECT_FALSE(copyEnabled);
    }
}

TEST_F(ShellTest, FileDialogListsEveryFileAndGivesPathAndName) {
    // Joining the parts can leave a double slash, as in "/tmp//name". cleanPath makes it one, so
    // the path can be compared as text with what the dialog returns.
    const std::string dir = QDir::cleanPath(QString::fromStdString(testing::TempDir() + "/marrowscope_dialog_test")).toStdString();
    QDir().mkpath(QString::fromStdString(dir));
    const std::string path = dir + "/a.obj";
    QFile file(QString::fromStdString(path));
    // An empty file is enough; it only has to exist so that the dialog can select it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const bool accept : {true, false}) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->nameFilters(), QStringList(QString::fromUtf8("所有文件 (*)")));
            // Qt's own texts in the dialog are Chinese too.
            bool chineseCancel = false;
            // The mnemonic mark is removed and only the start is compared, so a text such as
            // "取消(&C)" matches too.
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                chineseCancel = chineseCancel || b->text().remove(u'&').startsWith(QString::fromUtf8("取消"));
            EXPECT_TRUE(chineseCancel);
            if (accept) {
                dialog->selectFile(QString::fromStdString(path));
                // QFileDialog declares accept() as protected, so it is called through QDialog,
                // where it is public. The call is virtual and still runs the file dialog's
                // version.
                static_cast<QDialog*>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        FileDialogRequest request;
        request.initialPath = dir + "/";
        const FileDialogResult result = Modal().RunFileDialog(request);
        EXPECT_EQ(result.ok, accept);
        // After a cancel the path comes back just as it was requested, trailing slash included,
        // and the file name is empty.
        EXPECT_EQ(result.path, accept ? path : request.initialPath);
        EXPECT_EQ(result.fileName, accept ? "a.obj" : "");
    }
    QDir(QString::fromStdString(dir)).removeRecursively();
}

TEST_F(ShellTest, ScreenshotHasMenuBarAndStatusBarAndUsesThePrintPath) {
    frame.View()->printClient = 1;
    const std::string path = testing::TempDir() + "/probe_frame.png";
    ASSERT_TRUE(qt::SaveScreenshot(frame, path.c_str()));
    QImage img(QString::fromStdString(path));
    ASSERT_FALSE(img.isNull());
    // The image is in device pixels: at a ratio of 2 it would be 1600 x 1200.
    EXPECT_EQ(img.size(), QSize(800, 600) * Outer()->devicePixelRatioF());
    // The view painted through its print-client path (green), under the menu bar.
    const Rect v = frame.View()->GetWindowRect();
    // The point is mapped from the view to the frame, so the offsets of the menu bar, tree and
    // splitter bar are included.
    const QPoint inView = frame.View()->Client()->mapTo(Outer(), QPoint(100, 100));
    EXPECT_EQ(QColor(img.pixel(inView)), QColor(0, 128, 0)) << v.left;
    std::remove(path.c_str());
    // A null path must be reported as a failure.
    EXPECT_FALSE(qt::SaveScreenshot(frame, nullptr));
}

}  // namespace
