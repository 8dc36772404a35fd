// The hex editor's keys: caret moves and Shift selections, Home/End, Ctrl+Home/End, Tab, Insert,
// Delete, typing hex digits and characters, Backspace and the Ctrl codes.
#include "interaction_fixture.h"

#include "platform/types.h"

namespace hexedit_test {
namespace {

using namespace platform;
namespace hl = platform::headless;

// One row of the move table: the keys are pressed in turn from offset and area. Area 0 is the
// address column, 1 the characters, 2 a byte's high digit and 3 its low digit. selStart is the
// anchor and may be greater than selEnd after a backward move; -1 in both means no selection.
struct MoveCase {
    const char* name;
    int offset, area;
    std::vector<unsigned> keys;
    bool shift;
    int endOffset, endArea;
    int selStart, selEnd;
};

// Shows the row's name, not its bytes, in test listings.
inline void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class KeyMoveTable : public EditorTest, public ::testing::WithParamInterface<MoveCase> {};

// The shift flag holds for every key of the row. The bytes are compared at the end as well,
// because a move must not change data.
TEST_P(KeyMoveTable, MovesTheCaretAndSelection) {
    const MoveCase& c = GetParam();
    Open(100);
    Caret(c.offset, c.area);
    for (unsigned vk : c.keys) Key(vk, c.shift);
    EXPECT_EQ(editor.m_nCaretOffset, c.endOffset) << c.name;
    EXPECT_EQ(editor.m_nCaretArea, c.endArea) << c.name;
    EXPECT_EQ(editor.m_nSelStart, c.selStart) << c.name;
    EXPECT_EQ(editor.m_nSelEnd, c.selEnd) << c.name;
    EXPECT_EQ(Bytes(), original);
}

// Rows run on 100 bytes, 16 to a row, so the last row is short and offset 100 is the end position.
// Shift+Right three times from byte 5 goes to its low digit, then byte 6's high digit, then its
// low digit, giving 5 to 7. The end of the selection depends on the key and the column: Shift+Down
// in the hex digits takes in the caret byte (22 for caret 21), while Shift+End does not. Tests are
// named by index because GoogleTest names may not hold spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMoveTable,
    ::testing::Values(
        MoveCase{"right to the low digit, then the next byte", 5, 2, {VK_RIGHT, VK_RIGHT}, false, 6, 2, -1, -1},
        MoveCase{"left to the previous low digit", 6, 2, {VK_LEFT}, false, 5, 3, -1, -1},
        MoveCase{"left at byte 0 goes to its low digit", 0, 2, {VK_LEFT}, false, 0, 3, -1, -1},
        MoveCase{"up from row 0 stops at 0", 5, 2, {VK_UP}, false, 0, 2, -1, -1},
        MoveCase{"down to the end position and no further", 90, 2, {VK_DOWN, VK_DOWN}, false, 100, 2, -1, -1},
        MoveCase{"characters step a byte", 5, 1, {VK_RIGHT, VK_RIGHT, VK_LEFT}, false, 6, 1, -1, -1},
        MoveCase{"end on a short row is the end position", 97, 2, {VK_END}, false, 100, 2, -1, -1},
        MoveCase{"home", 97, 2, {VK_HOME}, false, 96, 2, -1, -1},
        MoveCase{"home on a low digit goes to the high digit", 37, 3, {VK_HOME}, false, 32, 2, -1, -1},
        MoveCase{"end", 20, 3, {VK_END}, false, 31, 2, -1, -1},
        MoveCase{"page up at the top goes to offset 0", 40, 2, {VK_PRIOR}, false, 0, 2, -1, -1},
        MoveCase{"arrows do not move the address caret", 48, 0, {VK_RIGHT, VK_DOWN, VK_LEFT}, false, 48, 0, -1, -1},
        MoveCase{"shift+right three times", 5, 2, {VK_RIGHT, VK_RIGHT, VK_RIGHT}, true, 6, 3, 5, 7},
        MoveCase{"shift+left selects the byte in front", 5, 2, {VK_LEFT}, true, 4, 3, 5, 4},
        MoveCase{"shift+down ends past the caret", 5, 2, {VK_DOWN}, true, 21, 2, 5, 22},
        MoveCase{"shift+up ends at the caret", 21, 1, {VK_UP}, true, 5, 1, 21, 5},
        MoveCase{"shift+end stops in front of the caret byte", 20, 2, {VK_END}, true, 31, 2, 20, 31},
        MoveCase{"shift+home", 20, 2, {VK_HOME}, true, 16, 2, 20, 16},
        MoveCase{"shift+right in the characters ends at the caret", 5, 1, {VK_RIGHT}, true, 6, 1, 5, 6}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// From byte 5's high digit two Shift+Rights reach byte 6's high digit. The plain Right then goes
// to the low digit, so the selection is dropped while the offset stays 6.
TEST_F(EditorTest, PlainMovesClearTheSelectionAndWriteTheStatus) {
    Open(100);
    Caret(5, 2);
    Key(VK_RIGHT, true);
    Key(VK_RIGHT, true);
    EXPECT_EQ(Status(), "0xFFFFFFFF－0xFFFFFFFF L:0x0") << "Shift keys leave the status as it was";
    Key(VK_RIGHT);
    EXPECT_EQ(editor.m_nSelStart, -1);
    EXPECT_EQ(editor.m_nSelEnd, -1);
    EXPECT_EQ(editor.m_nCaretOffset, 6);
    EXPECT_EQ(editor.m_nCaretArea, 3);
    EXPECT_TRUE(CaretShown());
}

// With the top at 0 the ten visible rows end at offset 159. Down from 150 reaches 166 on row 10,
// so the top moves to 16. Up from 16, then the top row, brings row 0 back.
TEST_F(EditorTest, MovingPastTheViewScrollsOneRow) {
    Open(1600);
    Caret(150, 2);
    Key(VK_DOWN);
    EXPECT_EQ(editor.m_nTopOffset, 16);
    EXPECT_EQ(editor.m_nCaretOffset, 166);
    Caret(16, 2);
    Key(VK_UP);
    EXPECT_EQ(editor.m_nTopOffset, 0);
}

TEST_F(EditorTest, PageKeysScrollAPageAndTheCaretFollows) {
    Open(1600);  // 100 rows, 10 visible: the bar's page is 9 rows
    Caret(40, 3);
    // The rows build on each other, so their order matters. Page Down moves view and caret by 144,
    // nine rows; the first Page Up moves both by 160, ten rows. The last one has only 128 left to
    // scroll, and the caret moves by that much too, from 168 to 40. The Shift steps keep the
    // anchor at 184 even when the caret passes in front of it.
    struct Step { unsigned vk; bool shift; int top, caret, selStart, selEnd; };
    const Step steps[] = {
        {VK_NEXT, false, 144, 184, -1, -1},
        {VK_NEXT, true, 288, 328, 184, 328},
        {VK_PRIOR, true, 128, 168, 184, 168},
        {VK_PRIOR, false, 0, 40, -1, -1},
    };
    for (const Step& s : steps) {
        Key(s.vk, s.shift);
        EXPECT_EQ(editor.m_nTopOffset, s.top) << s.vk << " " << s.shift;
        EXPECT_EQ(editor.m_nCaretOffset, s.caret) << s.vk << " " << s.shift;
        EXPECT_EQ(editor.m_nCaretArea, 3) << "the digit stays";
        EXPECT_EQ(editor.m_nSelStart, s.selStart);
        EXPECT_EQ(editor.m_nSelEnd, s.selEnd);
    }
}

// Ctrl+End used to scroll a single page and leave the caret hidden below the view.
TEST_F(EditorTest, CtrlEndBringsTheEndIntoView) {
    Open(1600);  // 100 rows + the end row, 10 visible
    Caret(40, 2);
    Key(VK_END, false, true);
    EXPECT_EQ(editor.m_nCaretOffset, 1600);
    // The 1600 bytes fill rows 0 to 99, so offset 1600 stands alone on row 100. Ten visible rows
    // ending there start at row 91, offset 1456; the scroll bar counts rows, not bytes.
    EXPECT_EQ(editor.m_nTopOffset, (100 - 9) * 16) << "the end on the last visible row";
    EXPECT_EQ(editor.GetScrollPos(SB_VERT), 91);
    EXPECT_TRUE(CaretShown());
    EXPECT_EQ(editor.m_nSelStart, -1);

    Key(VK_HOME, false, true);
    EXPECT_EQ(editor.m_nCaretOffset, 0);
    EXPECT_EQ(editor.m_nTopOffset, 0);
    EXPECT_TRUE(CaretShown());
}

// With Shift, Ctrl+End stops on the last byte, 1599, instead of the end position 1600. That byte
// is on row 99, so the top is row 90, one less than without Shift. The caret also changes from the
// low digit to the high digit.
TEST_F(EditorTest, ShiftCtrlEndAndShiftCtrlHomeSelectToTheEnds) {
    Open(1600);
    Caret(500, 3);
    Key(VK_END, true, true);
    EXPECT_EQ(editor.m_nSelStart, 500);
    EXPECT_EQ(editor.m_nCaretOffset, 1599);
    EXPECT_EQ(editor.m_nCaretArea, 2);
    EXPECT_EQ(editor.m_nSelEnd, 1599);
    EXPECT_EQ(editor.m_nTopOffset, 90 * 16) << "the caret's row on the last visible row";
    // The selection keeps the caret: it shows on byte 1599's high digit, in view on that row.
    EXPECT_TRUE(CaretShown());
    // Byte 1599 is column 15 of its row and sits on visible row 9. At 21 pixels a byte and 14 a
    // row, the caret is at (378, 126).
    EXPECT_EQ(Window::Caret().pos, (Point{63 + 21 * 15, 9 * 14}));

    Key(VK_HOME, true, true);
    EXPECT_EQ(editor.m_nSelStart, 500) << "the anchor stays";
    EXPECT_EQ(editor.m_nCaretOffset, 0);
    EXPECT_EQ(editor.m_nSelEnd, 0);
    EXPECT_EQ(editor.m_nTopOffset, 0);
    EXPECT_EQ(editor.GetScrollPos(SB_VERT), 0);
}

// 100 bytes take seven rows and the end position is on the last of them, so all of it fits in the
// ten visible rows.
TEST_F(EditorTest, CtrlEndOnDataThatFitsDoesNotScroll) {
    Open(100);
    Key(VK_END, false, true);
    EXPECT_EQ(editor.m_nTopOffset, 0);
    EXPECT_EQ(editor.m_nCaretOffset, 100);
    EXPECT_TRUE(CaretShown());
}

// In the address column the arrows leave the caret alone, but Ctrl+Home and Ctrl+End still take
// its row to the start or the end, where the address caret is drawn.
TEST_F(EditorTest, CtrlHomeAndEndMoveTheAddressCaret) {
    // Offsets 99 and 100 are both on row 6, so the address caret is drawn at the same place with
    // and without Shift, though the offsets differ.
    struct Case { bool shift; unsigned vk; int offset; Point caretAt; int selStart, selEnd; };
    const Case cases[] = {
        {false, VK_END, 100, {0, 6 * 14}, -1, -1},
        {true, VK_END, 99, {0, 6 * 14}, 48, 99},
        {false, VK_HOME, 0, {0, 0}, -1, -1},
        {true, VK_HOME, 0, {0, 0}, 48, 0},
    };
    Open(100);
    for (const Case& c : cases) {
        // A click at y 43 with rows 14 high hits row 3. Clicking anew for each case puts the
        // anchor back at 48, whatever the case before left behind.
        hl::MouseDown(editor, {30, 43});  // row 3: offset 48
        hl::MouseUp(editor, {30, 43});
        Key(c.vk, c.shift, true);
        EXPECT_EQ(editor.m_nCaretOffset, c.offset) << c.shift << " " << c.vk;
        EXPECT_EQ(editor.m_nCaretArea, 0);
        EXPECT_EQ(Window::Caret().pos, c.caretAt) << c.shift << " " << c.vk;
        EXPECT_EQ(editor.m_sizeCaret, (Size{56, 14}));
        EXPECT_EQ(editor.m_nSelStart, c.selStart);
        EXPECT_EQ(editor.m_nSelEnd, c.selEnd);
    }
}

// The hex column comes before the characters in the Tab order. Tab from the characters and
// Shift+Tab from the digits walk out of the editor; with no sibling to stop at, the walk ends in
// the editor again, on the high digit.
TEST_F(EditorTest, TabSwitchesColumnsOnTheSameByte) {
    Open(100);
    Caret(33, 1);
    Key(VK_TAB);
    EXPECT_EQ(editor.m_nCaretArea, 2);
    EXPECT_EQ(editor.m_nCaretOffset, 33);
    Key(VK_TAB);
    EXPECT_EQ(editor.m_nCaretArea, 1);
    EXPECT_EQ(editor.m_nCaretOffset, 33);
    Key(VK_TAB, true);  // Shift+Tab in the characters: to the hex column
    EXPECT_EQ(editor.m_nCaretArea, 2);
    Caret(33, 3);
    Key(VK_TAB, true);  // no sibling takes the focus: the walk comes back to the high digit
    EXPECT_EQ(editor.m_nCaretArea, 2);
    EXPECT_TRUE(editor.HasFocus());
}

TEST_F(EditorTest, TabFromTheAddressColumnGoesToTheHexColumn) {
    Open(40);
    // The 40 bytes cover rows 0 to 2, yet the address caret can rest on row 3. Leaving that column
    // therefore has to lower the offset from 48 to 40, and the caret shrinks to one digit's size.
    hl::MouseDown(editor, {30, 43});  // row 3: offset 48, beyond the data
    hl::MouseUp(editor, {30, 43});
    Key(VK_TAB);
    EXPECT_EQ(editor.m_nCaretArea, 2);
    EXPECT_EQ(editor.m_nCaretOffset, 40) << "the end position";
    EXPECT_EQ(editor.m_sizeCaret, (Size{7, 14}));
}

TEST_F(EditorTest, TabWalksToASiblingThatTakesTheFocus) {
    Window next;
    // The sibling shares the editor's frame and has WS_TABSTOP, which makes it a stop for the Tab
    // walk. The caret's area must stay as it was when the focus leaves.
    ASSERT_TRUE(next.Create(nullptr, "next", WS_CHILD | WS_VISIBLE | WS_TABSTOP, {0, 0, 10, 10}, &frame, 7));
    Open(100);
    Caret(10, 1);
    Key(VK_TAB);
    EXPECT_TRUE(next.HasFocus());
    EXPECT_EQ(editor.m_nCaretArea, 1);
}

TEST_F(EditorTest, InsertOpensAGapOnlyWhereThereIsRoom) {
    Open(100);
    Caret(10, 2);
    Key(VK_INSERT);
    EXPECT_EQ(Beeps(), 1u) << "no room right after Open";
    EXPECT_EQ(Bytes(), original);

    // Deleting shrinks the data but leaves the room in the block: 96 bytes used of 100.
    for (int i = 0; i < 4; ++i) Key(VK_DELETE);  // bytes 10..13 go
    ASSERT_EQ(editor.m_nDataSize, 96);
    editor.SetSelection(30, 40);
    // One Insert takes up all the room, here four zero bytes. The gap opens at the caret, byte 10,
    // not at the selection, which is only cleared.
    Key(VK_INSERT);
    EXPECT_EQ(editor.m_nDataSize, 100);
    EXPECT_EQ(editor.m_nCaretOffset, 10);
    EXPECT_EQ(editor.m_nSelStart, -1);
    std::vector<unsigned char> expected(original.begin(), original.begin() + 10);
    expected.insert(expected.end(), 4, 0);
    expected.insert(expected.end(), original.begin() + 14, original.end());
    EXPECT_EQ(Bytes(), expected);
}

TEST_F(EditorTest, DeleteRemovesAtTheCaretAndBeepsAtTheEnd) {
    Open(100);
    Caret(98, 2);
    Key(VK_DELETE);
    EXPECT_EQ(editor.m_nDataSize, 99);
    EXPECT_EQ(editor.m_pBuffer[98], original[99]);
    // This removes the last byte. The caret is then at the end position, 98, so the next Delete
    // has nothing to remove and beeps.
    Key(VK_DELETE);
    Key(VK_DELETE);
    EXPECT_EQ(editor.m_nDataSize, 98);
    EXPECT_EQ(Beeps(), 1u);
    editor.m_bAllowDelete = false;
    Caret(5, 2);
    Key(VK_DELETE);
    EXPECT_EQ(editor.m_nDataSize, 98);
}

TEST_F(EditorTest, TypingHexDigitsSetsANibbleAtATime) {
    Open(100);
    Caret(5, 2);
    // The 4 sets the high digit and moves to the low one; the c completes 0x4C and moves on to
    // byte 6. SetSelection below does not move the caret, so the refused g is tried on byte 6.
    Type("4c");
    EXPECT_EQ(editor.m_pBuffer[5], 0x4C);
    EXPECT_EQ(editor.m_nCaretOffset, 6);
    EXPECT_EQ(editor.m_nCaretArea, 2);
    editor.SetSelection(20, 30);
    Type("g");
    EXPECT_EQ(editor.m_pBuffer[6], original[6]);
    EXPECT_EQ(editor.m_nCaretOffset, 6);
    EXPECT_EQ(editor.m_nSelStart, -1) << "a refused character still clears the selection";
    std::vector<unsigned char> expected = original;
    expected[5] = 0x4C;
    EXPECT_EQ(Bytes(), expected);
}

TEST_F(EditorTest, TypingInTheCharacterColumnStoresAnyCode) {
    Open(100);
    Caret(0, 1);
    // Carriage return and Escape are stored as bytes in this column, not treated as commands, and
    // each code moves the caret one byte.
    Type("A\r\x1b");
    EXPECT_EQ(editor.m_pBuffer[0], 0x41);
    EXPECT_EQ(editor.m_pBuffer[1], 0x0D);
    EXPECT_EQ(editor.m_pBuffer[2], 0x1B);
    EXPECT_EQ(editor.m_nCaretOffset, 3);
    Caret(48, 0);
    Type("7");
    EXPECT_EQ(editor.m_pBuffer[48], original[48]) << "nothing is typed into the address column";
}

TEST_F(EditorTest, TypingAtTheEndAppendsOnlyWhileThereIsRoom) {
    Open(100);
    Caret(100, 2);
    Type("7");
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(editor.m_nDataSize, 100);

    Caret(0, 2);
    // Frees one byte of room at the end, so the same typing that was refused above can now append.
    Key(VK_DELETE);
    Caret(99, 2);
    Type("x");
    EXPECT_EQ(editor.m_nDataSize, 99) << "a refused character appends nothing";
    // The appended byte starts with a zero low digit, giving 0x70, and the caret waits on that
    // digit. The beep count is still the one from the full block, so neither the x nor the append
    // beeped.
    Type("7");
    EXPECT_EQ(editor.m_nDataSize, 100);
    EXPECT_EQ(editor.m_pBuffer[99], 0x70);
    EXPECT_EQ(editor.m_nCaretArea, 3);
    EXPECT_EQ(Beeps(), 1u);
}

TEST_F(EditorTest, AppendIntoRoomNeedsNoNewBlock) {
    Open(100);
    Caret(0, 2);
    Key(VK_DELETE);
    const unsigned char* block = editor.m_pBuffer;
    // Taken after the Delete, so it holds the 99 bytes that the append must leave untouched.
    std::vector<unsigned char> expected = Bytes();
    Caret(99, 1);
    hexedit::SetBlockAllocationFails(true);  // the byte goes into the block's room: no memory is asked for
    Type("Z");
    // The switch is not tied to this editor, so it is turned off before the checks. The same block
    // pointer then shows that the byte was added in place.
    hexedit::SetBlockAllocationFails(false);
    EXPECT_EQ(Beeps(), 0u);
    EXPECT_EQ(editor.m_pBuffer, block);
    expected.push_back('Z');
    EXPECT_EQ(Bytes(), expected);
    EXPECT_EQ(editor.m_nCaretOffset, 100);
}

TEST_F(EditorTest, BackspaceRemovesTheByteInFront) {
    Open(100);
    Caret(0, 3);
    Type("\b");
    EXPECT_EQ(Beeps(), 1u);
    // Byte 4 goes even though the caret is on a low digit, and the caret keeps that digit on the
    // new offset.
    Caret(5, 3);
    Type("\b");
    EXPECT_EQ(editor.m_nDataSize, 99);
    EXPECT_EQ(editor.m_nCaretOffset, 4);
    EXPECT_EQ(editor.m_nCaretArea, 3);
    EXPECT_EQ(editor.m_pBuffer[4], original[5]);
    // With a selection, Backspace removes the ten selected bytes instead of the one in front, and
    // the caret goes to the start of the gap, from 4 up to 10.
    editor.SetSelection(10, 20);
    Type("\b");
    EXPECT_EQ(editor.m_nDataSize, 89);
    EXPECT_EQ(editor.m_nCaretOffset, 10);
}

TEST_F(EditorTest, ControlCodesReachTheClipboardCommands) {
    Open(100);
    Caret(0, 2);
    editor.SetSelection(2, 4);
    hl::Char(editor, 3, true);  // Ctrl+C (as Ctrl+Shift+C arrives)
    std::vector<unsigned char> bin;
    ASSERT_TRUE(ReadClipboard(g_cfBinaryData, bin));
    EXPECT_EQ(bin, std::vector<unsigned char>(original.begin() + 2, original.begin() + 4));
    hl::Char(editor, 26, true);  // Ctrl+Z: nothing
    EXPECT_EQ(Bytes(), original);
    // Copy and Ctrl+Z have left the selection at 2 to 4, so Cut removes those two bytes. That
    // makes exactly the room the paste below needs.
    hl::Char(editor, 24, true);  // Ctrl+X
    EXPECT_EQ(editor.m_nDataSize, 98);
    Caret(50, 2);
    hl::Char(editor, 22, true);  // Ctrl+V: two bytes of room
    EXPECT_EQ(editor.m_nDataSize, 100);
    EXPECT_EQ(editor.m_pBuffer[50], original[2]);
    EXPECT_EQ(editor.m_pBuffer[51], original[3]);
    hl::Char(editor, 1, true);  // Ctrl+A is typed like any other code
    EXPECT_EQ(editor.m_pBuffer[50], original[2]) << "code 1 is not a hex digit";
    EXPECT_EQ(editor.m_nDataSize, 100);
}

// A disabled or read-only control takes no typing and no Backspace; the copy code still works,
// and the Delete and Insert keys do not look at either state.
TEST_F(EditorTest, DisabledOrReadOnlyIgnoresTyping) {
    for (const bool readOnly : {true, false}) {
        Open(100);
        if (readOnly)
            editor.ModifyStyle(0, ES_READONLY);
        else
            editor.EnableWindow(false);
        Caret(5, 2);
        editor.SetSelection(2, 4);
        Type("4");
        Type("\b");
        EXPECT_EQ(Bytes(), original) << readOnly;
        EXPECT_EQ(editor.m_nSelStart, 2) << "not even the selection is cleared";
        hl::Char(editor, 3, true);
        std::vector<unsigned char> bin;
        ASSERT_TRUE(ReadClipboard(g_cfBinaryData, bin));
        EXPECT_EQ(bin, std::vector<unsigned char>(original.begin() + 2, original.begin() + 4)) << readOnly;
        hl::Char(editor, 24, true);  // Cut refuses
        EXPECT_EQ(Bytes(), original) << readOnly;
        // Without a selection, Delete takes the single byte at the caret, and Insert then fills
        // that one byte of room, bringing the size back to 100.
        editor.SetSelection(-1, -1);
        Key(VK_DELETE);
        EXPECT_EQ(editor.m_nDataSize, 99) << readOnly;
        Key(VK_INSERT);
        EXPECT_EQ(editor.m_nDataSize, 100) << readOnly;
        // Both states are undone whichever was set, so the second pass tests the disabled window
        // without the read-only style.
        editor.ModifyStyle(ES_READONLY, 0);
        editor.EnableWindow(true);
    }
}

// Open is not called, so the test sets the size and focus itself. With no bytes, offset 0 is also
// the end position, and typing has no room to append.
TEST_F(EditorTest, KeysWithoutDataKeepTheCaretAtZero) {
    platform::headless::SetClientSize(editor, kWidth, 140);
    editor.SetFocus();
    Key(VK_DOWN);
    Key(VK_END, false, true);
    Key(VK_END, true, true);
    Type("4");
    EXPECT_EQ(editor.m_nCaretOffset, 0);
    EXPECT_EQ(editor.m_nDataSize, 0);
}

}  // namespace
}  // namespace hexedit_test
