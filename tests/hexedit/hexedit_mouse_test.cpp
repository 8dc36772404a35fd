// Clicks, Shift+clicks and drags on the hex editor, with the status text a drag writes.
#include "interaction_fixture.h"

namespace hexedit_test {
namespace {

using platform::MK_LBUTTON;
using platform::MK_SHIFT;
using platform::Point;
namespace hl = platform::headless;

// Adds a drag gesture to the editor fixture. The tests here check the editor's own fields as well
// as the headless window's state, because the caret position and its visibility are kept in both
// places.
class MouseTest : public EditorTest {
protected:
    // The drag answer has to be set before the press, because the press decides whether a drag
    // starts. Without it the same press and move leave no selection, as
    // MovesWithoutTheButtonOrWithoutASelectionDoNothing shows.
    void Drag(Point from, Point to) {
        hl::AnswerDragDetect(true);
        hl::MouseDown(editor, from);
        hl::MouseMove(editor, to);
        hl::MouseUp(editor, to);
    }
};

// The range is kept in the order of the drag, not sorted, so selEnd is below selStart for a
// backward drag.
struct DragCase {
    const char* name;
    Point from, to;
    int selStart, selEnd;
    const char* status;
};

// Shows the row's name, not its bytes, in test listings.
inline void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

// MouseTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class DragTable : public MouseTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTable, SelectsAndReportsTheRange) {
    const DragCase& c = GetParam();
    Open(100);
    Drag(c.from, c.to);
    EXPECT_EQ(editor.m_nSelStart, c.selStart);
    EXPECT_EQ(editor.m_nSelEnd, c.selEnd);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(platform::Window::GetCapture(), nullptr) << "released with the button";
    EXPECT_FALSE(CaretShown()) << "no caret while a selection stands";
    EXPECT_EQ(Bytes(), original);
}

// On a hex digit the end is one past the byte under the pointer; on a character it is that byte.
// Backward from byte 5 to byte 3 therefore ends at 3 + 1 = 4, with length 1. Across rows, byte 1
// of row 2 is 2 * 16 + 1 = 33, so the end is 34 (0x22) and the length 34 - 14 = 20 (0x14).
INSTANTIATE_TEST_SUITE_P(
    Drags, DragTable,
    ::testing::Values(
        DragCase{"hex forward includes the byte under the pointer", HighDigit(2), LowDigit(5), 2, 6, "0x2－0x6 L:0x4"},
        DragCase{"hex backward", HighDigit(5), HighDigit(3), 5, 4, "0x5－0x4 L:0x1"},
        DragCase{"characters forward stop in front of the pointer", Character(2), Character(5), 2, 5,
                 "0x2－0x5 L:0x3"},
        DragCase{"characters backward", Character(5), Character(2), 5, 2, "0x5－0x2 L:0x3"},
        DragCase{"hex past the end stops at the data's end", HighDigit(2), HighDigit(10, 8), 2, 100,
                 "0x2－0x64 L:0x62"},
        DragCase{"hex from 0x5A past the end", HighDigit(10, 5), HighDigit(10, 8), 90, 100, "0x5A－0x64 L:0xA"},
        DragCase{"hex onto the last byte", HighDigit(10, 5), LowDigit(3, 6), 90, 100, "0x5A－0x64 L:0xA"},
        DragCase{"across rows", HighDigit(14), HighDigit(1, 2), 14, 34, "0xE－0x22 L:0x14"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The caret lands on the cell that was hit, not on the raw pointer position. Its width is one 7
// pixel cell on digits and characters, but 8 * 7 = 56 in the address column, where it covers the
// whole address.
TEST_F(MouseTest, ClicksPlaceTheCaretWhereTheCellIs) {
    Open(100);
    struct Case { Point p; int offset, area; Point caretAt; int caretWidth; };
    const Case cases[] = {
        {{57, 1}, 0, 2, {63, 0}, 7},     // the blank after the address: byte 0's high digit
        {{140, 1}, 4, 2, {147, 0}, 7},   // the blank after byte 3: byte 4's high digit
        {{395, 1}, 0, 1, {399, 0}, 7},   // the blank after the hex column: first character
        {{30, 43}, 48, 0, {0, 42}, 56},  // the address column, row 3: the address caret
        {{300, 130}, 100, 2, {63 + 21 * 4, 6 * 14}, 7},  // past the end: the end position
    };
    // The clicks run on one editor without a reset, so each case also starts from the caret the
    // previous one left.
    for (const Case& c : cases) {
        hl::MouseDown(editor, c.p);
        hl::MouseUp(editor, c.p);
        EXPECT_EQ(editor.m_nCaretOffset, c.offset) << c.p.x << "," << c.p.y;
        EXPECT_EQ(editor.m_nCaretArea, c.area);
        EXPECT_EQ(editor.m_ptCaretPos, c.caretAt);
        EXPECT_EQ(platform::Window::Caret().pos, c.caretAt);
        EXPECT_EQ(editor.m_sizeCaret, (platform::Size{c.caretWidth, 14}));
        EXPECT_TRUE(CaretShown());
        EXPECT_EQ(editor.m_nSelStart, -1);
    }
}

// y 43 lies in row 3, whose offset 3 * 16 = 48 is beyond the 40 bytes. Unlike a hex or character
// hit, an address hit is not pulled back to the data's end.
TEST_F(MouseTest, AddressClickBelowTheDataKeepsTheRowOffset) {
    Open(40);
    hl::MouseDown(editor, {30, 43});
    EXPECT_EQ(editor.m_nCaretOffset, 48);
    EXPECT_EQ(editor.m_nCaretArea, 0);
}

// The columns end at 73 cells * 7 = 511 pixels, so x 520 hits none of them.
TEST_F(MouseTest, ClickOnNoColumnKeepsTheCaretButClearsTheSelection) {
    Open(100);
    Caret(7, 3);
    editor.SetSelection(2, 9);
    hl::MouseDown(editor, {520, 5});
    EXPECT_EQ(editor.m_nCaretOffset, 7);
    EXPECT_EQ(editor.m_nCaretArea, 3);
    EXPECT_EQ(editor.m_nSelStart, -1);
    EXPECT_EQ(editor.m_nSelEnd, -1);
}

// The caret is the anchor. Byte 20's low digit gives the end 21, while the caret itself stays on
// 20, which is why the second Shift+click starts at 20 and not 21.
TEST_F(MouseTest, ShiftClickSelectsFromTheCaretWithoutStatusOrCaret) {
    Open(100);
    Caret(10, 2);
    const std::string before = Status();
    hl::MouseDown(editor, LowDigit(4, 1), MK_LBUTTON | MK_SHIFT);  // byte 20's low digit
    hl::MouseUp(editor, LowDigit(4, 1));
    EXPECT_EQ(editor.m_nSelStart, 10);
    EXPECT_EQ(editor.m_nSelEnd, 21);
    EXPECT_EQ(Status(), before);
    EXPECT_FALSE(CaretShown());

    // A further Shift+click takes the caret the last one left as the new anchor.
    hl::MouseDown(editor, Character(2), MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(editor.m_nSelStart, 20);
    EXPECT_EQ(editor.m_nSelEnd, 2);
}

// Byte 10 of row 8 would be offset 138, so the hit becomes the end position 100. The usual step
// past a hex byte is not added there, or the end would be 101.
TEST_F(MouseTest, ShiftClickPastTheEndInTheHexColumnEndsAtTheData) {
    Open(100);
    Caret(10, 2);
    hl::MouseDown(editor, HighDigit(10, 8), MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(editor.m_nSelStart, 10);
    EXPECT_EQ(editor.m_nSelEnd, 100);
}

TEST_F(MouseTest, ShiftClickOnNoColumnAnchorsWithoutAnEnd) {
    Open(100);
    Caret(10, 2);
    // Taken before the click, since the paint count only shows a repaint by growing.
    const int paints = hl::Record(editor).paints;
    hl::MouseDown(editor, {520, 5}, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(editor.m_nSelStart, 10);
    EXPECT_EQ(editor.m_nSelEnd, -1);
    EXPECT_GT(hl::Record(editor).paints, paints) << "the band 0..anchor shows at once";
    // Delete takes the missing end as offset 0.
    Key(platform::VK_DELETE);
    EXPECT_EQ(editor.m_nDataSize, 90);
    EXPECT_EQ(Bytes(), std::vector<unsigned char>(original.begin() + 10, original.end()));
}

// Clearing a selection does not rewrite the pane, so the drag's text outlives its selection.
TEST_F(MouseTest, PlainClickAfterADragClearsAndRepaintsButKeepsTheStatus) {
    Open(100);
    Drag(HighDigit(2), HighDigit(5));
    const int paints = hl::Record(editor).paints;
    hl::MouseDown(editor, HighDigit(9));
    hl::MouseUp(editor, HighDigit(9));
    EXPECT_EQ(editor.m_nSelStart, -1);
    EXPECT_GT(hl::Record(editor).paints, paints);
    EXPECT_EQ(Status(), "0x2－0x6 L:0x4");
    EXPECT_EQ(editor.m_nCaretOffset, 9);
    EXPECT_TRUE(CaretShown());
}

TEST_F(MouseTest, DraggingAboveOrBelowScrollsOneRowPerMessage) {
    Open(1600);  // 100 rows, 10 visible
    for (int i = 0; i < 5; ++i) hl::Wheel(editor, -120);
    // The offsets below are all worked out from this top: five wheel notches of one 16 byte row
    // each.
    ASSERT_EQ(editor.m_nTopOffset, 80);
    hl::AnswerDragDetect(true);
    // Byte 3 of visible row 2 is 80 + 2 * 16 + 3 = 115, and this anchor stays put while the view
    // scrolls under the pointer.
    hl::MouseDown(editor, HighDigit(3, 2));
    EXPECT_EQ(platform::Window::GetCapture(), &editor) << "pointer messages keep coming from outside";
    const int x = HighDigit(5).x;
    hl::MouseMove(editor, {x, -20});
    EXPECT_EQ(editor.m_nTopOffset, 64);
    hl::MouseMove(editor, {x, -20});
    EXPECT_EQ(editor.m_nTopOffset, 48);
    EXPECT_EQ(editor.m_nSelStart, 115);
    EXPECT_EQ(editor.m_nSelEnd, 48 + 5 + 1) << "the end follows the pointer on the top row";
    hl::MouseMove(editor, {x, 200});
    EXPECT_EQ(editor.m_nTopOffset, 64);
    EXPECT_EQ(editor.m_nSelEnd, 64 + 9 * 16 + 5 + 1) << "the end on the last visible row";
    // Left or right of the window: no scrolling.
    hl::MouseMove(editor, {-30, 50});
    hl::MouseMove(editor, {900, 50});
    EXPECT_EQ(editor.m_nTopOffset, 64);
    hl::MouseUp(editor, {900, 50});
    EXPECT_EQ(platform::Window::GetCapture(), nullptr);
}

// AnswerDragDetect(true) is left out on purpose, so the press only places the caret. The second
// half passes 0 as the button flags and shows that an existing selection is not extended by plain
// hovering.
TEST_F(MouseTest, MovesWithoutTheButtonOrWithoutASelectionDoNothing) {
    Open(100);
    hl::MouseDown(editor, HighDigit(3));  // released in place: no drag
    hl::MouseMove(editor, HighDigit(8));
    EXPECT_EQ(editor.m_nSelStart, -1);
    editor.SetSelection(1, 4);
    hl::MouseMove(editor, HighDigit(8), 0);
    EXPECT_EQ(editor.m_nSelEnd, 4);
}

// The direct call to OnLButtonDblClk shows that the handler itself leaves the caret alone; the
// move to byte 9 comes from the first click of the pair.
TEST_F(MouseTest, DoubleClickActsAsItsFirstClickAlone) {
    Open(100);
    hl::DoubleClick(editor, HighDigit(9));
    EXPECT_EQ(editor.m_nCaretOffset, 9);
    EXPECT_EQ(editor.m_nSelStart, -1);
    EXPECT_TRUE(CaretShown());
    Caret(3, 1);
    editor.OnLButtonDblClk(MK_LBUTTON, HighDigit(12));
    EXPECT_EQ(editor.m_nCaretOffset, 3);
    EXPECT_EQ(editor.m_nCaretArea, 1);
}

// Open is skipped to keep the editor without data, so the client size that Open would set has to
// be given here.
TEST_F(MouseTest, WithoutDataAClickOnlyTakesTheFocus) {
    platform::headless::SetClientSize(editor, kWidth, 140);
    hl::MouseDown(editor, HighDigit(2));
    hl::MouseMove(editor, HighDigit(4));
    EXPECT_TRUE(editor.HasFocus());
    EXPECT_EQ(editor.m_nCaretOffset, 0);
    EXPECT_EQ(editor.m_nSelStart, -1);
}

}  // namespace
}  // namespace hexedit_test
