// What assistive tools read of the hex pane as text: a bounded stretch of the data around the
// caret, three characters a byte ("4C "), so that no request of theirs has the whole file written
// out, however big it is. Plain functions over byte offsets; no window.
#pragma once

#include <utility>

namespace hexedit {

// The stretch moves in whole blocks, so it stays put while the caret moves within a block.
constexpr int kAccessibleBlock = 4096;
// At most this many blocks: the caret's with one either side, and the rows in view when near.
constexpr int kAccessibleBlocks = 8;
// Characters a byte takes in the text: its two digits and a blank.
constexpr int kAccessibleCharsPerByte = 3;

// Bytes [first, first + count) of the data.
struct ByteWindow {
    int first = 0;
    int count = 0;
    friend bool operator==(const ByteWindow&, const ByteWindow&) = default;
};

// The bytes the text holds: from the block before the caret's to the block after it, stretched
// over the blocks of the rows in view [viewFirst, viewFirst + viewCount) when all of it stays
// within kAccessibleBlocks blocks. Data that small is held whole. The caret may be the end
// position (dataSize); offsets outside the data are held to it.
ByteWindow AccessibleWindow(int dataSize, int caret, int viewFirst, int viewCount);

// The text offset of the caret on offset (its low digit when low) in window.
int AccessibleCaretOffset(const ByteWindow& window, int offset, bool low);

// The selection [start, end) of bytes as text offsets in window: the part of it the window
// holds, {0, 0} when none.
std::pair<int, int> AccessibleSelectionOffsets(const ByteWindow& window, int start, int end);

}  // namespace hexedit
