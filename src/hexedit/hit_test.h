// Hit-testing of the hex editor: a client point to a cell of the address, hex or character
// column, and the caret offset and area it stands for. Plain arithmetic, no window.
#pragma once

#include "layout.h"

namespace hexedit {

// What the hit-test reads of the editor.
struct HitGeometry {
    int dataSize = 0;
    int topOffset = 0;
    int bytesPerRow = 16;
    int rowHeight = 14;
    int charWidth = 7;
    int addressX = 0;  // 0, or negative while scrolled to the right
    bool showAddress = true;
    bool showHex = true;
    bool showText = true;
    bool longAddress = true;
};

// A hit cell (column counted in character cells from the client's left edge, row from the first
// visible row) with the caret it puts there; onColumn false is the cell (-1, -1), no caret.
struct Hit {
    bool onColumn = false;
    int column = -1;
    int row = -1;
    int offset = 0;
    int area = 0;
    friend bool operator==(const Hit&, const Hit&) = default;
};

// Points left of or above the client area, right of the character column, or in a hidden column
// hit nothing. Rows below the data are not refused: the hex and character columns give the end
// position there, the address column the first offset of that row even past the data.
Hit HitTestPoint(const HitGeometry& g, int x, int y);

// The selection end a pointer or Shift key puts at a caret: past the byte on a hex digit, in
// front of it elsewhere.
constexpr int SelectionEndAt(int offset, int area) {
    return IsHexArea(area) ? offset + 1 : offset;
}

// The selection end the pointer puts at a hit: as SelectionEndAt, except on the end position in
// the hex column (a point past the last byte), where the end stays at the data's end.
constexpr int PointerSelectionEndAt(int offset, int area, int dataSize) {
    return IsHexArea(area) && offset >= dataSize ? offset : SelectionEndAt(offset, area);
}

}  // namespace hexedit
