/*
 * Moves the caret by rows or digits within the data, and finds the view top that brings a given
 * offset into view.
 */
#include "key_nav.h"

namespace hexedit {

CaretPos StepCaret(CaretPos caret, int rows, int steps, int bytesPerRow, int dataSize) {
    long long offset = caret.offset;
    switch (caret.area) {
    case kAreaAddress:
        return caret;
    case kAreaText:
        offset += static_cast<long long>(rows) * bytesPerRow + steps;
        break;
    case kAreaHigh:
        // Either direction lands on a low digit, but going left also changes the byte: from the
        // high digit of byte 5, right gives 5 and left gives 4.
        if (steps != 0) {
            caret.area = kAreaLow;
            if (steps == -1) offset -= 1;
        }
        offset += static_cast<long long>(rows) * bytesPerRow;
        break;
    default:
        if (steps != 0) {
            caret.area = kAreaHigh;
            if (steps == 1) offset += 1;
        }
        offset += static_cast<long long>(rows) * bytesPerRow;
        break;
    }
    if (offset < 0) offset = 0;
    if (offset > dataSize) offset = dataSize;
    caret.offset = static_cast<int>(offset);
    return caret;
}

int TopShowingOffset(int top, int offset, int bytesPerRow, int rowsVisible) {
    const int rows = rowsVisible < 1 ? 1 : rowsVisible;
    const int rowFirst = RowStart(offset, bytesPerRow);
    if (rowFirst < top) return rowFirst;
    if (rowFirst < top + rows * bytesPerRow) return top;
    // With 16 bytes per row, 10 rows and top 0, offset 200 lies in the row at 192, so the top
    // becomes 192 - 144 = 48.
    const int newTop = rowFirst - (rows - 1) * bytesPerRow;
    return newTop < 0 ? 0 : newTop;
}

}  // namespace hexedit
