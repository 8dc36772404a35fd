// Edits on the hex editor's byte block, all in place (the block holds the editor's limit from
// the start): removal, insertion of zero bytes under the limit, selection ordering and the
// paste write count.
#pragma once

#include <cstddef>

#include "platform/edit_block.h"

namespace hexedit {

// A block from the C allocator (released with std::free) for a copy, not zeroed. nullptr when
// it cannot be had; a 0-byte request still gets a real block.
unsigned char* AllocateBlockForCopy(std::size_t size);
// Makes AllocateBlockForCopy and CopyIntoBlock fail, as an exhausted heap would (for tests).
void SetBlockAllocationFails(bool fails);

// A block of the editor's own, from AllocateBlockForCopy, holding the size bytes at data: when
// data is a file snapshot's, the copy waits for the first write (EditBlock::Writable). Empty
// when it cannot be had.
platform::EditBlock CopyIntoBlock(const unsigned char* data, std::size_t size);

// How many of count bytes fit under maxSize when size bytes are held (the sum compared as
// unsigned, as a negative count would wrap); 0 or less means no room.
int InsertRoom(int size, int maxSize, int count);

// Removes bytes start..end-1 of the size bytes at block, moving the rest down; the range is
// clamped to the data. Returns the new size (size unchanged when start is at or past the end).
int RemoveRange(unsigned char* block, int size, int start, int end);

// Opens a gap of count zero bytes at at inside the block (which has room for size + count
// bytes), moving the bytes from at on up. at is lowered to size; returns it.
int OpenGap(unsigned char* block, int size, int at, int count);

struct SelectionEnds {
    int start = -1;
    int end = -1;
    friend bool operator==(const SelectionEnds&, const SelectionEnds&) = default;
};

// Orders the ends and lowers each to size; (-1, -1) stays as it is.
SelectionEnds NormalizeEnds(SelectionEnds sel, int size);

// The number of pasted bytes that may be written at at: count, cut to the bytes the block holds.
int PasteWriteCount(int at, int count, int size);

}  // namespace hexedit
