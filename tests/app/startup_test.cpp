// Start-up into the main window, and the keys the frame translates.
#include "app_fixture.h"

#include "platform/file.h"

namespace {

using platform::headless::Records;

TEST_F(AppTest, OleFailureShowsString100AndEndsWithoutWindow) {
    platform::headless::SetOleInitFails(true);
    EXPECT_FALSE(app_->InitInstance());
    platform::headless::SetOleInitFails(false);

    ASSERT_EQ(Records().messageBoxes.size(), 1u);
    const auto& box = Records().messageBoxes[0];
    EXPECT_EQ(box.text, "OLE 初始化失败。请确保 OLE 库是正确的版本。");
    EXPECT_EQ(box.caption, kTitle);
    EXPECT_EQ(box.flags & platform::MB_ICONMASK, platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(app_->GetMainFrame(), nullptr);
    EXPECT_EQ(platform::GetMainFrame(), nullptr);
}

TEST_F(AppTest, StartsIntoTheMainWindowWithNothingLoaded) {
    CMainFrame& frame = Start();
    EXPECT_TRUE(Records().messageBoxes.empty());
    EXPECT_EQ(app_->RegistryKey(), "Marrowscope1.0  OBJ文件结构查看器");
    EXPECT_EQ(platform::GetMainFrame(), &frame);
    EXPECT_EQ(app_->m_pMainWnd, &frame);

    EXPECT_TRUE(frame.IsWindow());
    EXPECT_TRUE(frame.IsWindowVisible());
    EXPECT_EQ(frame.GetTitle(), kTitle);
    EXPECT_EQ(frame.GetStyle() & ~platform::WS_VISIBLE, 0x00CA8000u);
    EXPECT_EQ(frame.GetExStyle() & platform::WS_EX_CLIENTEDGE, 0u);
    ASSERT_NE(frame.Menu(), nullptr);
    ASSERT_EQ(frame.Menu()->items.size(), 4u);
    EXPECT_EQ(frame.Menu()->items[0].text, "文件(&F)");
    EXPECT_EQ(frame.Menu()->items[1].text, "查找(&S)");
    EXPECT_EQ(frame.Menu()->items[2].text, "视图(&V)");
    EXPECT_EQ(frame.Menu()->items[3].text, "帮助(&H)");

    // Five panes: prompt, selection, CAP, NUM, SCRL.
    const platform::StatusBar& bar = frame.m_statusBar;
    ASSERT_EQ(bar.GetCount(), 5);
    const unsigned ids[] = {0, 0xE142, 0xE701, 0xE702, 0xE703};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bar.Panes()[i].id, ids[i]) << "pane " << i;
    EXPECT_EQ(bar.GetDlgCtrlID(), platform::AFX_IDW_STATUS_BAR);
    EXPECT_EQ(bar.GetPaneText(1), "none selected");
    EXPECT_EQ(bar.Panes()[1].width, bar.TextWidth("ID_INDICOTAR_SELINFO"));
    EXPECT_NE(bar.Panes()[1].width, bar.TextWidth("none selected"));
    EXPECT_EQ(bar.GetPaneText(2), "CAP");
    EXPECT_EQ(bar.GetPaneText(4), "SCRL");

    // Splitter: tree 200 px on the left, hex editor on the right, both empty, neither focused.
    EXPECT_EQ(frame.m_splitter.Rows(), 1);
    EXPECT_EQ(frame.m_splitter.Cols(), 2);
    EXPECT_EQ(frame.m_splitter.GetDlgCtrlID(), platform::AFX_IDW_PANE_FIRST);
    CLeftView* tree = frame.GetLeftView();
    CHexEditor* editor = frame.GetHexEditor();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(tree->GetDlgCtrlID(), 0xE900u);
    EXPECT_EQ(editor->GetDlgCtrlID(), 0xE901u);
    EXPECT_EQ(frame.m_splitter.GetColumnWidth(0), 200);
    EXPECT_EQ(tree->GetCount(), 0u);
    EXPECT_EQ(editor->m_nDataSize, 0);
    EXPECT_FALSE(tree->HasFocus());
    EXPECT_FALSE(editor->HasFocus());

    // Giving the frame the focus does not pass it on.
    frame.SetFocus();
    EXPECT_FALSE(tree->HasFocus());
    EXPECT_FALSE(editor->HasFocus());
}

TEST_F(AppTest, ExitClosesTheWindowAndTheFileIsReleased) {
    CMainFrame& frame = Start();
    const std::string path = dir_.Fixture("tiny.obj");
    OpenThroughDialog(frame, path);
    platform::DeliverCommand(frame, platform::ID_APP_EXIT);
    platform::headless::RunPosted();
    EXPECT_FALSE(frame.IsWindow());
    EXPECT_EQ(platform::GetMainFrame(), nullptr);
    app_->DestroyMainFrame();  // what main does once the loop has ended
    EXPECT_EQ(app_->GetMainFrame(), nullptr);
    platform::File other;
    EXPECT_TRUE(other.Open(path));
}

TEST_F(AppTest, F6AndShiftF6MoveTheFocusBetweenPanes) {
    CMainFrame& frame = Start();
    CLeftView& tree = *frame.GetLeftView();
    CHexEditor& editor = *frame.GetHexEditor();
    tree.SetFocus();
    platform::headless::KeyDown(tree, platform::VK_F6);
    EXPECT_TRUE(editor.HasFocus());
    platform::headless::KeyDown(editor, platform::VK_F6);
    EXPECT_TRUE(tree.HasFocus());
    platform::headless::KeyDown(tree, platform::VK_F6, /*shift=*/true);
    EXPECT_TRUE(editor.HasFocus());
}

// The edit keys reach the hex editor's commands when it has the focus, under the context
// menu's enabling rules, and do nothing with the focus on the tree.
TEST_F(AppTest, EditKeysGoToTheFocusedHexEditorOnly) {
    struct Case {
        const char* name;
        unsigned vk;
        bool shift, control, alt;
        bool editorFocused;
        bool selected;            // bytes 0..3 selected before the key
        const char* clipboard;    // afterwards ("before" when untouched)
        int sizeChange;           // of the data
        unsigned char firstByte;  // afterwards
    };
    const Case cases[] = {
        // tiny.obj starts 64 86 04 00.
        {"Ctrl+C", 'C', false, true, false, true, true, "64 86 04 00 ", 0, 0x64},
        {"Ctrl+Insert", platform::VK_INSERT, false, true, false, true, true, "64 86 04 00 ", 0, 0x64},
        {"Ctrl+C without selection", 'C', false, true, false, true, false, "before", 0, 0x64},
        {"Ctrl+X", 'X', false, true, false, true, true, "64 86 04 00 ", -4, 0x00},
        {"Shift+Delete", platform::VK_DELETE, true, false, false, true, true, "64 86 04 00 ", -4, 0x00},
        // Pasting "before" at offset 0 with no room to insert overwrites the first six bytes.
        {"Ctrl+V", 'V', false, true, false, true, false, "before", 0, 'b'},
        {"Shift+Insert", platform::VK_INSERT, true, false, false, true, false, "before", 0, 'b'},
        {"Ctrl+Z", 'Z', false, true, false, true, true, "before", 0, 0x64},
        {"Alt+Backspace", platform::VK_BACK, false, false, true, true, true, "before", 0, 0x64},
        {"Ctrl+C on the tree", 'C', false, true, false, false, true, "before", 0, 0x64},
        {"Ctrl+Insert on the tree", platform::VK_INSERT, false, true, false, false, true, "before", 0, 0x64},
        {"Ctrl+X on the tree", 'X', false, true, false, false, true, "before", 0, 0x64},
        {"Shift+Delete on the tree", platform::VK_DELETE, true, false, false, false, true, "before", 0, 0x64},
        {"Ctrl+V on the tree", 'V', false, true, false, false, false, "before", 0, 0x64},
        {"Shift+Insert on the tree", platform::VK_INSERT, true, false, false, false, false, "before", 0, 0x64},
    };
    CMainFrame& frame = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenThroughDialog(frame, dir_.Fixture("tiny.obj"));
        CHexEditor& editor = *frame.GetHexEditor();
        platform::Window& focus = c.editorFocused ? static_cast<platform::Window&>(editor) : *frame.GetLeftView();
        focus.SetFocus();
        const int size = editor.m_nDataSize;
        ASSERT_GT(size, 20);
        if (c.selected) editor.SetSelection(0, 4);
        PutClipboardText(frame, "before");
        platform::headless::KeyDown(focus, c.vk, c.shift, c.control, c.alt);
        EXPECT_EQ(ClipboardText(), c.clipboard);
        EXPECT_EQ(editor.m_nDataSize, size + c.sizeChange);
        EXPECT_EQ(editor.m_pBuffer[0], c.firstByte);
        EXPECT_TRUE(focus.HasFocus());
    }
}

TEST_F(AppTest, AboutShowsTheTextInTheBoxOverTheMainWindow) {
    CMainFrame& frame = Start();
    std::string fieldText;
    bool readOnly = false;
    bool mainDisabled = false;
    std::string caption;
    platform::headless::AnswerDialog([&](platform::Dialog& dlg) {
        // Created by the modal run; shown as the dialog manager shows it.
        dlg.ShowWindow(platform::SW_SHOW);
        mainDisabled = !frame.IsWindowEnabled();
        caption = dlg.GetWindowText();
        if (platform::Window* field = dlg.GetDlgItem(1001)) {
            fieldText = field->GetWindowText();
            readOnly = (field->GetStyle() & platform::ES_READONLY) != 0;
        }
        return platform::IDOK;
    });
    platform::DeliverCommand(frame, platform::ID_APP_ABOUT);
    ASSERT_EQ(Records().dialogs.size(), 1u);
    EXPECT_EQ(Records().dialogs[0], 100u);
    EXPECT_EQ(caption, "关于 Marrowscope");
    EXPECT_EQ(fieldText, "OBJ格式查看器");
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(frame.IsWindowEnabled());
    EXPECT_EQ(frame.GetTitle(), kTitle);
}

// The frame's window cannot be made (its status bar lacks a pane's string): start-up shows no
// message, goes on as the loading result is not looked at, and the program ends at once.
TEST_F(AppTest, FrameThatCannotBeCreatedEndsWithoutMessage) {
    platform::ResourceTable broken = res::Table();
    broken.strings.erase(0xE142);
    platform::SetResources(&broken);
    EXPECT_EQ(platform::RunApplication(), 0);
    res::Install();
    EXPECT_TRUE(Records().messageBoxes.empty());
    ASSERT_NE(app_->GetMainFrame(), nullptr);
    EXPECT_FALSE(app_->GetMainFrame()->IsWindow());
}

}  // namespace
