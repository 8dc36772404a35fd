// The 查找 and 视图 menus in the real window on Qt offscreen: Go to, Find, F3 and Shift+F3,
// Locate, and the caret followed in the tree without a pick. The boxes are real dialogs whose
// fields a script fills before it presses a button, as a user would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../temp_dir.h"
#include "app/main_frame.h"
#include "app/zivavadade_app.h"
#include "hexedit/hex_editor.h"
#include "platform/modal.h"
#include "platform/qt/qt_native.h"
#include "res/resources.h"
#include "tree/left_view.h"

namespace {

using platform::IDCANCEL;
using platform::IDOK;

// Runs each dialog for real and answers it from a script: fields to fill, then a button; an
// answer the dialog refuses (it stays open) is followed by the next. Boxes and beeps recorded.
class DialogScript : public platform::ModalSeam {
public:
    struct Answer {
        std::map<unsigned, std::string> fields;
        int button = IDOK;
    };
    int MessageBox(const platform::MessageBoxRequest& request) override {
        boxes.push_back(request.text);
        return IDOK;
    }
    platform::FileDialogResult RunFileDialog(const platform::FileDialogRequest&) override { return {}; }
    unsigned TrackPopupMenu(const platform::MenuData&, platform::Point, unsigned, platform::Window&) override {
        return 0;
    }
    int RunModalDialog(platform::Dialog& dialog) override {
        if (!dialog.CreateIndirect()) return -1;
        shown.push_back(dialog.TemplateId());
        opened.clear();
        for (unsigned id : look)
            if (const platform::Window* field = dialog.GetDlgItem(id)) opened[id] = field->GetWindowText();
        while (!dialog.IsEnded() && !answers.empty()) {
            const Answer a = answers.front();
            answers.erase(answers.begin());
            for (const auto& [id, text] : a.fields) {
                platform::Window* field = dialog.GetDlgItem(id);
                if (!field) return -1;
                prefilled.push_back(field->GetWindowText());
                // Typed into the widget, so the text travels the way a user's does.
                auto* edit = platform::qt::NativeOf(field)->Outer();
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit, Qt::Key_Delete);
                const QString typed = QString::fromStdString(text);
                bool ascii = true;
                for (QChar c : typed) ascii = ascii && c.unicode() < 0x80;
                if (ascii) {
                    QTest::keyClicks(edit, typed);
                } else {  // Chinese comes through the input method
                    QInputMethodEvent commit;
                    commit.setCommitString(typed);
                    QApplication::sendEvent(edit, &commit);
                }
            }
            dialog.SendCommand(static_cast<unsigned>(a.button));
        }
        if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
        return dialog.Result();
    }
    void Beep(unsigned) override { ++beeps; }

    std::vector<Answer> answers;
    std::vector<std::string> boxes;
    std::vector<std::string> prefilled;  // what each field held before the script typed
    std::vector<unsigned> look;          // fields whose texts are kept as the box opens...
    std::map<unsigned, std::string> opened;  // ...here
    std::vector<unsigned> shown;
    int beeps = 0;
};

class NavigationGui : public ::testing::Test {
protected:
    void SetUp() override {
        res::Install();
        previous_ = platform::SetModalSeam(&script);
        app_ = std::make_unique<CZIVavadadeApp>();
        ASSERT_TRUE(app_->InitInstance());
        frame = app_->GetMainFrame();
        top_ = platform::qt::NativeOf(frame)->Outer();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top_));
        ASSERT_TRUE(frame->OpenPath(dir_.Fixture("sample.obj"), "sample.obj"));
        QApplication::processEvents();
        editor = frame->GetHexEditor();
        ASSERT_EQ(editor->m_nDataSize, 1118);
        editorWidget = platform::qt::NativeOf(editor)->Container();
        tree = frame->GetLeftView();
    }
    void TearDown() override {
        app_->DestroyMainFrame();
        app_.reset();
        platform::SetModalSeam(previous_);
        QApplication::processEvents();
    }

    QAction* MenuAction(const char* menu, const char* item) const {
        for (QAction* m : top_->findChild<QMenuBar*>()->actions())
            if (m->text() == QString::fromUtf8(menu) && m->menu())
                for (QAction* a : m->menu()->actions())
                    if (a->text() == QString::fromUtf8(item)) return a;
        return nullptr;
    }
    // The key as the user presses it with the hex pane focused.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : editorWidget, key, modifiers);
        QApplication::processEvents();
    }
    void FocusEditor() {
        QTest::mouseClick(editorWidget, Qt::LeftButton, Qt::NoModifier, QPoint(editor->m_nHexX + 1, 1));
        QApplication::processEvents();
        ASSERT_TRUE(editor->HasFocus());
    }
    std::string Pane(int i) const { return frame->m_statusBar.GetPaneText(i); }
    bool Enabled(unsigned id) const {
        bool enabled = true;
        frame->OnCmdUpdate(id, &enabled);
        return enabled;
    }
    bool InView(int offset) const {
        return offset >= editor->m_nTopOffset && offset < editor->m_nTopOffset + editor->m_nRowsVisible * 16;
    }

    DialogScript script;
    CMainFrame* frame = nullptr;
    CHexEditor* editor = nullptr;
    QWidget* editorWidget = nullptr;
    CLeftView* tree = nullptr;

    testing_support::TempDir dir_;

private:
    platform::ModalSeam* previous_ = nullptr;
    std::unique_ptr<CZIVavadadeApp> app_;
    QWidget* top_ = nullptr;
};

TEST_F(NavigationGui, GoToTakesHexOrDecimalAndRefusesBadInputWithAMessage) {
    FocusEditor();
    script.answers = {{{{res::IDC_GOTO_OFFSET, "0x3F0"}}}};
    Press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(script.shown, std::vector<unsigned>{res::IDD_GOTO});
    EXPECT_EQ(editor->m_nCaretOffset, 0x3F0);
    EXPECT_TRUE(InView(0x3F0));
    EXPECT_TRUE(script.boxes.empty());

    // Bad input: a message, the box stays open for the next try; the last text is offered again.
    script.answers = {
        {{{res::IDC_GOTO_OFFSET, "12zz"}}}, {{{res::IDC_GOTO_OFFSET, "99999"}}}, {{{res::IDC_GOTO_OFFSET, "  100 "}}}};
    Press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(script.boxes.size(), 2u);
    EXPECT_EQ(script.boxes[0], "“12zz”不是有效的偏移。请输入十进制数，或以 0x 开头的十六进制数。");
    EXPECT_EQ(script.boxes[1], "偏移 0x1869F 超出了数据范围（0 到 0x45E）。");
    ASSERT_GE(script.prefilled.size(), 2u);
    EXPECT_EQ(script.prefilled[1], "0x3F0");
    EXPECT_EQ(editor->m_nCaretOffset, 100);
    EXPECT_TRUE(InView(100));

    // Cancel changes nothing.
    script.answers = {{{{res::IDC_GOTO_OFFSET, "5"}}, IDCANCEL}};
    Press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(editor->m_nCaretOffset, 100);
}

TEST_F(NavigationGui, FindSelectsTheBytesAndF3AndShiftF3StepThroughTheMatchesWrappingOnce) {
    FocusEditor();
    // ".text" is at 0x14 (the section header) and 0x24C (the symbol's short name).
    script.answers = {{{{res::IDC_FIND_HEX, "2E 74 65 78 74"}}}};
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(editor->m_nSelStart, 0x14);
    EXPECT_EQ(editor->m_nSelEnd, 0x19);
    EXPECT_EQ(editor->m_nCaretOffset, 0x14);
    EXPECT_EQ(Pane(1), "0x14－0x19 L:0x5");
    EXPECT_EQ(Pane(0), "找到 2E 74 65 78 74，偏移 0x14");

    struct Step {
        Qt::KeyboardModifiers modifiers;  // F3 alone, or Shift+F3
        int found;
        const char* pane0;
    };
    const Step steps[] = {
        {Qt::NoModifier, 0x24C, "找到 2E 74 65 78 74，偏移 0x24C"},
        {Qt::NoModifier, 0x14, "找到 2E 74 65 78 74，偏移 0x14（已从开头继续查找）"},
        {Qt::ShiftModifier, 0x24C, "找到 2E 74 65 78 74，偏移 0x24C（已从末尾继续查找）"},
        {Qt::ShiftModifier, 0x14, "找到 2E 74 65 78 74，偏移 0x14"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pane0);
        Press(Qt::Key_F3, s.modifiers);
        EXPECT_EQ(editor->m_nSelStart, s.found);
        EXPECT_EQ(editor->m_nSelEnd, s.found + 5);
        EXPECT_TRUE(InView(s.found));
        EXPECT_EQ(Pane(0), s.pane0);
    }
    EXPECT_EQ(script.beeps, 0);
}

TEST_F(NavigationGui, FindTextInCodePage936AndAMissSaysSoAndBeeps) {
    FocusEditor();
    // F3 before anything was looked for asks what to find.
    script.answers = {{{{res::IDC_FIND_TEXT, "hello"}}}};
    Press(Qt::Key_F3);
    EXPECT_EQ(script.shown, std::vector<unsigned>{res::IDD_FIND});
    EXPECT_EQ(editor->m_nSelStart, 0x207);
    EXPECT_EQ(editor->m_nCaretArea, 1);  // shown in the character column
    EXPECT_EQ(Pane(0), "找到 “hello”，偏移 0x207");

    const std::string before = Pane(1);
    script.answers = {{{{res::IDC_FIND_TEXT, "不在文件里"}}}};
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Pane(0), "找不到 “不在文件里”");
    EXPECT_EQ(script.beeps, 1);
    EXPECT_EQ(editor->m_nSelStart, 0x207);  // the last match stays selected
    EXPECT_EQ(Pane(1), before);

    // Neither field, or hex that is not hex: a message and the box stays.
    script.answers = {{{{res::IDC_FIND_HEX, ""}, {res::IDC_FIND_TEXT, ""}}},
                      {{{res::IDC_FIND_HEX, "4G"}, {res::IDC_FIND_TEXT, ""}}},
                      {{{res::IDC_FIND_HEX, ""}, {res::IDC_FIND_TEXT, "a😀"}}},
                      {{}, IDCANCEL}};
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(script.boxes, (std::vector<std::string>{
                                "请输入要查找的十六进制字节或文字。",
                                "“4G”不是有效的十六进制字节。请输入成对的十六进制数字，例如 4C 01。",
                                "文字中有代码页 936 无法表示的字符，无法查找。",
                            }));
}

// The box keeps what was looked for last, but typing into one field clears the other: a text
// search after a hex one (and the other way round) needs no field cleared by hand.
TEST_F(NavigationGui, TypingIntoOneFindFieldClearsTheOther) {
    FocusEditor();
    struct Step {
        unsigned field;
        const char* typed;
        std::vector<std::string> prefilled;  // hex, then text, as the box opened
        int found;
    };
    const Step steps[] = {
        {res::IDC_FIND_HEX, "2E 74 65 78 74", {"", ""}, 0x14},
        {res::IDC_FIND_TEXT, "hello", {"2E 74 65 78 74", ""}, 0x207},
        {res::IDC_FIND_HEX, "64 86", {"", "hello"}, 0},
        {res::IDC_FIND_TEXT, "中", {"64 86", ""}, -1},  // typed through the input method
    };
    script.look = {res::IDC_FIND_HEX, res::IDC_FIND_TEXT};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        script.answers = {{{{s.field, s.typed}}}};
        Press(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(script.opened[res::IDC_FIND_HEX], s.prefilled[0]);
        EXPECT_EQ(script.opened[res::IDC_FIND_TEXT], s.prefilled[1]);
        EXPECT_TRUE(script.boxes.empty());
        if (s.found >= 0) {
            EXPECT_EQ(editor->m_nSelStart, s.found);
        } else {
            EXPECT_EQ(Pane(0), "找不到 “中”");
        }
        // Back to the start for the next search.
        editor->GoToOffset(0);
    }
}

TEST_F(NavigationGui, LocateSelectsTheCaretsStructureWhichPicksIt) {
    FocusEditor();
    script.answers = {{{{res::IDC_GOTO_OFFSET, "0x2E"}}}};  // inside .text's PointerToRelocations
    Press(Qt::Key_G, Qt::ControlModifier);
    Press(Qt::Key_L, Qt::ControlModifier);
    platform::TreeItem item = tree->GetSelectedItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tree->GetItemText(item), "DWORD PointerToRelocations");
    EXPECT_EQ(tree->GetItemText(tree->GetParentItem(item)), ".text");
    // The pick: the node's bytes selected and reported.
    EXPECT_EQ(editor->m_nSelStart, 0x2C);
    EXPECT_EQ(editor->m_nSelEnd, 0x30);
    EXPECT_EQ(Pane(1), "0x2C－0x30 L:0x4");
}

TEST_F(NavigationGui, AltLeftAndAltRightGoThroughThePicksFromTheHexPaneToo) {
    FocusEditor();
    const int caret = editor->m_nCaretOffset;
    // Nothing to go back to: the keys are taken and the caret stays.
    Press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(editor->m_nCaretOffset, caret);
    EXPECT_FALSE(Enabled(res::ID_SEARCH_BACK));
    // Two picks by Locate, the second in the hex pane again.
    script.answers = {{{{res::IDC_GOTO_OFFSET, "0x2E"}}}, {{{res::IDC_GOTO_OFFSET, "0x0"}}}};
    Press(Qt::Key_G, Qt::ControlModifier);
    Press(Qt::Key_L, Qt::ControlModifier);
    FocusEditor();
    Press(Qt::Key_G, Qt::ControlModifier);
    Press(Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(tree->GetItemText(tree->GetSelectedItem()), "WORD Machine");
    FocusEditor();
    Press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "DWORD PointerToRelocations");
    EXPECT_EQ(Pane(1), "0x2C－0x30 L:0x4");  // a pick, as any selection in the tree
    EXPECT_TRUE(Enabled(res::ID_SEARCH_FORWARD));
    FocusEditor();
    Press(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "WORD Machine");
    EXPECT_EQ(Pane(1), "0x0－0x2 L:0x2");
    EXPECT_FALSE(Enabled(res::ID_SEARCH_FORWARD));
    // The same through the menu.
    QAction* back = MenuAction("查找(&S)", "后退(&B)\tAlt+Left");
    ASSERT_NE(back, nullptr);
    back->trigger();
    QApplication::processEvents();
    EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "DWORD PointerToRelocations");
}

TEST_F(NavigationGui, FollowingTheCaretPicksNothingAndLeavesTheEditorAndStatusAsTheyAre) {
    FocusEditor();
    QAction* follow = MenuAction("视图(&V)", "跟随光标(&C)");
    ASSERT_NE(follow, nullptr);
    EXPECT_TRUE(frame->IsCommandChecked(res::ID_VIEW_FOLLOW_CARET));
    const std::string pane1 = Pane(1);
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home}) {
        Press(key);
        EXPECT_EQ(tree->GetSelectedItem(), nullptr);
        EXPECT_EQ(editor->m_nSelStart, -1);
        EXPECT_EQ(Pane(1), pane1);
        EXPECT_TRUE(editor->HasFocus());
    }
    // The tree marks the caret's node instead.
    EXPECT_NE(tree->GetMarkedItem(), nullptr);
    EXPECT_EQ(tree->MarkedId(), tree->NodeAt(static_cast<std::uint32_t>(editor->m_nCaretOffset)));
    // The menu item switches it off and on.
    follow->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(frame->IsCommandChecked(res::ID_VIEW_FOLLOW_CARET));
    const platform::TreeItem marked = tree->GetMarkedItem();
    Press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(tree->GetMarkedItem(), marked);  // not followed while off
    follow->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(frame->IsCommandChecked(res::ID_VIEW_FOLLOW_CARET));
}

TEST_F(NavigationGui, ANewFileStartsWithItsTreeCollapsedAndNothingMarked) {
    FocusEditor();
    script.answers = {{{{res::IDC_GOTO_OFFSET, "0x3F0"}}}};
    Press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_NE(tree->MarkedId(), platform::TreeSource::kRoot);
    // The caret goes back to offset 0 with the new bytes; that is no move to follow.
    ASSERT_TRUE(frame->OpenPath(dir_.Fixture("tiny.obj"), "tiny.obj"));
    QApplication::processEvents();
    EXPECT_EQ(editor->m_nCaretOffset, 0);
    EXPECT_EQ(tree->MarkedId(), platform::TreeSource::kRoot);
    for (platform::TreeItem top = tree->GetRootItem(); top; top = tree->GetNextSiblingItem(top))
        EXPECT_FALSE(tree->IsExpanded(top)) << tree->GetItemText(top);
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
}

TEST_F(NavigationGui, TheHoverTextNamesThePathAndThePlaceInsideTheNode) {
    EXPECT_EQ(frame->m_navigation.Index().HoverText(0x2E),
              "Section Table › .text › DWORD PointerToRelocations\n值：0x1BF\n偏移 0x2E（结构内 +0x2）");
    EXPECT_EQ(frame->m_navigation.Index().PlaceText(0x2E),
              "Section Table › .text › DWORD PointerToRelocations，值 0x1BF");
    // Section contents are structures too.
    EXPECT_EQ(frame->m_navigation.Index().HoverText(0x160),
              "Section Data › .text › Raw Data\n值：107 字节\n偏移 0x160（结构内 +0xC）");
}

TEST_F(NavigationGui, AFileWithProblemsSaysSoInPaneZeroAndItsUnclaimedBytesAreMuted) {
    // The sample with an optional-header size (a problem for an object) and 16 bytes past its end.
    std::string bytes;
    {
        std::ifstream in(dir_.Fixture("sample.obj"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const int size = static_cast<int>(bytes.size());
    bytes[16] = 1;
    bytes.append(16, '\xEE');
    // Opened as at start-up, with the frame's first idle prompt still queued: the note outlasts it.
    platform::qt::NativeOf(frame)->Post([this] { frame->ShowIdlePrompt(); });
    ASSERT_TRUE(frame->OpenPath(dir_.Write("damaged.obj", bytes), "damaged.obj"));
    QApplication::processEvents();
    EXPECT_EQ(Pane(0), "发现 1 个问题，见“Problems”");
    EXPECT_TRUE(editor->IsMuted(size));
    EXPECT_TRUE(editor->IsMuted(size + 15));
    EXPECT_FALSE(editor->IsMuted(size - 1));
    EXPECT_FALSE(editor->IsMuted(0));
    EXPECT_EQ(frame->m_navigation.Index().HoverText(static_cast<std::uint32_t>(size)).substr(0, 15), "Unclaimed Bytes");

    // A file that is no object says what it is first.
    ASSERT_TRUE(frame->OpenPath(dir_.Write("notes.obj", "int main(void) { return 0; }\n"), "notes.obj"));
    QApplication::processEvents();
    EXPECT_EQ(Pane(0).substr(0, Pane(0).find("；")), "不是 COFF 对象文件：文本文件");

    // A sound file again: no note, nothing muted.
    frame->m_statusBar.SetPaneText(0, "就绪");
    ASSERT_TRUE(frame->OpenPath(dir_.Fixture("tiny.obj"), "tiny.obj"));
    EXPECT_EQ(Pane(0), "就绪");
    EXPECT_FALSE(editor->IsMuted(size));
}

// In a library the same commands reach into the members' trees: go to a byte of a member, its
// node marked in the member's tree (opened to it) and located with Ctrl+L; a find of text lands
// in another member, whose node the caret marks.
TEST_F(NavigationGui, GoToFindAndLocateReachIntoAnArchivesMembers) {
    const std::string lib = dir_.Path("msvc.lib");
    std::filesystem::copy_file(std::string(MARROWSCOPE_GENERATED_FIXTURES) + "/archives/msvc.lib", lib);
    ASSERT_TRUE(frame->OpenPath(lib, "msvc.lib"));
    QApplication::processEvents();
    FocusEditor();
    // sample.obj's data starts at 0x300: its header's SizeOfOptionalHeader is at 0x310.
    script.answers = {{{{res::IDC_GOTO_OFFSET, "0x310"}}}};
    Press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(editor->m_nCaretOffset, 0x310);
    platform::TreeItem marked = tree->GetMarkedItem();
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(tree->PathOf(tree->MarkedId()), "Members › sample.obj › COFF Header › WORD SizeOfOptionalHeader");
    EXPECT_TRUE(tree->IsExpanded(tree->GetParentItem(marked)));
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
    Press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(tree->GetSelectedItem(), marked);
    EXPECT_EQ(Pane(1), "0x310－0x312 L:0x2");

    // tiny.obj's .file record names its source, past sample.obj.
    const std::vector<unsigned char> bytes(editor->m_pBuffer, editor->m_pBuffer + editor->m_nDataSize);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t tinyData = text.find("tiny.obj/") + 60;
    const std::size_t found = text.find("tiny.c", 0x310);
    ASSERT_GT(found, tinyData);
    script.answers = {{{{res::IDC_FIND_TEXT, "tiny.c"}}}};
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(editor->m_nSelStart, static_cast<int>(found));
    EXPECT_TRUE(tree->PathOf(tree->MarkedId()).starts_with("Members › tiny.obj › ")) << tree->PathOf(tree->MarkedId());
    EXPECT_EQ(tree->MarkedId(), tree->NodeAt(static_cast<std::uint32_t>(found)));
    EXPECT_EQ(script.beeps, 0);
}

}  // namespace
