/*
 * Checks how a client pixel becomes a cell, row, byte offset and area, and how an offset and area
 * become the end of a selection. No window is needed: the tests fill a plain geometry, change
 * single fields and compare whole results. Areas are 0 for addresses, 1 for characters, 2 and 3
 * for the high and low hex digit. A default Hit stands for a point on no column.
 */
#include "hexedit/hit_test.h"

#include <gtest/gtest.h>

namespace hexedit {
namespace {

// 8-digit addresses, 16 bytes per row, 7 x 14 pixel cells, no horizontal scrolling.
HitGeometry Geometry(int dataSize, int top = 0) {
    HitGeometry g;
    g.dataSize = dataSize;
    // The offset shown on the first visible row; a hit's row counts from there.
    g.topOffset = top;
    return g;
}

struct HitCase {
    const char* name;
    int dataSize;
    int x, y;
    Hit expected;
};

// Shows the row's name, not its bytes, in test listings.
inline void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class HitTestTable : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTestTable, CellOffsetAndArea) {
    const HitCase& c = GetParam();
    EXPECT_EQ(HitTestPoint(Geometry(c.dataSize), c.x, c.y), c.expected) << c.name;
}

// A hit on a blank reports the cell of the digit or character after it: x 60 is cell 60 / 7 = 8,
// but the result is cell 9. Past the data, both offset and cell move to the end position: 100 is
// row 6, byte 4, so the high digit is at cell 9 + 3 * 4 = 21 and the character at 57 + 4 = 61.
INSTANTIATE_TEST_SUITE_P(
    WorkedExample, HitTestTable,
    ::testing::Values(
        HitCase{"blank after the address is byte 16's high digit", 200, 60, 20, {true, 9, 1, 16, 2}},
        HitCase{"low digit", 200, 70, 20, {true, 10, 1, 16, 3}},
        HitCase{"blank after byte 16 is byte 17's high digit", 200, 77, 20, {true, 12, 1, 17, 2}},
        HitCase{"blank after byte 3 is byte 4's high digit", 200, 140, 0, {true, 21, 0, 4, 2}},
        HitCase{"blank after the hex column is the first character", 200, 395, 0, {true, 57, 0, 0, 1}},
        HitCase{"last character of the row", 200, 508, 0, {true, 72, 0, 15, 1}},
        HitCase{"right of the character column", 200, 511, 0, {}},
        HitCase{"address column", 200, 30, 42, {true, 0, 3, 48, 0}},
        HitCase{"address column past the data keeps the row's offset", 40, 30, 42, {true, 0, 3, 48, 0}},
        HitCase{"hex past the end goes to the end position", 100, 300, 150, {true, 21, 6, 100, 2}},
        HitCase{"character past the end goes to the end position", 100, 67 * 7, 6 * 14, {true, 61, 6, 100, 1}},
        HitCase{"left of the window", 200, -1, 5, {}},
        HitCase{"above the window", 200, 5, -1, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Hidden or shortened columns shift those to their right. Geometry is rebuilt before each change
// so that the settings do not add up.
TEST(HitTest, ColumnsFollowHorizontalScrollAndHiddenColumns) {
    HitGeometry g = Geometry(200);
    g.addressX = -21;  // scrolled three cells to the right
    EXPECT_EQ(HitTestPoint(g, 6 * 7, 0), (Hit{true, 6, 0, 0, 2})) << "byte 0's high digit moved to cell 6";
    EXPECT_EQ(HitTestPoint(g, 54 * 7, 0), (Hit{true, 54, 0, 0, 1}));

    g = Geometry(200);
    g.showAddress = false;
    EXPECT_EQ(HitTestPoint(g, 0, 0), (Hit{true, 0, 0, 0, 2}));
    EXPECT_EQ(HitTestPoint(g, 3 * 7, 14), (Hit{true, 3, 1, 17, 2}));
    EXPECT_EQ(HitTestPoint(g, 48 * 7, 0), (Hit{true, 48, 0, 0, 1})) << "character column at cell 48";

    g = Geometry(200);
    // Four digits and a blank put the hex column at cell 5 instead of 9.
    g.longAddress = false;
    EXPECT_EQ(HitTestPoint(g, 5 * 7, 0), (Hit{true, 5, 0, 0, 2}));
    EXPECT_EQ(HitTestPoint(g, 3 * 7, 0).area, 0);

    g = Geometry(200);
    g.showText = false;
    EXPECT_FALSE(HitTestPoint(g, 57 * 7, 0).onColumn);
    g = Geometry(200);
    g.showHex = false;
    EXPECT_EQ(HitTestPoint(g, 9 * 7, 0), (Hit{true, 9, 0, 0, 1}));
}

TEST(HitTest, RowsCountFromTheTopOffsetAndMetricsZeroHitNothing) {
    EXPECT_EQ(HitTestPoint(Geometry(100, 32), 63, 14), (Hit{true, 9, 1, 48, 2}));
    // End position on the row counted from the top: 100 / 16 - 32 / 16 = 4.
    EXPECT_EQ(HitTestPoint(Geometry(100, 32), 63, 140), (Hit{true, 21, 4, 100, 2}));
    HitGeometry g = Geometry(100);
    // A zero cell width must give a miss rather than reach a division by it.
    g.charWidth = 0;
    EXPECT_FALSE(HitTestPoint(g, 63, 0).onColumn);
}

TEST(HitTest, SelectionEndIsPastTheByteOnlyOnHexDigits) {
    EXPECT_EQ(SelectionEndAt(5, 2), 6);
    EXPECT_EQ(SelectionEndAt(5, 3), 6);
    EXPECT_EQ(SelectionEndAt(5, 1), 5);
    EXPECT_EQ(SelectionEndAt(5, 0), 5);
    // The pointer's end: on the hex column's end position it stays at the data's end.
    EXPECT_EQ(PointerSelectionEndAt(99, 2, 100), 100);
    EXPECT_EQ(PointerSelectionEndAt(100, 2, 100), 100);
    EXPECT_EQ(PointerSelectionEndAt(100, 3, 100), 100);
    EXPECT_EQ(PointerSelectionEndAt(100, 1, 100), 100);
    // In the address column the end is not limited to the data, so row offset 48 stands although
    // there are 40 bytes.
    EXPECT_EQ(PointerSelectionEndAt(48, 0, 40), 48);
}

}  // namespace
}  // namespace hexedit
