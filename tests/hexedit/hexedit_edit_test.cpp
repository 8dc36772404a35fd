// The hex editor's edit commands: Delete, Copy, Cut, Paste, Select all, Undo, the clipboard
// forms, the context menu and the enabling rule the accelerators share.
#include "interaction_fixture.h"

#include "platform/types.h"
#include "res/resources.h"

#include <set>
#include <tuple>

namespace hexedit_test {
namespace {

using namespace platform;
namespace hl = platform::headless;

using Bytes_ = std::vector<unsigned char>;

// CF_TEXT data ends in a zero byte, so the expected text carries one too: "Hi..." becomes six
// bytes, the last one 0.
Bytes_ Text(const std::string& s, bool zero = true) {
    Bytes_ b(s.begin(), s.end());
    if (zero) b.push_back(0);
    return b;
}

class EditTest : public EditorTest {
protected:
    // Gives an empty vector both when the format is absent and when it holds no bytes. A test that
    // must tell these two apart asks ClipHas instead.
    Bytes_ Clip(unsigned format) {
        Bytes_ out;
        return ReadClipboard(format, out) ? out : Bytes_{};
    }
    bool ClipHas(unsigned format) {
        Bytes_ out;
        return ReadClipboard(format, out);
    }
    void PutBinary(const Bytes_& b) { PutClipboard({{g_cfBinaryData, b}}); }
    // Bytes from..to-1 of the data as it was opened, not as it stands now. Edits leave original
    // alone, so a test can still ask for bytes that a Cut has already removed. Both ends must lie
    // within 0..original.size().
    Bytes_ Range(int from, int to) const { return Bytes_(original.begin() + from, original.begin() + to); }
};

TEST_F(EditTest, BinaryDataIsARegisteredFormat) {
    // Windows hands out registered formats from 0xC000 upwards, and registering the same name
    // again returns the same number. The second check therefore ties the editor's format to the
    // name "BinaryData".
    EXPECT_GE(g_cfBinaryData, 0xC000);
    EXPECT_EQ(g_cfBinaryData, RegisterClipboardFormat("BinaryData"));
}

// One Copy of a whole buffer. The area is the caret's column, and text is the exact CF_TEXT
// content expected, with its terminating zero.
struct CopyCase {
    const char* name;
    Bytes_ data;
    int area;
    Bytes_ text;
};

// Shows the row's name, not its bytes, in test listings.
inline void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CopyTable : public EditTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTable, PutsTextAndBytes) {
    const CopyCase& c = GetParam();
    Open(c.data);
    // The caret's area decides the text form: area 1 gives characters, while 0, 2 and 3 give hex
    // pairs. The binary form is the same for all four.
    Caret(0, c.area);
    // The end of a selection is exclusive, so the data's size as the end takes in the last byte.
    editor.SetSelection(0, static_cast<int>(c.data.size()));
    editor.OnEditCopy();
    EXPECT_EQ(Clip(CF_TEXT), c.text) << c.name;
    EXPECT_EQ(Clip(g_cfBinaryData), c.data) << c.name;
    EXPECT_EQ(Bytes(), c.data);
}

// In the hex form a space follows every byte, the last one included: 4C 01 0A gives nine
// characters. In the character form 0x48 and 0x69 stay "Hi", while 0x00, 0x7F and 0x80 become one
// dot each, so a zero byte cannot end the text early.
INSTANTIATE_TEST_SUITE_P(
    Forms, CopyTable,
    ::testing::Values(CopyCase{"hex column", {0x4C, 0x01, 0x0A}, 2, Text("4C 01 0A ")},
                      CopyCase{"low digit", {0x4C, 0x01, 0x0A}, 3, Text("4C 01 0A ")},
                      CopyCase{"address column", {0x4C, 0x01, 0x0A}, 0, Text("4C 01 0A ")},
                      CopyCase{"character column", {0x48, 0x69, 0x00, 0x7F, 0x80}, 1, Text("Hi...")}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(EditTest, CopyOrdersABackwardSelectionAndStopsAtTheData) {
    Open(100);
    // Start and end are given in reverse. Copy swaps them in the editor's own fields, not just in
    // local copies, and takes bytes 3 to 7.
    editor.SetSelection(8, 3);
    editor.OnEditCopy();
    EXPECT_EQ(editor.m_nSelStart, 3);
    EXPECT_EQ(editor.m_nSelEnd, 8);
    EXPECT_EQ(Clip(g_cfBinaryData), Range(3, 8));

    editor.SetSelection(95, 101);  // a drag past the end
    editor.OnEditCopy();
    EXPECT_EQ(Clip(g_cfBinaryData), Range(95, 100));
}

// Copy with nothing to copy used to empty the clipboard.
TEST_F(EditTest, CopyWithNothingToCopyLeavesTheClipboard) {
    Open(100);
    PutClipboard({{CF_TEXT, Text("keep")}});
    // The first pair is an empty selection. The second lies wholly behind the 100 bytes, so
    // nothing is left of it once it is cut off at the data's end.
    for (auto [start, end] : {std::pair{20, 20}, std::pair{150, 170}}) {
        editor.SetSelection(start, end);
        editor.OnEditCopy();
        EXPECT_EQ(Clip(CF_TEXT), Text("keep")) << start << ".." << end;
        // Clip would return an empty vector here even if Copy had put an empty block there, so the
        // format's absence is asked for directly.
        EXPECT_FALSE(ClipHas(g_cfBinaryData));
    }
    hl::SetClipboardAllocFails(true);
    editor.SetSelection(0, 10);
    editor.OnEditCopy();
    hl::SetClipboardAllocFails(false);
    EXPECT_EQ(Clip(CF_TEXT), Text("keep")) << "without memory for the blocks";
}

TEST_F(EditTest, CopyWhileTheClipboardIsBusyChangesNothing) {
    Open(100);
    PutClipboard({{CF_TEXT, Text("keep")}});
    // Set backward on purpose: a start that is still 9 afterwards shows that Copy gave up before
    // it ordered the selection.
    editor.SetSelection(9, 2);
    hl::SetClipboardBusy(true);
    editor.OnEditCopy();
    hl::SetClipboardBusy(false);
    EXPECT_EQ(editor.m_nSelStart, 9) << "not even ordered";
    EXPECT_EQ(Clip(CF_TEXT), Text("keep"));
}

TEST_F(EditTest, CutRemovesTheCopiedBytes) {
    Open(100);
    Caret(50, 2);
    editor.SetSelection(10, 20);
    editor.OnEditCut();
    EXPECT_EQ(Clip(g_cfBinaryData), Range(10, 20));
    EXPECT_EQ(editor.m_nDataSize, 90);
    // The block keeps its capacity when bytes leave it. The ten freed bytes become room that a
    // later Paste can fill without a larger block.
    EXPECT_EQ(editor.m_nMaxDataSize, 100);
    // Cut does not pull the caret along with the bytes behind the gap. Offset 50 still lies within
    // the remaining 90 bytes, so it stays, unlike after the Delete command, which puts the caret
    // at the start of the selection.
    EXPECT_EQ(editor.m_nCaretOffset, 50);
    EXPECT_EQ(editor.m_nSelStart, -1);
    Bytes_ expected = Range(0, 10);
    expected.insert(expected.end(), original.begin() + 20, original.end());
    EXPECT_EQ(Bytes(), expected);

    // Now the caret does fall outside: 90 bytes less 10 leaves 80, and 89 is lowered to 80, the
    // position just behind the last byte.
    Caret(89, 2);
    editor.SetSelection(80, 90);
    editor.OnEditCut();
    EXPECT_EQ(editor.m_nCaretOffset, 80) << "lowered to the new size";
}

// Cut used to remove the bytes even when they never reached the clipboard.
TEST_F(EditTest, CutKeepsTheBytesWhenTheCopyFails) {
    Open(100);
    editor.SetSelection(10, 20);
    hl::SetClipboardBusy(true);
    editor.OnEditCut();
    hl::SetClipboardBusy(false);
    EXPECT_EQ(Bytes(), original);
    hl::SetClipboardAllocFails(true);
    editor.OnEditCut();
    hl::SetClipboardAllocFails(false);
    EXPECT_EQ(Bytes(), original);
    // The selection is not set again, so this step also relies on the two failed cuts having left
    // 10..20 selected. With deleting disallowed, Cut still copies and then stops.
    editor.m_bAllowDelete = false;
    editor.OnEditCut();
    EXPECT_EQ(Bytes(), original) << "copied but not removed";
    EXPECT_EQ(Clip(g_cfBinaryData), Range(10, 20));
}

TEST_F(EditTest, DeleteCommandRemovesTheSelection) {
    Open(100);
    Caret(70, 1);
    // A backward selection of five bytes, 25 to 29. Delete orders it, so the caret lands on 25 and
    // the old byte 30 moves down to that offset.
    editor.SetSelection(30, 25);
    editor.OnEditClear();
    EXPECT_EQ(editor.m_nDataSize, 95);
    EXPECT_EQ(editor.m_nCaretOffset, 25);
    EXPECT_EQ(editor.m_pBuffer[25], original[30]);
    EXPECT_EQ(editor.m_nSelStart, -1);
}

// One Paste into a block of 100 bytes. Caret and selection offsets count in the data as it stands
// after removeFirst bytes are gone, and a selStart of -1 means that no selection is set.
struct PasteCase {
    const char* name;
    int removeFirst;  // bytes removed from offset 0 before the paste
    int caret, area;
    int selStart, selEnd;
    Bytes_ pasted;
    int beeps;
    int sizeAfter;
    int writtenAt;    // where the pasted bytes are found afterwards
    int caretAfter;
};

// Shows the row's name, not its bytes, in test listings.
inline void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class PasteTable : public EditTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteTable, InsertsWhatFitsAndOverwritesTheRest) {
    const PasteCase& c = GetParam();
    Open(100);
    // Removing bytes lowers the data size but not the block's size, so this makes removeFirst
    // bytes of room. It comes before the caret is placed because the Delete command moves the
    // caret.
    if (c.removeFirst > 0) {
        editor.SetSelection(0, c.removeFirst);
        editor.OnEditClear();
    }
    const Bytes_ before = Bytes();
    Caret(c.caret, c.area);
    if (c.selStart != -1) editor.SetSelection(c.selStart, c.selEnd);
    // Beeps are compared as a difference, so the count covers the paste alone and not the setup.
    const std::size_t beeps = Beeps();
    PutBinary(c.pasted);
    editor.OnEditPaste();
    EXPECT_EQ(Beeps() - beeps, static_cast<std::size_t>(c.beeps)) << c.name;
    // Stops the test on a wrong size, because the ranges below are cut from the buffer by the
    // expected size.
    ASSERT_EQ(editor.m_nDataSize, c.sizeAfter) << c.name;
    EXPECT_EQ(editor.m_nCaretOffset, c.caretAfter) << c.name;
    EXPECT_EQ(editor.m_nSelStart, -1);
    EXPECT_EQ(editor.m_nSelEnd, -1);
    // The part of the pasted bytes that fits before the end of the data. Pasting four bytes at 98
    // of 100 leaves two to compare; at 100 it leaves none, and two empty ranges compare equal.
    const int n = std::min<int>(static_cast<int>(c.pasted.size()), c.sizeAfter - c.writtenAt);
    EXPECT_EQ(Bytes_(editor.m_pBuffer + c.writtenAt, editor.m_pBuffer + c.writtenAt + n),
              Bytes_(c.pasted.begin(), c.pasted.begin() + n)) << c.name;
    EXPECT_EQ(Bytes_(editor.m_pBuffer, editor.m_pBuffer + c.writtenAt), Bytes_(before.begin(), before.begin() + c.writtenAt))
        << c.name << ": nothing in front of the paste changes";
}

const Bytes_ kFour{0xDE, 0xAD, 0xBE, 0xEF};

// A paste first drops the selection, then opens a gap as large as the room allows, and overwrites
// for the rest. Two selected bytes in a full block give 98, a gap of two and two overwritten
// bytes: 100 again, without a beep. The beep comes when no gap can be opened at all. After a low
// digit the bytes go in one further on, at 21 for a caret on 20. In the last row 100 - 50 + 4 =
// 54, which is where the caret ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteTable,
    ::testing::Values(
        PasteCase{"full buffer: beep, then overwrite", 0, 10, 2, -1, -1, kFour, 1, 100, 10, 10},
        PasteCase{"over a selection of two in a full buffer", 0, 10, 2, 10, 12, kFour, 0, 100, 10, 10},
        PasteCase{"after a low digit, with room", 10, 20, 3, -1, -1, kFour, 0, 94, 21, 20},
        PasteCase{"at the end of a full buffer writes nothing", 0, 100, 2, -1, -1, kFour, 1, 100, 100, 100},
        PasteCase{"room for part: the rest overwrites", 2, 50, 2, -1, -1, kFour, 0, 100, 50, 50},
        PasteCase{"near the end the bytes stop at the data", 0, 98, 1, -1, -1, kFour, 1, 100, 98, 98},
        // The caret stood past the new end once the selection was replaced.
        PasteCase{"caret beyond the new end is lowered", 0, 90, 2, 10, 60, kFour, 0, 54, 10, 54}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A Shift+click outside every column leaves an anchor without an end: Paste takes it as no
// selection, and used to leave the end standing without a start once it was ordered.
TEST_F(EditTest, PasteWithOnlyAnAnchorGoesToTheCaretAndClearsIt) {
    Open(100);
    Caret(10, 2);
    hl::MouseDown(editor, {520, 5}, MK_LBUTTON | MK_SHIFT);
    // Both checks are preconditions: the click must have taken the anchor from the caret and left
    // the end at -1, or the paste below would test an ordinary case.
    ASSERT_EQ(editor.m_nSelStart, 10);
    ASSERT_EQ(editor.m_nSelEnd, -1);
    PutBinary(kFour);
    editor.OnEditPaste();
    EXPECT_EQ(Beeps(), 1u) << "a full buffer opens no gap";
    EXPECT_EQ(editor.m_nSelStart, -1);
    EXPECT_EQ(editor.m_nSelEnd, -1);
    EXPECT_EQ(editor.m_nCaretOffset, 10);
    Bytes_ expected = original;
    std::copy(kFour.begin(), kFour.end(), expected.begin() + 10);
    EXPECT_EQ(Bytes(), expected);
}

TEST_F(EditTest, PasteOfTextFromAnotherProgramAndBinaryFirst) {
    Open(100);
    editor.SetSelection(0, 2);
    editor.OnEditClear();  // room for two
    Caret(5, 2);
    PutClipboard({{CF_TEXT, Text("AB")}});
    editor.OnEditPaste();
    EXPECT_EQ(editor.m_pBuffer[5], 'A');
    EXPECT_EQ(editor.m_pBuffer[6], 'B');
    EXPECT_EQ(editor.m_nDataSize, 100);

    // The text is listed first and BinaryData still wins, so the order on the clipboard does not
    // decide. The block is full again by now, so the two bytes overwrite the pasted "AB" at the
    // unmoved caret.
    PutClipboard({{CF_TEXT, Text("zz")}, {g_cfBinaryData, {0x01, 0x02}}});
    editor.OnEditPaste();
    EXPECT_EQ(editor.m_pBuffer[5], 0x01);
    EXPECT_EQ(editor.m_pBuffer[6], 0x02);
}

TEST_F(EditTest, PasteWithNothingUsableOrABusyClipboardDoesNothing) {
    Open(100);
    Caret(5, 2);
    // Just the terminating zero. If it counted as data, this paste into a full block would beep
    // and write a byte at offset 5.
    PutClipboard({{CF_TEXT, Text("")}});
    editor.OnEditPaste();
    PutClipboard({});
    editor.OnEditPaste();
    // Usable bytes this time, so the busy clipboard is the one thing that can stop the paste.
    PutBinary({1, 2});
    hl::SetClipboardBusy(true);
    editor.OnEditPaste();
    hl::SetClipboardBusy(false);
    EXPECT_EQ(Bytes(), original);
    EXPECT_EQ(Beeps(), 0u);
}

TEST_F(EditTest, PasteIntoRoomNeedsNoNewBlock) {
    Open(100);
    editor.SetSelection(0, 10);
    editor.OnEditClear();  // 90 bytes, room for 10
    const unsigned char* block = editor.m_pBuffer;
    const std::vector<unsigned char> before = Bytes();
    // Two bytes in front of the end of the data, so the paste has a tail to move: old bytes 88 and
    // 89 must end up at 92 and 93.
    Caret(88, 2);
    PutBinary(kFour);
    hexedit::SetBlockAllocationFails(true);  // the gap opens inside the block: no memory is asked for
    editor.OnEditPaste();
    hexedit::SetBlockAllocationFails(false);
    EXPECT_EQ(Beeps(), 0u);
    EXPECT_EQ(editor.m_nDataSize, 94);
    EXPECT_EQ(editor.m_nMaxDataSize, 100);
    EXPECT_EQ(editor.m_pBuffer, block);
    std::vector<unsigned char> expected(before.begin(), before.begin() + 88);
    expected.insert(expected.end(), kFour.begin(), kFour.end());
    expected.insert(expected.end(), before.begin() + 88, before.end());
    EXPECT_EQ(Bytes(), expected);
}

TEST_F(EditTest, SelectAllLeavesTheStatusAndTheView) {
    Open(1600);
    // One wheel notch down puts the view's top at offset 16, one row of 16 bytes. Starting away
    // from the top lets the test notice if Select all scrolled.
    hl::Wheel(editor, -120);
    const std::string status = Status();
    editor.OnEditSelectAll();
    EXPECT_EQ(editor.m_nSelStart, 0);
    EXPECT_EQ(editor.m_nSelEnd, 1600);
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(editor.m_nTopOffset, 16);
    EXPECT_FALSE(CaretShown());
    // Undo has no effect, and the selection made just before it must survive the call.
    editor.OnEditUndo();
    EXPECT_EQ(editor.m_nSelEnd, 1600);
}

// The editor and clipboard state before a right click, followed by the enabled state expected for
// the four items that depend on it. Undo and Select all do not vary, so they have no field.
struct MenuCase {
    const char* name;
    bool selection;
    bool allowDelete;
    int clipboard;  // 0 empty, 1 text, 2 BinaryData, 3 busy
    bool cut, copy, paste, clear;
};

// Shows the row's name, not its bytes, in test listings.
inline void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MenuTable : public EditTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuTable, EnablesItemsByTheRules) {
    const MenuCase& c = GetParam();
    Open(100);
    if (c.selection) editor.SetSelection(4, 9);
    editor.m_bAllowDelete = c.allowDelete;
    if (c.clipboard == 0) PutClipboard({});
    if (c.clipboard == 1) PutClipboard({{CF_TEXT, Text("x")}});
    if (c.clipboard == 2) PutBinary({1});
    // Comes after the clipboard is filled, so that the busy state affects the menu and not the
    // setup.
    hl::SetClipboardBusy(c.clipboard == 3);
    hl::ContextMenu(editor, {300, 200});
    hl::SetClipboardBusy(false);
    ASSERT_EQ(hl::Records().popups.size(), 1u);
    const auto& popup = hl::Records().popups[0];
    EXPECT_EQ(popup.screen, (Point{300, 200}));
    EXPECT_EQ(popup.flags & TPM_RIGHTBUTTON, TPM_RIGHTBUTTON);
    std::map<unsigned, bool> enabled;
    std::vector<std::string> texts;
    for (const auto& item : popup.menu.items) {
        texts.push_back(item.text);
        if (!item.separator) enabled[item.id] = item.enabled;
    }
    // The empty strings are the separators. Comparing the whole list also guards the lookups
    // below, where an id that is not in the map would read as a disabled item.
    EXPECT_EQ(texts, (std::vector<std::string>{"撤销", "", "剪切", "复制", "粘贴", "删除", "", "全选"}));
    EXPECT_FALSE(enabled[ID_EDIT_UNDO]) << c.name;
    EXPECT_EQ(enabled[ID_EDIT_CUT], c.cut) << c.name;
    EXPECT_EQ(enabled[ID_EDIT_COPY], c.copy) << c.name;
    EXPECT_EQ(enabled[ID_EDIT_PASTE], c.paste) << c.name;
    EXPECT_EQ(enabled[ID_EDIT_CLEAR], c.clear) << c.name;
    EXPECT_TRUE(enabled[ID_EDIT_SELECT_ALL]) << c.name;

    // The accelerators follow the same rule.
    for (auto [id, want] : {std::pair{ID_EDIT_CUT, c.cut}, std::pair{ID_EDIT_COPY, c.copy},
                            std::pair{ID_EDIT_CLEAR, c.clear}, std::pair{ID_EDIT_UNDO, false},
                            std::pair{ID_EDIT_SELECT_ALL, true}}) {
        // Starts out as the opposite of the expected answer, so a handler that returns true
        // without setting the flag fails.
        bool on = !want;
        EXPECT_TRUE(editor.OnUpdateCommand(id, &on));
        EXPECT_EQ(on, want) << c.name << " command " << std::hex << id;
    }
    EXPECT_EQ(editor.m_nCaretOffset, 0) << "a right click moves nothing";
}

// Cut and Delete need both a selection and permission to delete; Copy needs the selection alone.
// Paste depends on the clipboard and not on that permission: in the fourth row it is off because
// the clipboard is empty. A busy clipboard cannot be examined, and Paste then stays on.
INSTANTIATE_TEST_SUITE_P(
    Menus, MenuTable,
    ::testing::Values(MenuCase{"no selection, text", false, true, 1, false, false, true, false},
                      MenuCase{"no selection, empty clipboard", false, true, 0, false, false, false, false},
                      MenuCase{"selection, bytes", true, true, 2, true, true, true, true},
                      MenuCase{"selection, no deleting", true, false, 0, false, true, false, false},
                      MenuCase{"busy clipboard leaves Paste on", false, true, 3, false, false, true, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// From the keyboard the menu opens under the caret's cell (rows of 14 pixels, cells of 7), or
// just inside the top-left corner when the caret is out of view.
TEST_F(EditTest, ContextMenuFromTheKeyboardOpensUnderTheCaret) {
    Open(1000);
    // Rows hold 16 bytes, and a byte takes three cells in the hex column. Offset 17 is row 1, byte
    // 1, so its high digit sits at cell 3, its low digit at cell 4, and the menu opens at the
    // row's lower edge, 2 * 14. Offset 159 is byte 15 of row 9, cell 45, the last row in view; 160
    // starts row 10 and falls back to (5, 5).
    struct Case {
        const char* name;
        int offset, area;
        Point client;  // where the menu opens, in client pixels
    } cases[] = {
        {"high digit", 17, 2, {editor.m_nHexX + 3 * 7, 2 * 14}},
        {"low digit", 17, 3, {editor.m_nHexX + 4 * 7, 2 * 14}},
        {"character column", 40, 1, {editor.m_nTextX + 8 * 7, 3 * 14}},
        {"last row in view", 159, 2, {editor.m_nHexX + 45 * 7, 10 * 14}},
        {"below the view", 160, 2, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Caret(c.offset, c.area);
        // The position (-1, -1) is how Windows reports a context menu asked for by key instead of
        // by mouse.
        hl::ContextMenu(editor, {-1, -1});
        ASSERT_FALSE(hl::Records().popups.empty());
        EXPECT_EQ(hl::Records().popups.back().screen, editor.ClientToScreen(c.client));
    }
}

TEST_F(EditTest, TheChosenCommandReachesTheEditor) {
    Open(100);
    // The answer has to be set up before the menu opens. The chosen command is then checked after
    // RunPosted, once posted messages have been handled.
    hl::AnswerPopupMenu(ID_EDIT_SELECT_ALL);
    hl::ContextMenu(editor, {300, 200});
    hl::RunPosted();
    EXPECT_EQ(editor.m_nSelStart, 0);
    EXPECT_EQ(editor.m_nSelEnd, 100);
    EXPECT_TRUE(editor.OnCommand(ID_EDIT_COPY));
    EXPECT_EQ(Clip(g_cfBinaryData), original);
    // An id that is not an edit command is reported as not handled, which leaves it to others.
    EXPECT_FALSE(editor.OnCommand(ID_FILE_OPEN));
}

// A wrong handler in a row of the command table shows here: each command, reached by its id,
// leaves a trace none of the others leaves.
TEST_F(EditTest, EachCommandIdRunsItsOwnCommand) {
    // The state expected after one command. No single field is enough: Cut and Delete leave the
    // same bytes and differ on the clipboard, and so do Undo and Copy.
    struct Case {
        unsigned id;
        int size;
        Bytes_ binary;  // on the clipboard afterwards
        int selStart, selEnd;
        unsigned char byte4;
    };
    // Must differ from the selected bytes, or a Copy could not be told from a command that leaves
    // the clipboard alone.
    const Bytes_ held{0xAA, 0xBB};
    const Bytes_ bytes = Pattern(100);
    const Bytes_ cut(bytes.begin() + 4, bytes.begin() + 9);
    // Bytes 4..8 selected, AA BB on the clipboard.
    const Case cases[] = {
        {ID_EDIT_UNDO, 100, held, 4, 9, bytes[4]},          // nothing
        {ID_EDIT_CUT, 95, cut, -1, -1, bytes[9]},           // to the clipboard and out
        {ID_EDIT_COPY, 100, cut, 4, 9, bytes[4]},           // to the clipboard
        {ID_EDIT_PASTE, 97, held, -1, -1, 0xAA},            // AA BB in their place
        {ID_EDIT_CLEAR, 95, held, -1, -1, bytes[9]},        // out
        {ID_EDIT_SELECT_ALL, 100, held, 0, 100, bytes[4]},  // all selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "command " << std::hex << c.id);
        // Data, selection and clipboard are set up afresh for each command, so no row depends on
        // the one before. Paste, for example, starts from 100 bytes, loses five and gains two: 97.
        Open(100);
        editor.SetSelection(4, 9);
        PutBinary(held);
        EXPECT_TRUE(editor.OnCommand(c.id));
        EXPECT_EQ(editor.m_nDataSize, c.size);
        EXPECT_EQ(Clip(g_cfBinaryData), c.binary);
        EXPECT_EQ(editor.m_nSelStart, c.selStart);
        EXPECT_EQ(editor.m_nSelEnd, c.selEnd);
        EXPECT_EQ(editor.m_pBuffer[4], c.byte4);
    }
}

// The context menu greys its items by the command table, and the frame routes the table's ids to
// the editor: an item without a row would stay enabled and do nothing, a row without an item
// would be reachable by key only.
TEST(EditCommandTable, HasOneRowForEachContextMenuCommand) {
    const platform::MenuItemData& popup = res::Table().menus.at(res::IDR_HEXEDIT_POPUP).items.at(0);
    std::set<unsigned> inMenu;
    for (const platform::MenuItemData& item : popup.items)
        if (!item.separator) inMenu.insert(item.id);
    std::set<unsigned> inTable;
    for (const HexEditCommand& command : HexEditCommands()) {
        // A row needs both its handler and its enabling rule.
        EXPECT_TRUE(command.run && command.enabled) << std::hex << command.id;
        inTable.insert(command.id);
    }
    EXPECT_EQ(inTable, inMenu);
    // The set drops repeated ids, so a table with more rows than the set has members holds a
    // duplicate.
    EXPECT_EQ(inTable.size(), HexEditCommands().size()) << "a second row for an id is never read";
    for (unsigned id : inMenu) EXPECT_TRUE(HexEditorHandles(id)) << std::hex << id;
    for (unsigned id : {ID_FILE_OPEN, ID_NEXT_PANE, 0u}) EXPECT_FALSE(HexEditorHandles(id)) << std::hex << id;
}

TEST_F(EditTest, CommandsWithoutASelectionChangeNothing) {
    Open(100);
    // The text serves as a marker: had Copy or Cut emptied the clipboard before finding no
    // selection, it would be gone at the end.
    PutClipboard({{CF_TEXT, Text("keep")}});
    editor.OnEditClear();
    editor.OnEditCopy();
    editor.OnEditCut();
    EXPECT_EQ(Bytes(), original);
    EXPECT_EQ(Clip(CF_TEXT), Text("keep"));
}

}  // namespace
}  // namespace hexedit_test
