#include "hit_test.h"
#include "layout.h"

#include <cstdint>

namespace hexedit {

Hit HitTestPoint(const HitGeometry& g, int x, int y) {
    // Metrics are 0 before the first layout; nothing can be hit then.
    if (x < 0 || y < 0 || g.rowHeight <= 0 || g.charWidth <= 0 || g.bytesPerRow <= 0) return {};
    const int bpr = g.bytesPerRow;
    int row = y / g.rowHeight;
    int col = x / g.charWidth;
    const int endRow = g.dataSize / bpr - g.topOffset / bpr;
    const int endCol = g.dataSize % bpr;
    const int c0 = g.addressX / g.charWidth;
    const int h = g.showAddress ? c0 + AddressDigits(g.longAddress) : c0 - 1;
    const int gap = g.showHex ? h + 3 * bpr : h;
    const std::int64_t rowFirst = std::int64_t{g.topOffset} + std::int64_t{row} * bpr;

    if (col < h) return {true, 0, row, ClampToInt(rowFirst), kAreaAddress};

    if (g.showHex && col < gap) {
        int r = col - h;
        if (r % 3 == 0) ++r;  // the blank in front of a byte is its high digit
        std::int64_t offset = rowFirst + r / 3;
        if (offset > g.dataSize) {
            offset = g.dataSize;
            row = endRow;
            r = 3 * endCol + 1;
        }
        return {true, h + r, row, static_cast<int>(offset), r % 3 == 1 ? kAreaHigh : kAreaLow};
    }

    if (g.showText && col < gap + bpr + 1) {
        if (col == gap) col = gap + 1;  // the blank after the hex column is the first character
        std::int64_t offset = rowFirst + (col - gap - 1);
        if (offset > g.dataSize) {
            offset = g.dataSize;
            row = endRow;
            col = gap + endCol + 1;
        }
        return {true, col, row, static_cast<int>(offset), kAreaText};
    }
    return {};
}

}  // namespace hexedit
