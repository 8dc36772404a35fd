// Tables for the hex editor's geometry, scroll and caret arithmetic and the texts it draws.
#include "hexedit/layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/types.h"

namespace hexedit {
namespace {

using namespace platform;

// With 7 pixel cells, eight address digits and a blank take 9 * 7 = 63 pixels, and 16 bytes at
// three cells each take 336, so characters start at 399. A hidden column gets the same x as the
// one after it, and scrolling shifts the three positions alike.
TEST(Layout, ColumnPositions) {
    struct Row {
        const char* name;
        Columns cols;
        int bytesPerRow;
        int hsPixels;
        ColumnX expected;
    };
    const Columns all{};
    const std::vector<Row> rows = {
        {"worked example", all, 16, 0, {0, 63, 399}},
        {"scrolled 3 cells", all, 16, 21, {-21, 42, 378}},
        {"short addresses", {true, true, true, false}, 16, 0, {0, 35, 371}},
        {"no address", {false, true, true, true}, 16, 14, {-14, -14, 322}},
        {"no hex", {true, false, true, true}, 16, 0, {0, 63, 63}},
        {"8 per row", all, 8, 0, {0, 63, 231}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ColumnPositions(r.cols, r.bytesPerRow, 7, r.hsPixels), r.expected) << r.name;
    }
}

// The full width is 9 + 16 * 3 + 16 = 73 cells. A partly visible row is not counted, so 100 pixels
// hold 7 rows of 14 and the limit is 98.
TEST(Layout, TotalWidthAndRows) {
    EXPECT_EQ(TotalWidthCells({}, 16), 73);  // 511 pixels at 7
    EXPECT_EQ(TotalWidthCells({true, true, true, false}, 16), 69);
    EXPECT_EQ(TotalWidthCells({false, true, false, true}, 16), 48);
    EXPECT_EQ(TotalWidthCells({false, false, true, true}, 16), 16);

    EXPECT_EQ(RowsVisible(100, 14), 7);
    EXPECT_EQ(BottomLimit(100, 14), 98);
    EXPECT_EQ(RowsVisible(13, 14), 0);
    EXPECT_EQ(RowsVisible(100, 0), 0);
    // Metrics of zero or less are raised to 1, which keeps them usable as divisors.
    EXPECT_EQ(UsableMetric(0), 1);
    EXPECT_EQ(UsableMetric(-3), 1);
    EXPECT_EQ(UsableMetric(7), 7);
}

// With both columns shown, hex gets two thirds of the width right of hexX: (693 - 63) * 2 / 3 =
// 420 pixels, and 420 / 21 = 20 bytes. A single column gets the whole width. The result stays
// within 1 and kMaxBytesPerRow, and the last argument, 12, is returned when neither column is
// shown.
TEST(Layout, FitBytesPerRow) {
    struct Row {
        const char* name;
        Columns cols;
        int clientWidth;
        int hexX;
        int charWidth;
        int expected;
    };
    const std::vector<Row> rows = {
        {"two thirds of 630 px", {}, 693, 63, 7, 20},
        {"narrower than a byte", {}, 70, 63, 7, 1},
        {"negative width left", {}, 10, 63, 7, 1},
        {"wide window stops at 85", {}, 4000, 63, 7, kMaxBytesPerRow},
        {"characters only", {false, false, true, true}, 70, 0, 7, 10},
        {"hex only", {false, true, false, true}, 210, 0, 7, 10},
        {"neither column keeps the width", {false, false, false, true}, 700, 0, 7, 12},
        {"font measuring 0", {false, false, true, true}, 50, 0, 0, 50},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FitBytesPerRow(r.cols, r.clientWidth, r.hexX, r.charWidth, 12), r.expected)
            << r.name;
    }
}

// The end position needs a row too: 100 bytes reach row 100 / 16 = 6, so with 5 visible rows the
// last top row is 6 - 5 + 1 = 2. The page is one less than the visible rows and not below 0. For
// top 88, row 5 is pulled back to 2 while the remainder 8 is kept, giving 2 * 16 + 8 = 40.
TEST(Layout, VerticalBar) {
    struct Row {
        const char* name;
        int top, dataSize, bytesPerRow, rowsVisible;
        VerticalBar expected;
    };
    const std::vector<Row> rows = {
        // n = 6, maxTop = 2: range 0..5, page 4.
        {"100 bytes, 5 rows", 0, 100, 16, 5, {true, 0, 5, 4, 0, 0}},
        {"at the end", 32, 100, 16, 5, {true, 0, 5, 4, 2, 32}},
        {"past the end pulled back", 96, 100, 16, 5, {true, 0, 5, 4, 2, 32}},
        {"all rows fit", 0, 100, 16, 7, {false, 0, 1, 0, 0, 0}},
        {"all fit, top returns to 0", 48, 100, 16, 7, {false, 0, 1, 0, 0, 0}},
        {"end row just fits", 0, 96, 16, 7, {false, 0, 1, 0, 0, 0}},
        {"end row one over", 0, 112, 16, 7, {true, 0, 6, 6, 0, 0}},
        {"off-row top keeps its remainder", 88, 100, 16, 5, {true, 0, 5, 4, 2, 40}},
        {"client below one row", 0, 100, 16, 0, {true, 0, 5, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(VerticalBarFor(r.top, r.dataSize, r.bytesPerRow, r.rowsVisible), r.expected)
            << r.name;
    }
}

// Each result is the new top and the new caret. Page up moves by the 5 visible rows, 96 - 80 = 16,
// while page down moves by the bar's page of 4 rows, 0 + 64, and not past the bar's maximum: from
// position 3 only 2 rows remain, so 48 becomes 80. A following caret moves along and is held
// within 0 and the data size.
TEST(Layout, VerticalScrollRequests) {
    // 100 bytes, 16 per row, 5 visible rows: the bar is 0..5 with page 4.
    struct Row {
        const char* name;
        unsigned code;
        int top, caret;
        bool follows;
        int pos, trackPos;
        ScrollResult expected;
    };
    const std::vector<Row> rows = {
        {"line up at the top", SB_LINEUP, 0, 5, false, 0, 0, {0, 5}},
        {"line up", SB_LINEUP, 32, 40, false, 2, 2, {16, 40}},
        {"line up off-row stops at 0", SB_LINEUP, 8, 40, false, 0, 0, {0, 40}},
        {"line down", SB_LINEDOWN, 0, 5, false, 0, 0, {16, 5}},
        {"line down at the last position", SB_LINEDOWN, 32, 5, false, 2, 2, {32, 5}},
        {"line down, caret follows", SB_LINEDOWN, 0, 10, true, 0, 0, {16, 26}},
        {"page up at the top sends the caret to 0", SB_PAGEUP, 0, 50, true, 0, 0, {0, 0}},
        {"page up by the visible rows", SB_PAGEUP, 96, 99, true, 6, 6, {16, 19}},
        {"page up not below 0", SB_PAGEUP, 32, 40, false, 2, 2, {0, 40}},
        {"page down by the page", SB_PAGEDOWN, 0, 3, false, 0, 0, {64, 3}},
        {"page down stops at the maximum", SB_PAGEDOWN, 48, 3, false, 3, 3, {80, 3}},
        {"page down, caret follows past the end", SB_PAGEDOWN, 48, 90, true, 3, 3, {80, 100}},
        {"thumb track", SB_THUMBTRACK, 0, 3, false, 0, 2, {32, 3}},
        {"thumb position changes nothing", SB_THUMBPOSITION, 16, 3, false, 1, 2, {16, 3}},
        {"top changes nothing", SB_TOP, 32, 40, true, 2, 2, {32, 40}},
        {"bottom changes nothing", SB_BOTTOM, 16, 3, true, 1, 1, {16, 3}},
        {"end scroll changes nothing", SB_ENDSCROLL, 16, 3, false, 1, 1, {16, 3}},
        {"posted refresh code", 0xFFFF, 16, 3, false, 1, 1, {16, 3}},
        {"caret below 0 raised", SB_LINEUP, 32, -5, false, 2, 2, {16, 0}},
    };
    for (const Row& r : rows) {
        // The bar's maximum and page are fixed; only its position and track position vary by row.
        const BarReading bar{5, 4, r.pos, r.trackPos};
        EXPECT_EQ(ApplyVerticalScroll(r.code, r.top, r.caret, r.follows, 16, 5, 100, bar),
                  r.expected)
            << r.name;
    }
}

// Only thumb tracking uses the track position, passed as 40 for every row. Paging is limited to
// the range, so 60 + 20 stops at 73 and 5 - 20 at 0.
TEST(Layout, HorizontalTarget) {
    struct Row {
        const char* name;
        unsigned code;
        int pos;
        int expected;
    };
    // Range 0..73, page 20.
    const std::vector<Row> rows = {
        {"line left at 0", SB_LINELEFT, 0, 0},
        {"line left", SB_LINELEFT, 5, 4},
        {"line right", SB_LINERIGHT, 5, 6},
        {"page left", SB_PAGELEFT, 25, 5},
        {"page left below 0", SB_PAGELEFT, 5, 0},
        {"page right", SB_PAGERIGHT, 5, 25},
        {"page right near the end stops at the maximum", SB_PAGERIGHT, 60, 73},
        {"thumb track", SB_THUMBTRACK, 5, 40},
        {"end scroll", SB_ENDSCROLL, 5, 5},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(HorizontalTarget(r.code, r.pos, 20, 73, 40), r.expected) << r.name;
    }
}

// The row is counted from the top offset and the column from the remainder: offset 100 is row 6,
// byte 4, giving x 63 + 4 * 21 = 147 and y 6 * 14 = 84. The low digit sits one cell further right
// than the high one.
TEST(Layout, CaretPoint) {
    struct Row {
        const char* name;
        int offset, area, top;
        CaretPoint expected;
    };
    const ColumnX x{0, 63, 399};
    const std::vector<Row> rows = {
        {"address column", 48, 0, 0, {0, 42}},
        {"character 11", 11, 1, 0, {476, 0}},
        {"high digit of byte 5", 5, 2, 0, {168, 0}},
        {"low digit of byte 5", 5, 3, 0, {175, 0}},
        {"row above the view is negative", 11, 1, 16, {476, -14}},
        {"end position of 100 bytes", 100, 2, 0, {147, 84}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CaretPointFor(r.offset, r.area, r.top, 16, x, 7, 14), r.expected) << r.name;
    }
    // One byte per row: 200 million rows away is farther than an int of pixels reaches.
    EXPECT_EQ(CaretPointFor(200'000'000, 2, 0, 1, x, 7, 14), (CaretPoint{63, INT_MAX}));
    // 200,000,000 rows * 14 pixels is 2,800,000,000, beyond an int, so y has to be limited at both
    // ends instead of overflowing.
    EXPECT_EQ(CaretPointFor(0, 2, 200'000'000, 1, x, 7, 14), (CaretPoint{63, INT_MIN}));
    // Rounds down, where C++ division would truncate -5 / 16 to 0 and merge the row above with row
    // 0.
    EXPECT_EQ(FloorDiv(-5, 16), -1);
    EXPECT_EQ(FloorDiv(-16, 16), -1);
    EXPECT_EQ(FloorDiv(-17, 16), -2);
    EXPECT_EQ(FloorDiv(17, 16), 1);
}

// Nullopt means the view may stay; a value is the new top, even when it equals the old one. Below
// the view, 210 is on row 13, so the top is row 13 - 4 = 9, offset 144. Above it, 512 is row 32
// and one row of context gives 31 * 16 = 496. When both ends cannot fit, the first row wins.
TEST(Layout, TopShowingRange) {
    // 16 bytes per row, 5 visible rows (a view of 80 bytes).
    struct Row {
        const char* name;
        int start, end, top;
        std::optional<int> expected;
    };
    const std::vector<Row> rows = {
        {"below the view: its last row at the bottom", 200, 210, 0, 144},
        {"above the view: one row of context", 16, 20, 160, 0},
        {"longer than the view: first row at the top", 400, 500, 0, 400},
        {"on the first visible row counts as out of view", 160, 170, 160, 96},
        {"far above the view is brought into it", 512, 520, 1000, 496},
        {"above the view at the start of the data", 0, 4, 64, 0},
        {"inside the view", 20, 40, 0, std::nullopt},
        {"ending on the last visible row is out of view", 20, 70, 0, 0},
        {"as many rows as the view, above it: no room for context", 400, 480, 800, 400},
        {"one row fewer than the view, above it: context fits", 400, 464, 800, 384},
        {"as many rows as the view, below it: the end row gives way", 400, 480, 0, 400},
        {"as many rows as the view, from its own top: it stays", 400, 480, 400, 400},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(TopShowingRange(r.start, r.end, r.top, 16, 5), r.expected) << r.name;
    }
    // After the move, a range above the view counts as in view.
    EXPECT_EQ(TopShowingRange(512, 520, 496, 16, 5), std::nullopt);
}

// Missing bytes are filled with three blanks each, so a short last row is as wide as a full one.
// In the character column 0x20 and 0x7E appear as themselves, while 0x00, 0x7F and 0xFF become
// dots.
TEST(Layout, DrawnTexts) {
    EXPECT_EQ(AddressText(0, true), "00000000");
    EXPECT_EQ(AddressText(0x20, true), "00000020");
    EXPECT_EQ(AddressText(0xFFFFFFFFu, true), "FFFFFFFF");
    EXPECT_EQ(AddressText(0xABC, false), "0ABC");

    const unsigned char bytes[] = {0x4C, 0x01, 0x0A, 0xFF};
    EXPECT_EQ(HexRowText(bytes, 4, 4), "4C 01 0A FF ");
    EXPECT_EQ(HexRowText(bytes, 2, 4), "4C 01       ");

    const unsigned char chars[] = {0x41, 0x00, 0x7E, 0x7F, 0xFF, 0x20};
    EXPECT_EQ(CharRowText(chars, 6), "A.~.. ");
    EXPECT_EQ(CharRowText(chars, 0), "");
}

// The ends are printed as unsigned 32-bit hex, so -1 reads 0xFFFFFFFF. The length is the signed
// distance without its sign: 5 to 4 gives 1, and 10 to -1 gives 11, or 0xB.
TEST(Layout, SelectionStatusText) {
    struct Row {
        int start, end;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {12, 16, "0xC－0x10 L:0x4"},
        {20, 20, "0x14－0x14 L:0x0"},
        {150, 170, "0x96－0xAA L:0x14"},
        {-1, -1, "0xFFFFFFFF－0xFFFFFFFF L:0x0"},
        {5, 4, "0x5－0x4 L:0x1"},
        {2, 101, "0x2－0x65 L:0x63"},
        {10, -1, "0xA－0xFFFFFFFF L:0xB"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(SelectionStatusText(r.start, r.end), r.expected) << r.start << "," << r.end;
    }
}

// The span is half-open: the first row is rounded down and the end rounded up, so 20..30 gives 20
// / 14 = 1 up to 3. The bottom limit caps the end, so a clip holding just the partial row gives
// the empty span 7..7.
TEST(Layout, RowsToPaint) {
    struct Row {
        const char* name;
        int clipTop, clipBottom, bottomLimit;
        RowSpan expected;
    };
    const std::vector<Row> rows = {
        {"whole client of 100", 0, 100, 98, {0, 7}},
        {"band inside rows 1 and 2", 20, 30, 98, {1, 3}},
        {"band on a row edge", 28, 42, 98, {2, 3}},
        {"only the partial row", 98, 100, 98, {7, 7}},
        {"1000 x 800 client", 0, 800, 798, {0, 57}},
        {"empty clip", 0, 0, 98, {0, 0}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(RowsToPaint(r.clipTop, r.clipBottom, 14, r.bottomLimit), r.expected) << r.name;
    }
}

}  // namespace
}  // namespace hexedit
