/*
 * Exercises the control layer on the headless backend: frame, splitter, tree view, status bar,
 * accelerators, menus, dialogs and application. The fixture fills a resource table in memory,
 * points the platform at it and loads a frame holding a tree view beside a plain pane, with a
 * status bar below. Handlers write to a shared log through a global pointer, so tests can compare
 * which object saw a key or command and in what order. Posted work runs only when a test calls
 * RunPosted, which lets the tests tell posting from sending.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/controls.h"
#include "platform/headless.h"
#include "platform/menu.h"
#include "platform/native.h"
#include "platform/resources.h"

namespace platform {
namespace {

constexpr unsigned kSelInfo = 0xE142;
// Points at the running fixture's log from SetUp to TearDown and is null otherwise, so a handler
// that runs outside that span records nothing.
std::vector<std::string>* g_log = nullptr;

void Note(const std::string& s) {
    if (g_log) g_log->push_back(s);
}

class Pane : public Window {
public:
    bool copyEnabled = true;
    void OnKeyDown(unsigned vk, unsigned, unsigned) override { Note("pane key " + std::to_string(vk)); }
};

// Tree view that logs its initial update and keys, and keeps selection changes in their own list
// so that they don't disturb log comparisons.
class View : public TreeView {
public:
    std::vector<TreeItem> selections;
    void OnInitialUpdate() override { Note("initial update"); }
    void OnTreeSelChanged(TreeItem item, long* result) override {
        selections.push_back(item);
        *result = 0;
    }
    void OnKeyDown(unsigned vk, unsigned, unsigned) override { Note("view key " + std::to_string(vk)); }
};

class Frame : public FrameWindow {
public:
    Splitter splitter;
    StatusBar status;
    bool copyEnabled = true;

    bool OnCreateClient(CreateStruct&) override {
        // The 1 by 2 grid must exist before views go into its cells. A failure at any step returns
        // false.
        if (!splitter.CreateStatic(this, 1, 2)) return false;
        return splitter.CreateView(0, 0, [] { return std::make_unique<View>(); }, Size{200, 100}) &&
               splitter.CreateView(0, 1, [] { return std::make_unique<Pane>(); }, Size{100, 100});
    }
    int OnCreate(CreateStruct& cs) override {
        // Returns -1 when the base class, the bar or its indicators fail, which makes SetUp's
        // LoadFrame assertion fail instead of leaving a half-built frame.
        if (FrameWindow::OnCreate(cs) == -1) return -1;
        if (!status.CreateBar(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR)) return -1;
        const unsigned ids[] = {ID_SEPARATOR, kSelInfo, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
        // The count must match the array above; the pane indexes used in the tests (0 prompt, 1
        // selection, 2 to 4 locks) follow its order.
        return status.SetIndicators(ids, 5) ? 0 : -1;
    }
    bool OnCommand(unsigned id) override {
        // Logged before the decision, so a refused command still leaves a "frame" entry ahead of
        // the application's.
        Note("frame " + std::to_string(id));
        return id == ID_FILE_OPEN || id == ID_EDIT_COPY;
    }
    bool OnUpdateCommand(unsigned id, bool* enabled) override {
        // False leaves the enabled flag untouched for ids the frame has no opinion on.
        if (id != ID_EDIT_COPY) return false;
        *enabled = copyEnabled;
        return true;
    }
    // The unchecked casts here and in pane() hold only while OnCreateClient puts a View in column
    // 0 and a Pane in column 1.
    View& view() { return *static_cast<View*>(splitter.GetPane(0, 0)); }
    Pane& pane() { return *static_cast<Pane*>(splitter.GetPane(0, 1)); }
};

class App : public Application {
public:
    bool OnCommand(unsigned id) override {
        Note("app " + std::to_string(id));
        // Claims the about command itself and hands the others, such as exit, to the base class.
        return id == ID_APP_ABOUT || Application::OnCommand(id);
    }
};

class ControlsTest : public ::testing::Test {
protected:
    // The order matters: the log pointer and resource table have to be in place before LoadFrame,
    // which takes the title, accelerators and indicator texts from them and triggers the logged
    // initial update.
    void SetUp() override {
        headless::Install();
        g_log = &log_;
        auto& s = table_.strings;
        // The title stops at the newline, so the frame is called "Marrowscope1.0" and "ignored"
        // must not appear.
        s[128] = "Marrowscope1.0\nignored";
        s[AFX_IDS_APP_TITLE] = "Marrowscope";
        s[AFX_IDS_IDLEMESSAGE] = "就绪";
        s[kSelInfo] = "ID_INDICOTAR_SELINFO";
        s[ID_INDICATOR_CAPS] = "CAP";
        s[ID_INDICATOR_NUM] = "NUM";
        s[ID_INDICATOR_SCRL] = "SCRL";
        s[ID_APP_ABOUT] = "显示程序信息、版本号和版权\n关于";
        // Ctrl+C, Alt+Backspace, Shift+Delete, F6 and Shift+F6, under the same id 128 that
        // LoadFrame is given.
        table_.accelerators[128] = {
            {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
            {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
            {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
            {FVIRTKEY, VK_F6, ID_NEXT_PANE},
            {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
        };
        MenuData popup;
        popup.items.push_back(platform::MenuPopup(
            "RClickHexEdit", {platform::MenuCommand("复制", ID_EDIT_COPY), platform::MenuSeparator(),
                              platform::MenuCommand("粘贴", ID_EDIT_PASTE)}));
        // The popup is the whole entry for 130, and the menu test reaches it as submenu 0.
        table_.menus[130] = popup;
        DialogData about;
        about.caption = "关于 Marrowscope";
        about.cx = 200;
        about.cy = 80;
        about.controls = {DialogControlData{"STATIC", -1, "", 0, 10, 10, 20, 20, 128},
                          DialogControlData{"EDIT", 1000, "OBJ格式查看器", ES_READONLY, 40, 10, 100, 30},
                          DialogControlData{"BUTTON", IDOK, "确定", WS_TABSTOP, 140, 60, 50, 14}};
        table_.dialogs[100] = about;
        SetResources(&table_);
        app_.m_pMainWnd = &frame_;
        ASSERT_TRUE(frame_.LoadFrame(128, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    }
    void TearDown() override {
        // The window goes while the table and log are still set. The table is a fixture member, so
        // the platform's pointer to it is cleared before the fixture is destroyed.
        frame_.DestroyWindow();
        SetResources(nullptr);
        g_log = nullptr;
    }

    std::vector<std::string> log_;
    ResourceTable table_;
    App app_;
    Frame frame_;
};

TEST_F(ControlsTest, FrameLoadsTitleLaysOutAndShowsTheIdlePrompt) {
    EXPECT_EQ(frame_.GetTitle(), "Marrowscope1.0");
    EXPECT_EQ(log_, (std::vector<std::string>{"initial update"}));
    EXPECT_EQ(frame_.GetMessageBar(), &frame_.status);
    EXPECT_EQ(GetMainFrame(), &frame_);

    const Rect client = frame_.GetClientRect();  // 800 x 600 by default
    const int barHeight = frame_.status.BarHeight();
    // The bar takes the full width at the bottom of the client area, and the panes share the
    // height above it.
    EXPECT_EQ(frame_.status.GetWindowRect(), (Rect{0, client.bottom - barHeight, client.right, client.bottom}));
    EXPECT_EQ(frame_.view().GetWindowRect(), (Rect{0, 0, 200, client.bottom - barHeight}));
    EXPECT_EQ(frame_.pane().GetWindowRect().left, 200 + Splitter::kSplitterBar);
    // The last column gets what is left over, not the 100 it was created with: 800 - 200 less the
    // splitter bar.
    EXPECT_EQ(frame_.pane().GetClientRect().Width(), client.right - 200 - Splitter::kSplitterBar);
    EXPECT_EQ(frame_.splitter.GetColumnWidth(1), frame_.pane().GetClientRect().Width());
    frame_.splitter.SetColumnWidth(0, 300);
    // Widening the first column from 200 to 300 takes 100 from the last one.
    EXPECT_EQ(frame_.pane().GetClientRect().Width(), client.right - 300 - Splitter::kSplitterBar);

    // The idle prompt is posted during creation, so pane 0 stays blank until the posted work runs.
    EXPECT_EQ(frame_.status.GetPaneText(0), "");
    headless::RunPosted();
    EXPECT_EQ(frame_.status.GetPaneText(0), "就绪");
    frame_.ShowMenuPrompt(ID_APP_ABOUT);
    // Only the part before the newline is a prompt; the short text after it is dropped.
    EXPECT_EQ(frame_.status.GetPaneText(0), "显示程序信息、版本号和版权");
    frame_.ShowMenuPrompt(ID_FILE_OPEN);  // no prompt string: blank
    EXPECT_EQ(frame_.status.GetPaneText(0), "");
    frame_.ShowIdlePrompt();
    EXPECT_EQ(frame_.status.GetPaneText(0), "就绪");
}

// Creating an existing window again fails and leaves what it has in place.
TEST_F(ControlsTest, CreatingAgainKeepsWhatIsThere) {
    // An empty accelerator table: if the refused LoadFrame swapped it in, the F6 translation below
    // would fail.
    table_.accelerators[129] = {};
    EXPECT_FALSE(frame_.LoadFrame(129, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    EXPECT_EQ(frame_.ResourceId(), 128u);
    EXPECT_TRUE(frame_.TranslateAccelerator(VK_F6, false, false, false));

    Window* view = frame_.splitter.GetPane(0, 0);
    Window* pane = frame_.splitter.GetPane(0, 1);
    // Asks for a different size, 2 by 2, so a partial rebuild would show in the row count or the
    // pane pointers.
    EXPECT_FALSE(frame_.splitter.CreateStatic(&frame_, 2, 2));
    EXPECT_EQ(frame_.splitter.Rows(), 1);
    EXPECT_EQ(frame_.splitter.Cols(), 2);
    EXPECT_EQ(frame_.splitter.GetPane(0, 0), view);
    EXPECT_EQ(frame_.splitter.GetPane(0, 1), pane);
    EXPECT_TRUE(view->IsWindow());
    EXPECT_TRUE(pane->IsWindow());
}

TEST_F(ControlsTest, StatusPanesTakeTheirTextsWidthsAndLockStates) {
    struct Row {
        unsigned id;
        unsigned style;
        int width;
        const char* text;
    };
    // Widths are 7 per code page 936 byte: the 20 characters of the selection text give 140, "CAP"
    // gives 21. The separator has no text and stretches instead.
    const Row rows[] = {
        {ID_SEPARATOR, SBPS_NOBORDERS | SBPS_STRETCH, 0, ""},
        {kSelInfo, SBPS_NORMAL, 20 * 7, "ID_INDICOTAR_SELINFO"},
        {ID_INDICATOR_CAPS, SBPS_DISABLED, 3 * 7, "CAP"},  // locks off: text not shown
        {ID_INDICATOR_NUM, SBPS_DISABLED, 3 * 7, "NUM"},
        {ID_INDICATOR_SCRL, SBPS_DISABLED, 4 * 7, "SCRL"},
    };
    ASSERT_EQ(frame_.status.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        unsigned id = 1, style = 1;
        // No row expects -1, so a GetPaneInfo that wrote nothing would be noticed.
        int width = -1;
        frame_.status.GetPaneInfo(i, id, style, width);
        EXPECT_EQ(id, rows[i].id);
        EXPECT_EQ(style, rows[i].style) << i;
        EXPECT_EQ(width, rows[i].width) << i;
        EXPECT_EQ(frame_.status.GetPaneText(i), rows[i].text);
    }
    EXPECT_EQ(frame_.status.TextWidth("就绪"), 28);  // two code page 936 bytes a character
    // The full-width dash counts as 2 bytes and the other 12 characters as 1 each: 14 * 7 = 98.
    EXPECT_EQ(frame_.status.TextWidth("0x0－0x0 L:0x0"), 14 * 7);

    EXPECT_TRUE(frame_.status.SetPaneText(1, "none selected"));
    // Five panes have indexes 0 to 4, so 5 is one past the end.
    EXPECT_FALSE(frame_.status.SetPaneText(5, "x"));
    frame_.status.SetPaneInfo(1, kSelInfo, SBPS_NORMAL, 99);
    EXPECT_EQ(frame_.status.Panes()[1].width, 99);
    EXPECT_EQ(frame_.status.GetPaneText(1), "none selected");  // texts stay until replaced

    // Setting the toggle is followed by a key message, after which the Caps pane loses its
    // disabled style while the Num pane, whose toggle is still off, keeps it.
    headless::SetKeyToggled(VK_CAPITAL, true);
    headless::KeyDown(frame_.pane(), VK_CAPITAL);
    EXPECT_EQ(frame_.status.Panes()[2].style & SBPS_DISABLED, 0u);
    EXPECT_NE(frame_.status.Panes()[3].style & SBPS_DISABLED, 0u);

    const unsigned missing[] = {ID_SEPARATOR, 0xEEEE};
    EXPECT_FALSE(frame_.status.SetIndicators(missing, 2));  // an indicator without its string
}

TEST_F(ControlsTest, AcceleratorsComeFirstAndFollowEnabling) {
    struct Row {
        const char* name;
        bool focusOnView;
        unsigned vk;
        bool shift, control, alt;
        bool copyEnabled;
        std::vector<std::string> log;
        // What DeliverKeyDown should return: true when an accelerator took the key, even if its
        // command was disabled or nobody handled it.
        bool translated;
    };
    const std::string copy = std::to_string(ID_EDIT_COPY);
    const std::string undo = std::to_string(ID_EDIT_UNDO);
    const Row rows[] = {
        {"Ctrl+C enabled reaches the frame", false, 'C', false, true, false, true, {"frame " + copy, }, true},
        {"Ctrl+C disabled is eaten", false, 'C', false, true, false, false, {}, true},
        {"Alt+Backspace goes frame then app", false, VK_BACK, false, false, true, true, {"frame " + undo, "app " + undo}, true},
        {"Ctrl+Shift+C is no accelerator", false, 'C', true, true, false, true, {"pane key 67"}, false},
        {"plain C goes to the focus", false, 'C', false, false, false, true, {"pane key 67"}, false},
        {"the view's keys too", true, 'C', false, false, false, true, {"view key 67"}, false},
    };
    for (const Row& row : rows) {
        frame_.copyEnabled = row.copyEnabled;
        Window& focus = row.focusOnView ? static_cast<Window&>(frame_.view()) : frame_.pane();
        focus.SetFocus();
        // Cleared after the focus change so that only the key's own effects are compared.
        log_.clear();
        headless::SetKeyState(VK_SHIFT, row.shift);
        headless::SetKeyState(VK_CONTROL, row.control);
        headless::SetKeyState(VK_MENU, row.alt);
        // The modifiers must match exactly. Ctrl+Shift+C misses the Ctrl+C entry and arrives as a
        // plain key, 67 being 'C'. Alt+Backspace becomes undo, which the frame refuses and the
        // application then sees.
        EXPECT_EQ(DeliverKeyDown(focus, row.vk, 1, 0), row.translated) << row.name;
        EXPECT_EQ(log_, row.log) << row.name;
    }
}

TEST_F(ControlsTest, CommandsRouteActiveViewFrameApplication) {
    EXPECT_EQ(frame_.GetActiveView(), nullptr);
    frame_.view().SetFocus();  // a view that takes the focus becomes the active view
    EXPECT_EQ(frame_.GetActiveView(), &frame_.view());

    DeliverCommand(frame_, ID_APP_ABOUT);
    // Only the last entry is checked because the frame logs the command, without claiming it,
    // before the application does.
    EXPECT_EQ(log_.back(), "app " + std::to_string(ID_APP_ABOUT));
    log_.clear();
    DeliverCommand(frame_, ID_FILE_OPEN);
    // The frame claims this one, so the application never logs it.
    EXPECT_EQ(log_, (std::vector<std::string>{"frame " + std::to_string(ID_FILE_OPEN)}));

    // F6 / Shift+F6 walk the panes through the active view, whichever pane has the focus.
    headless::KeyDown(frame_.view(), VK_F6);
    EXPECT_TRUE(frame_.pane().HasFocus());
    headless::KeyDown(frame_.pane(), VK_F6);
    // With two columns the walk wraps: forward from the last pane returns to the first, and
    // backward from the first goes to the last.
    EXPECT_TRUE(frame_.view().HasFocus());
    headless::KeyDown(frame_.view(), VK_F6, true);
    EXPECT_TRUE(frame_.pane().HasFocus());
}

// Only a view taking the focus becomes an active view, of the nearest frame only; a window
// going leaves no frame above it holding it, as a status bar going leaves no message bar.
TEST_F(ControlsTest, ActiveViewAndMessageBarFollowTheirWindows) {
    frame_.pane().SetFocus();
    EXPECT_EQ(frame_.GetActiveView(), nullptr);  // not a view
    frame_.view().SetFocus();
    EXPECT_EQ(frame_.GetActiveView(), &frame_.view());
    frame_.pane().SetFocus();
    EXPECT_EQ(frame_.GetActiveView(), &frame_.view());  // kept until another view takes the focus
    // Sent to a frame, a command goes through its active view.
    EXPECT_TRUE(frame_.SendCommand(ID_NEXT_PANE));
    EXPECT_TRUE(frame_.view().HasFocus());

    // A frame inside the main frame, with a view of its own, to show that focus reports to the
    // nearest frame and no further.
    FrameWindow inner;
    View nested;
    ASSERT_TRUE(inner.Create(nullptr, "", WS_CHILD | WS_VISIBLE, Rect{0, 0, 100, 100}, &frame_, 8));
    ASSERT_TRUE(nested.Create(nullptr, "", WS_CHILD | WS_VISIBLE, Rect{0, 0, 50, 50}, &inner, 9));
    nested.SetFocus();
    EXPECT_EQ(inner.GetActiveView(), &nested);
    EXPECT_EQ(frame_.GetActiveView(), &frame_.view());
    // Now both frames name the nested view as active, so destroying it has to clear the two
    // pointers.
    frame_.SetActiveView(&nested);
    nested.DestroyWindow();
    EXPECT_EQ(inner.GetActiveView(), nullptr);
    EXPECT_EQ(frame_.GetActiveView(), nullptr);

    frame_.status.DestroyWindow();
    EXPECT_EQ(frame_.GetMessageBar(), nullptr);
    frame_.ShowIdlePrompt();  // no bar to show it in: nothing happens
}

// F6 walks the panes only for a view whose parent lays out panes.
TEST_F(ControlsTest, NextPaneOnlyInsideASplitter) {
    // Its parent is the frame itself, not a splitter, so there are no panes to walk.
    View loose;
    ASSERT_TRUE(loose.Create(nullptr, "", WS_CHILD | WS_VISIBLE, Rect{0, 0, 50, 50}, &frame_, 8));
    for (unsigned id : {ID_NEXT_PANE, ID_PREV_PANE}) {
        // Starts true so that the loose view has to turn it off. The splitter's view then receives
        // the same variable as false and has to turn it on.
        bool enabled = true;
        EXPECT_TRUE(loose.OnUpdateCommand(id, &enabled));
        EXPECT_FALSE(enabled);
        // A disabled pane command is also refused when it is sent directly.
        EXPECT_FALSE(loose.OnCommand(id));
        EXPECT_TRUE(frame_.view().OnUpdateCommand(id, &enabled));
        EXPECT_TRUE(enabled);
    }
    frame_.view().SetFocus();
    EXPECT_TRUE(frame_.view().OnCommand(ID_PREV_PANE));
    EXPECT_TRUE(frame_.pane().HasFocus());
}

TEST_F(ControlsTest, TreeItemsKeepTheirParametersAndNotifySelection) {
    View& tree = frame_.view();
    // Two top-level items, the first with two children, so that root, sibling, child and parent
    // links can each be followed once.
    TreeItem header = tree.InsertItem(nullptr, "COFF Header", ByteRange{0, 20});
    TreeItem machine = tree.InsertItem(header, "WORD Machine", ByteRange{0, 2});
    TreeItem sections = tree.InsertItem(header, "WORD NumberOfSections", ByteRange{2, 2});
    TreeItem table = tree.InsertItem(nullptr, "Section Table", ByteRange{20, 80});
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.GetRootItem(), header);
    EXPECT_EQ(tree.GetNextSiblingItem(header), table);
    EXPECT_EQ(tree.GetChildItem(header), machine);
    EXPECT_EQ(tree.GetNextSiblingItem(machine), sections);
    EXPECT_EQ(tree.GetParentItem(sections), header);
    EXPECT_EQ(tree.GetItemText(sections), "WORD NumberOfSections");
    ByteRange r;
    ASSERT_TRUE(tree.GetItemParam(table, r));
    EXPECT_EQ(r, (ByteRange{20, 80}));

    EXPECT_FALSE(tree.IsExpanded(header));
    EXPECT_TRUE(tree.SelectItem(sections));
    EXPECT_TRUE(tree.IsExpanded(header));  // selecting shows the item
    EXPECT_TRUE(tree.SelectItem(sections));  // unchanged: no second notification
    // Reports a selection as coming from the native control. It notifies like SelectItem, so the
    // list holds sections, then table, with no entry for the repeated selection.
    tree.NativeSelected(table);
    EXPECT_EQ(tree.selections, (std::vector<TreeItem>{sections, table}));
    EXPECT_EQ(tree.GetSelectedItem(), table);

    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    // Filled with 7 and 7 to show that a failed lookup leaves the caller's range alone.
    ByteRange untouched{7, 7};
    EXPECT_FALSE(tree.GetItemParam(table, untouched));  // no longer an item
    EXPECT_EQ(untouched, (ByteRange{7, 7}));
    // A deleted item is refused as a parent too; the text is not inserted at top level instead.
    EXPECT_EQ(tree.InsertItem(table, "orphan", ByteRange{}), nullptr);
}

TEST_F(ControlsTest, PopupMenuChoiceIsPostedToTheOwner) {
    struct Owner : Window {
        std::vector<unsigned> commands;
        // Records and claims every command; the comma expression returns true after the push.
        bool OnCommand(unsigned id) override { return commands.push_back(id), true; }
    } owner;
    ASSERT_TRUE(owner.Create(nullptr, "", WS_CHILD | WS_VISIBLE, Rect{0, 0, 50, 50}, &frame_, 7));
    Menu menu;
    ASSERT_TRUE(menu.LoadMenu(130));
    EXPECT_FALSE(Menu().LoadMenu(999));
    Menu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    // Asking again returns the same object, so the item states changed through it below are not
    // lost.
    EXPECT_EQ(menu.GetSubMenu(0), popup);
    // The return value is the state before the call: enabled the first time, greyed the second,
    // and -1 for a command that is not in this popup.
    EXPECT_EQ(popup->EnableMenuItem(ID_EDIT_COPY, MF_BYCOMMAND | MF_GRAYED), static_cast<int>(MF_ENABLED));
    EXPECT_EQ(popup->EnableMenuItem(ID_EDIT_COPY, MF_BYCOMMAND | MF_GRAYED), static_cast<int>(MF_GRAYED));
    EXPECT_EQ(popup->EnableMenuItem(ID_EDIT_UNDO, MF_BYCOMMAND | MF_GRAYED), -1);

    headless::AnswerPopupMenu(ID_EDIT_COPY);  // greyed: cannot be chosen
    // The answers are used up in order, one for each TrackPopupMenu call below. The greyed copy
    // item yields no command although the call still returns true, so only paste arrives.
    headless::AnswerPopupMenu(ID_EDIT_PASTE);
    EXPECT_TRUE(popup->TrackPopupMenu(TPM_RIGHTBUTTON, 105, 55, owner));
    EXPECT_TRUE(popup->TrackPopupMenu(TPM_RIGHTBUTTON, 105, 55, owner));
    EXPECT_TRUE(owner.commands.empty());  // posted, not sent
    headless::RunPosted();
    EXPECT_EQ(owner.commands, (std::vector<unsigned>{ID_EDIT_PASTE}));
    const auto& shown = headless::Records().popups.at(0);
    EXPECT_EQ(shown.screen, (Point{105, 55}));
    EXPECT_EQ(shown.flags, TPM_RIGHTBUTTON);
    // Index 1 is the separator, so 0 and 2 are copy and paste. The record shows the grey state set
    // before the popup appeared.
    EXPECT_FALSE(shown.menu.items[0].enabled);
    EXPECT_TRUE(shown.menu.items[2].enabled);
}

TEST_F(ControlsTest, DialogRunsModallyOverTheMainWindow) {
    Dialog about(100);
    // Without a scripted answer the headless backend ends the dialog with IDOK, and no window is
    // left afterwards.
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_EQ(headless::Records().dialogs, (std::vector<unsigned>{100}));
    EXPECT_FALSE(about.IsWindow());

    bool ownerDisabled = false;
    std::vector<WindowKind> kinds;
    // The callback runs while the dialog is open, the only time its children exist and the main
    // window is disabled.
    headless::AnswerDialog([&](Dialog& d) {
        ownerDisabled = !frame_.IsWindowEnabled();
        EXPECT_EQ(d.GetWindowText(), "关于 Marrowscope");
        for (Window* c : d.Children()) kinds.push_back(c->Kind());
        EXPECT_EQ(d.GetDlgItem(1000)->GetWindowText(), "OBJ格式查看器");
        // The button's parent is the dialog, so the cancel command ends it there. The IDOK
        // returned next comes too late to change the result.
        d.GetDlgItem(IDOK)->GetParent()->SendCommand(IDCANCEL);
        return IDOK;
    });
    EXPECT_EQ(about.DoModal(), IDCANCEL);  // the code given to EndDialog wins
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(frame_.IsWindowEnabled());
    // The children follow the order of the controls in the template.
    EXPECT_EQ(kinds, (std::vector<WindowKind>{WindowKind::Static, WindowKind::Edit, WindowKind::Button}));
    // No dialog resource has this id, so DoModal reports -1 without running.
    EXPECT_EQ(Dialog(555).DoModal(), -1);
}

TEST_F(ControlsTest, ApplicationExitAndOle) {
    EXPECT_TRUE(app_.OleInit());
    headless::SetOleInitFails(true);
    EXPECT_FALSE(app_.OleInit());
    // This is the application title string, not the frame's "Marrowscope1.0".
    EXPECT_EQ(app_.AppName(), "Marrowscope");
    // The frame and this App both pass the exit command on, and the base application closes the
    // main window. TearDown then calls DestroyWindow on a frame that is already gone.
    DeliverCommand(frame_, ID_APP_EXIT);
    EXPECT_FALSE(frame_.IsWindow());
    EXPECT_EQ(GetMainFrame(), nullptr);
    EXPECT_EQ(app_.m_pMainWnd, nullptr);
}

}  // namespace
}  // namespace platform
