#include "hexedit/key_nav.h"

#include <gtest/gtest.h>

namespace hexedit {
namespace {

struct StepCase {
    CaretPos from;
    int rows, steps;
    CaretPos expected;
};

TEST(KeyNav, StepCaretOverDigitsCharactersAndBounds) {
    // 16 bytes per row, 100 bytes.
    const StepCase cases[] = {
        {{5, 2}, 0, 1, {5, 3}},     // high to low digit of the same byte
        {{5, 3}, 0, 1, {6, 2}},     // low digit to the next byte's high digit
        {{6, 2}, 0, -1, {5, 3}},    // back to the previous low digit
        {{5, 3}, 0, -1, {5, 2}},
        {{0, 2}, 0, -1, {0, 3}},    // area changes before the clamp
        {{100, 2}, 0, 1, {100, 3}},
        {{100, 3}, 0, 1, {100, 2}},
        {{5, 1}, 0, -1, {4, 1}},
        {{0, 1}, 0, -1, {0, 1}},
        {{100, 1}, 0, 1, {100, 1}},
        {{5, 2}, -1, 0, {0, 2}},    // Up from offset 5
        {{90, 2}, 1, 0, {100, 2}},  // Down to the end position
        {{100, 2}, 1, 0, {100, 2}},
        {{90, 1}, 1, 0, {100, 1}},
        {{48, 0}, 1, 1, {48, 0}},   // the address column does not move
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(StepCaret(c.from, c.rows, c.steps, 16, 100), c.expected)
            << c.from.offset << "/" << c.from.area << " by " << c.rows << "," << c.steps;
}

TEST(KeyNav, RowEndsDigitsAndNibbles) {
    EXPECT_EQ(RowStart(97, 16), 96);
    EXPECT_EQ(RowLast(97, 16, 100), 100);
    EXPECT_EQ(RowLast(20, 16, 100), 31);
    EXPECT_EQ(RowLast(0, 16, 0), 0);

    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), -1);
    EXPECT_EQ(HexDigitValue('G'), -1);
    EXPECT_EQ(HexDigitValue(0x130), -1);

    EXPECT_EQ(WithHighNibble(0x0C, 4), 0x4C);
    EXPECT_EQ(WithHighNibble(0xFF, 0), 0x0F);
    EXPECT_EQ(WithLowNibble(0x40, 0xC), 0x4C);
    EXPECT_EQ(WithLowNibble(0xFF, 0), 0xF0);
}

TEST(KeyNav, TabSwitchesColumnsOrWalksTheFocus) {
    EXPECT_EQ(TabDecision(0, false), TabAction::ToHex);
    EXPECT_EQ(TabDecision(0, true), TabAction::ToHex);
    EXPECT_EQ(TabDecision(1, false), TabAction::FocusForward);
    EXPECT_EQ(TabDecision(1, true), TabAction::ToHex);
    EXPECT_EQ(TabDecision(2, false), TabAction::ToText);
    EXPECT_EQ(TabDecision(3, false), TabAction::ToText);
    EXPECT_EQ(TabDecision(3, true), TabAction::FocusBackward);
}

TEST(KeyNav, TopShowingOffset) {
    struct Case { int top, offset, rows, expected; };
    const Case cases[] = {
        {0, 100, 5, 32},      // 100 bytes, 5 rows: rows 2 to 6, the end on the last
        {0, 79, 5, 0},        // already on the last visible row
        {0, 80, 5, 16},
        {0, 1600, 10, 1456},  // 10 pages down
        {160, 20, 5, 16},     // above the view: that row at the top
        {0, 10, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TopShowingOffset(c.top, c.offset, 16, c.rows), c.expected) << c.top << " " << c.offset;
}

}  // namespace
}  // namespace hexedit
