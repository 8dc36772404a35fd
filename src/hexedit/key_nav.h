// Keyboard decisions of the hex editor: caret steps by rows and digits, row starts and ends,
// hex digits and nibbles, the Tab column switch and the view top that shows the end. Plain
// arithmetic on offsets and caret areas, no window.
#pragma once

#include "layout.h"

namespace hexedit {

struct CaretPos {
    int offset = 0;
    int area = 0;
    friend bool operator==(const CaretPos&, const CaretPos&) = default;
};

// One caret step of rows (-1, 0, 1) and digit or character steps (-1, 0, 1), clamped to
// 0..dataSize. The area changes before the clamp, so stepping left from the high digit of byte 0
// lands on its low digit. The address column does not move.
CaretPos StepCaret(CaretPos caret, int rows, int steps, int bytesPerRow, int dataSize);

// The first byte of the offset's row.
constexpr int RowStart(int offset, int bytesPerRow) { return offset - offset % bytesPerRow; }
// The last byte of the offset's row, lowered to the end position when the row is short.
constexpr int RowLast(int offset, int bytesPerRow, int dataSize) {
    const int last = RowStart(offset, bytesPerRow) + bytesPerRow - 1;
    return last > dataSize ? dataSize : last;
}

// The value of a hexadecimal digit character, -1 for any other code.
constexpr int HexDigitValue(unsigned code) {
    if (code >= '0' && code <= '9') return static_cast<int>(code - '0');
    if (code >= 'A' && code <= 'F') return static_cast<int>(code - 'A' + 10);
    if (code >= 'a' && code <= 'f') return static_cast<int>(code - 'a' + 10);
    return -1;
}
constexpr unsigned char WithHighNibble(unsigned char byte, int v) {
    return static_cast<unsigned char>(v * 16 + byte % 16);
}
constexpr unsigned char WithLowNibble(unsigned char byte, int v) {
    return static_cast<unsigned char>(byte - byte % 16 + v);
}

// What Tab (or Shift+Tab) does in a caret area.
enum class TabAction { ToHex, ToText, FocusForward, FocusBackward };
constexpr TabAction TabDecision(int area, bool shift) {
    if (area == kAreaAddress) return TabAction::ToHex;
    if (area == kAreaText) return shift ? TabAction::ToHex : TabAction::FocusForward;
    return shift ? TabAction::FocusBackward : TabAction::ToText;
}

// The view top that brings the row of offset into view: kept when the row is already visible,
// the row at the top when it lies above, on the last visible row when it lies below.
int TopShowingOffset(int top, int offset, int bytesPerRow, int rowsVisible);

}  // namespace hexedit
