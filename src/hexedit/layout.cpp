/*
 * Does the arithmetic behind the editor's layout, scrolling and drawing on plain numbers and byte
 * pointers, with no window involved. Positions of columns and caret are in pixels, scroll bar
 * positions in rows or character cells, and tops and carets in byte offsets. CHexEditor passes in
 * its current state, stores the results and does the drawing itself. Several steps are computed in
 * 64 bits and narrowed at the end, so that large offsets do not overflow.
 */
#include "layout.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/types.h"

namespace hexedit {

ColumnX ColumnPositions(const Columns& c, int bytesPerRow, int charWidth, int hsPixels) {
    // The extra cell is the blank after the address. With the address hidden, 16 bytes per row,
    // 7-pixel characters and a scroll of 14, hex starts at -14 and text at 336 - 14 = 322.
    const int a = c.address ? (AddressDigits(c.longAddress) + 1) * charWidth : 0;
    ColumnX x;
    x.address = -hsPixels;
    x.hex = a - hsPixels;
    x.text = c.hex ? a + 3 * bytesPerRow * charWidth - hsPixels : a - hsPixels;
    return x;
}

int TotalWidthCells(const Columns& c, int bytesPerRow) {
    return (c.address ? AddressDigits(c.longAddress) + 1 : 0) + (c.hex ? 3 * bytesPerRow : 0) +
           (c.text ? bytesPerRow : 0);
}

int FitBytesPerRow(const Columns& c, int clientWidth, int hexX, int charWidth, int current) {
    const int cw = UsableMetric(charWidth);
    int w = clientWidth;
    if (c.address) w -= hexX;
    int n = current;
    if (c.text && c.hex) {
        // Hex gets two thirds of the width at three characters per byte. For 700 pixels and
        // 7-pixel characters that is 466 / 21 = 22 bytes, which take 88 cells or 616 pixels in
        // both columns, so some room is left over.
        n = ((2 * w) / 3) / (3 * cw);
    } else if (c.text) {
        n = w / cw;
    } else if (c.hex) {
        n = w / (3 * cw);
    }
    // With neither column shown, the current value passes through and is just held to the allowed
    // range. The lower bound of 1 keeps later divisions by the row length valid.
    return std::clamp(n, 1, kMaxBytesPerRow);
}

VerticalBar VerticalBarFor(int top, int dataSize, int bytesPerRow, int rowsVisible) {
    const int n = LastRow(dataSize, bytesPerRow);
    if (n < rowsVisible) return {};  // the inert bar with the top at 0
    // Here maxTop >= 1, so each step back lowers the top's row by exactly one; take them at once.
    const int maxTop = MaxTopRow(dataSize, bytesPerRow, rowsVisible);
    // Whole rows are taken off, so a top that is not at a multiple of the row length keeps its
    // remainder. With 16 bytes per row and maxTop 5, a top of 128 is in row 8 and drops by 48 to
    // 80.
    if (top > 0 && top / bytesPerRow > maxTop) top -= (top / bytesPerRow - maxTop) * bytesPerRow;
    if (top < 0) top = 0;
    VerticalBar bar;
    bar.enabled = true;
    bar.max = n - 1;
    // A client lower than one row would ask for a page of -1.
    bar.page = std::max(rowsVisible - 1, 0);
    bar.pos = top / bytesPerRow;
    bar.top = top;
    return bar;
}

// Works out the requested top without holding it to the last allowed one; ScrollVertically gets
// that from UpdateScrollBars afterwards. An unlisted code leaves the top as it was.
ScrollResult ApplyVerticalScroll(unsigned code, int top, int caret, bool caretFollows,
                                 int bytesPerRow, int rowsVisible, int dataSize,
                                 const BarReading& bar) {
    const int oldTop = top;
    std::int64_t t = top;
    switch (code) {
    case platform::SB_LINEUP:
        if (t > 0) t = std::max<std::int64_t>(t - bytesPerRow, 0);
        break;
    case platform::SB_LINEDOWN:
        // Stops at the last position a bar with this page can reach: with max 99 and page 10,
        // position 89 still moves on to 90, and 90 stays.
        if (bar.pos < bar.max - bar.page + 1) t += bytesPerRow;
        break;
    case platform::SB_PAGEUP:
        // A page up with the view already at the top sends the caret to the first byte instead.
        if (oldTop == 0) {
            caret = 0;
        } else {
            t = std::max<std::int64_t>(t - std::int64_t{rowsVisible} * bytesPerRow, 0);
        }
        break;
    case platform::SB_PAGEDOWN:
        // VerticalBarFor sets the page one less than the visible rows, so after a page down the
        // former last row is normally the first one shown.
        t = std::int64_t{std::min(bar.pos + bar.page, bar.max)} * bytesPerRow;
        break;
    case platform::SB_THUMBTRACK:
        t = std::int64_t{bar.trackPos} * bytesPerRow;
        break;
    default:
        break;
    }
    ScrollResult r;
    r.top = ClampToInt(t);
    std::int64_t c = caret;
    // The caret moves by the distance the top really went, so it keeps its place on the screen
    // unless the clamp to the data stops it.
    if (caretFollows) c += std::int64_t{r.top} - oldTop;
    r.caret = ClampToInt(std::clamp<std::int64_t>(c, 0, std::max(dataSize, 0)));
    return r;
}

int HorizontalTarget(unsigned code, int pos, int page, int max, int trackPos) {
    std::int64_t p = pos;
    switch (code) {
    case platform::SB_LINELEFT: p = std::int64_t{pos} - 1; break;
    case platform::SB_LINERIGHT: p = std::int64_t{pos} + 1; break;
    case platform::SB_PAGELEFT: p = std::int64_t{pos} - page; break;
    case platform::SB_PAGERIGHT: p = std::int64_t{pos} + page; break;
    case platform::SB_THUMBTRACK: p = trackPos; break;
    default: break;
    }
    if (p < 0) return 0;
    if (p > max) return max;
    return static_cast<int>(p);
}

CaretPoint CaretPointFor(int offset, int area, int top, int bytesPerRow, const ColumnX& x,
                         int charWidth, int rowHeight) {
    const int d = offset - top;
    // Rounding down keeps the column non-negative for an offset above the top: at 16 bytes per
    // row, d = -3 gives row -1 and column 13.
    const int row = FloorDiv(d, bytesPerRow);
    const int col = d - row * bytesPerRow;
    CaretPoint p;
    switch (area) {
    case kAreaAddress: p.x = x.address; break;
    case kAreaText: p.x = x.text + col * charWidth; break;
    case kAreaHigh: p.x = x.hex + 3 * col * charWidth; break;
    default: p.x = x.hex + (3 * col + 1) * charWidth; break;
    }
    // Far from the top at one byte per row the pixel row leaves int; it stays off the view.
    p.y = ClampToInt(std::int64_t{row} * rowHeight);
    return p;
}

std::optional<int> TopShowingRange(int start, int end, int top, int bytesPerRow, int rowsVisible) {
    const std::int64_t bpr = bytesPerRow;
    const std::int64_t rs = start - start % bytesPerRow;
    // The end is exclusive, yet the row containing it is counted in full. At 16 bytes per row an
    // end of 32 gives 48, one row beyond the last byte.
    const std::int64_t re = std::int64_t{end} - end % bytesPerRow + bpr;
    const std::int64_t span = std::int64_t{rowsVisible} * bpr;
    if (rs > top && re < top + span) return std::nullopt;
    // A range longer than the view cannot be shown whole, so its first row goes to the top.
    if (std::int64_t{end} - start > span) return ClampToInt(rs);
    // Where the row of the range's last byte ends. A range whose rows fit in the view is shown
    // whole: the row of context above it, or the end position's row below it, gives way.
    const std::int64_t last = std::int64_t{end} - 1;
    const std::int64_t lastEnd = last - last % bytesPerRow + bpr;
    const bool fits = lastEnd - rs <= span;
    // A range above the view gets one row of context over it. At 16 bytes per row and 10 rows, the
    // range 100..109 with the top at 320 gives 96 - 16 = 80.
    if (rs < top) {
        const std::int64_t withContext = std::max<std::int64_t>(rs - bpr, 0);
        return ClampToInt(fits && lastEnd > withContext + span ? rs : withContext);
    }
    // A range below the view is brought up just far enough. With the same sizes and the top at 0,
    // 200..209 ends its last row at 224, so the top becomes 224 - 160 = 64.
    const std::int64_t atBottom = std::max<std::int64_t>(re - span, 0);
    return ClampToInt(fits && atBottom > rs ? rs : atBottom);
}

std::string AddressText(unsigned value, bool longAddress) {
    char buf[16];
    const int digits = AddressDigits(longAddress);
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return std::string(buf, digits);
}

void HexRowText(const unsigned char* bytes, int count, int bytesPerRow, std::string& out) {
    // Starts as all blanks, so the gaps between bytes and the tail of a short row need no further
    // work. Two bytes in a row of four still give 12 characters.
    out.assign(static_cast<std::size_t>(3 * std::max(bytesPerRow, 0)), ' ');
    const int n = std::min(count, bytesPerRow);
    for (int j = 0; j < n; ++j) {
        out[3 * j] = kHexDigits[bytes[j] >> 4];
        out[3 * j + 1] = kHexDigits[bytes[j] & 0x0F];
    }
}

void CharRowText(const unsigned char* bytes, int count, std::string& out) {
    out.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (int j = 0; j < count; ++j) out[j] = CellChar(bytes[j]);
}

std::string SelectionStatusText(int start, int end) {
    // A selection made backwards has its end below its start; the length is the distance either
    // way.
    const std::int64_t diff = std::int64_t{end} - start;
    const auto length = static_cast<std::uint32_t>(diff < 0 ? -diff : diff);
    char buf[64];
    // The literal is split because a hex escape takes in all hex digits that follow it, and the 0
    // of the next "0x" would become part of \x8D.
    std::snprintf(buf, sizeof buf, "0x%X\xEF\xBC\x8D" "0x%X L:0x%X", static_cast<unsigned>(start),
                  static_cast<unsigned>(end), static_cast<unsigned>(length));
    return buf;
}

RowSpan RowsToPaint(int clipTop, int clipBottom, int rowHeight, int bottomLimit) {
    if (rowHeight <= 0) return {};
    RowSpan s;
    s.first = std::max(clipTop, 0) / rowHeight;
    // Rounded up so that a partly uncovered row is drawn too. With 14-pixel rows, a clip of 20..50
    // and a limit of 140, first is 1 and last is 63 / 14 = 4, so rows 1 to 3 are painted.
    const int reach = clipBottom <= 0 ? 0 : (clipBottom + rowHeight - 1) / rowHeight;
    s.last = std::min(reach, bottomLimit / rowHeight);
    // A clip wholly below the limit gives an empty span instead of a reversed one.
    if (s.last < s.first) s.last = s.first;
    return s;
}

}  // namespace hexedit
