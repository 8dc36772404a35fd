// The hex editor's geometry and scroll arithmetic as plain functions: column positions from one
// character width, rows that fit, the fit-to-width rule, vertical bar values, scroll requests,
// caret positions, the range-into-view top, and the texts drawn or reported. No window.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace hexedit {

// Which columns are shown and how wide the address is.
struct Columns {
    bool address = true;
    bool hex = true;
    bool text = true;
    bool longAddress = true;
};

// Caret areas: where the caret stands and which cells a selection is drawn in.
constexpr int kAreaAddress = 0;
constexpr int kAreaText = 1;
constexpr int kAreaHigh = 2;
constexpr int kAreaLow = 3;
// On a hex digit, high or low.
constexpr bool IsHexArea(int area) { return area == kAreaHigh || area == kAreaLow; }

// Three characters per byte must fit a 256-character row text.
constexpr int kMaxBytesPerRow = 85;

constexpr int AddressDigits(bool longAddress) { return longAddress ? 8 : 4; }

// A 64-bit intermediate held at the int range rather than wrapped.
constexpr int ClampToInt(std::int64_t v) {
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

// A font metric as measured; a font that measures nothing counts as 1 so nothing divides by 0.
constexpr int UsableMetric(int measured) { return measured > 0 ? measured : 1; }

// Client x of the three columns; hsPixels is the horizontal scroll in pixels.
struct ColumnX {
    int address = 0;
    int hex = 0;
    int text = 0;
    friend bool operator==(const ColumnX&, const ColumnX&) = default;
};
ColumnX ColumnPositions(const Columns& c, int bytesPerRow, int charWidth, int hsPixels);

// The width of a row in character cells: the horizontal scroll range.
int TotalWidthCells(const Columns& c, int bytesPerRow);

// Whole rows in the client height; a partial row at the bottom does not count.
constexpr int RowsVisible(int clientHeight, int rowHeight) {
    return rowHeight > 0 ? clientHeight / rowHeight : 0;
}
// Rows are drawn only while their top lies above this.
constexpr int BottomLimit(int clientHeight, int rowHeight) {
    return RowsVisible(clientHeight, rowHeight) * rowHeight;
}

// Bytes per row for a client width: two thirds of the width (less the address) for the hex
// column, kept within 1..kMaxBytesPerRow; unchanged with neither data column shown.
int FitBytesPerRow(const Columns& c, int clientWidth, int hexX, int charWidth, int current);

// Index of the row that holds the end position (offset dataSize).
constexpr int LastRow(int dataSize, int bytesPerRow) { return dataSize / bytesPerRow; }
// The first visible row when the end row is the last visible one.
constexpr int MaxTopRow(int dataSize, int bytesPerRow, int rowsVisible) {
    return LastRow(dataSize, bytesPerRow) - rowsVisible + 1;
}

// The vertical bar as the editor sets it, and the top it settles on. With all rows fitting the
// bar is inert (0..1, page 0: the defaults) and the top returns to 0; otherwise a top past the
// end is pulled back a row at a time to the last full view.
struct VerticalBar {
    bool enabled = false;
    int min = 0;
    int max = 1;
    int page = 0;
    int pos = 0;
    int top = 0;
    friend bool operator==(const VerticalBar&, const VerticalBar&) = default;
};
VerticalBar VerticalBarFor(int top, int dataSize, int bytesPerRow, int rowsVisible);

// What the vertical bar reported before a scroll request.
struct BarReading {
    int max = 0;
    int page = 0;
    int pos = 0;
    int trackPos = 0;
};
struct ScrollResult {
    int top = 0;
    int caret = 0;
    friend bool operator==(const ScrollResult&, const ScrollResult&) = default;
};
// One vertical scroll request (SB_LINEUP .. SB_THUMBTRACK; other codes change nothing). The caret
// moves with the view when caretFollows, goes to 0 on Page Up at the top, and always ends within
// 0..dataSize. The top may land past the end; VerticalBarFor pulls it back.
ScrollResult ApplyVerticalScroll(unsigned code, int top, int caret, bool caretFollows,
                                 int bytesPerRow, int rowsVisible, int dataSize,
                                 const BarReading& bar);

// The horizontal position a request asks for, within 0..max (the maximum, not max - page).
int HorizontalTarget(unsigned code, int pos, int page, int max, int trackPos);

// Division rounded toward minus infinity: an offset above the view gets a negative row.
constexpr int FloorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The caret's top-left corner for an offset and caret area, counted from the first visible byte
// at top; y saturates at the int range.
struct CaretPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const CaretPoint&, const CaretPoint&) = default;
};
CaretPoint CaretPointFor(int offset, int area, int top, int bytesPerRow, const ColumnX& x,
                         int charWidth, int rowHeight);

// The top that brings start..end into view, or nothing when the range already counts as in view
// (strictly below the first visible row and above the end of the view). A range longer than the
// view goes to the top; one above the view gets one row of context above it (not below 0); one
// below the view ends on the last visible row. A range whose rows fit in the view is always shown
// whole: then the context row, or the end position's row below an end on a row boundary, is left out.
std::optional<int> TopShowingRange(int start, int end, int top, int bytesPerRow, int rowsVisible);

// The address as drawn: value in upper-case hex, zero-filled to the digits, those digits only.
std::string AddressText(unsigned value, bool longAddress);
// One hex row: two digits and a blank per byte, then three blanks per missing byte. The forms
// with out reuse its storage, so a paint does not allocate per row.
void HexRowText(const unsigned char* bytes, int count, int bytesPerRow, std::string& out);
inline std::string HexRowText(const unsigned char* bytes, int count, int bytesPerRow) {
    std::string out;
    HexRowText(bytes, count, bytesPerRow, out);
    return out;
}
// Upper-case digits, as every hex form the editor draws or copies uses them.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";
// The character cell of a byte: printable ASCII as itself, anything else as '.'.
constexpr char CellChar(unsigned char b) {
    return (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
}
void CharRowText(const unsigned char* bytes, int count, std::string& out);
inline std::string CharRowText(const unsigned char* bytes, int count) {
    std::string out;
    CharRowText(bytes, count, out);
    return out;
}

// "0x%X－0x%X L:0x%X" in UTF-8 (U+FF0D between the ends), every value as an unsigned 32-bit
// number, so -1 prints as FFFFFFFF; the length is the distance between the ends as stored.
std::string SelectionStatusText(int start, int end);

// The visible rows [first, last) that a clip band from clipTop to clipBottom touches.
struct RowSpan {
    int first = 0;
    int last = 0;
    friend bool operator==(const RowSpan&, const RowSpan&) = default;
};
RowSpan RowsToPaint(int clipTop, int clipBottom, int rowHeight, int bottomLimit);

}  // namespace hexedit
