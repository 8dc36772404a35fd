/*
 * Checks the arithmetic and byte moves behind inserting, deleting and pasting in a block of fixed
 * room. The functions work on a plain pointer and sizes, so the caller supplies the room: a gap
 * may be opened only where the block has space past the data. Positions beyond the data are
 * lowered to its end.
 */
#include "hexedit/buffer_edit.h"

#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace hexedit {
namespace {

// Byte i holds the value i, so a moved byte still tells where it came from.
std::vector<unsigned char> Iota(int n) {
    std::vector<unsigned char> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// The arguments are the size in use, the limit and the wanted count: 96 of 100 leaves room for 4
// of 10.
TEST(BufferEdit, InsertRoomIsCutToTheLimit) {
    EXPECT_EQ(InsertRoom(90, 100, 4), 4);
    EXPECT_EQ(InsertRoom(96, 100, 10), 4);
    EXPECT_EQ(InsertRoom(100, 100, 1), 0);
    EXPECT_EQ(InsertRoom(0, 0, 1), 0);
    EXPECT_LE(InsertRoom(90, 100, -5), 0) << "a negative count wraps and finds no room";
}

// The end is exclusive: removing 2..5 drops bytes 2, 3 and 4 and leaves 7.
TEST(BufferEdit, RemoveRangeMovesTheRestDown) {
    struct Case { int start, end, newSize; std::vector<unsigned char> head; };
    const Case cases[] = {
        {2, 5, 7, {0, 1, 5, 6, 7, 8, 9}},
        {0, 10, 0, {}},
        {9, 10, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {4, 4, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {10, 12, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},  // at the end: nothing
        {8, 15, 8, {0, 1, 2, 3, 4, 5, 6, 7}},          // end past the data
    };
    for (const Case& c : cases) {
        auto bytes = Iota(10);
        const int size = RemoveRange(bytes.data(), 10, c.start, c.end);
        ASSERT_EQ(size, c.newSize) << c.start << ".." << c.end;
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + size), c.head);
    }
}

// For a gap of 3 at 2, bytes 2 to 5 move to 5 to 8 and positions 2 to 4 become zero. The return
// value is the position really used, 6 when 50 was asked for.
TEST(BufferEdit, OpenGapMovesTheRestUpAndZeroesTheGap) {
    struct Case { int at, count, gapAt; std::vector<unsigned char> head; };
    const Case cases[] = {
        {2, 3, 2, {0, 1, 0, 0, 0, 2, 3, 4, 5}},
        {0, 1, 0, {0, 0, 1, 2, 3, 4, 5}},
        {6, 2, 6, {0, 1, 2, 3, 4, 5, 0, 0}},   // at the end: an append
        {50, 1, 6, {0, 1, 2, 3, 4, 5, 0}},     // at lowered to the end
    };
    for (const Case& c : cases) {
        // Room for 10 bytes, the 4 past the data holding stale bytes as a Delete leaves them.
        std::vector<unsigned char> block = Iota(10);
        ASSERT_EQ(OpenGap(block.data(), 6, c.at, c.count), c.gapAt) << c.at;
        EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.begin() + 6 + c.count), c.head) << c.at;
    }
}

// Ends are sorted and lowered to the size, but a negative end is kept, so -1 for no selection
// survives.
TEST(BufferEdit, NormalizeEndsAndPasteWriteCount) {
    EXPECT_EQ(NormalizeEnds({5, 3}, 100), (SelectionEnds{3, 5}));
    EXPECT_EQ(NormalizeEnds({95, 101}, 100), (SelectionEnds{95, 100}));
    EXPECT_EQ(NormalizeEnds({150, 170}, 100), (SelectionEnds{100, 100}));
    EXPECT_EQ(NormalizeEnds({-1, -1}, 100), (SelectionEnds{-1, -1}));
    EXPECT_EQ(NormalizeEnds({7, -1}, 100), (SelectionEnds{-1, 7}));

    // An overwriting paste does not grow the data: at 98 of 100, 2 of 4 bytes fit.
    EXPECT_EQ(PasteWriteCount(10, 4, 100), 4);
    EXPECT_EQ(PasteWriteCount(98, 4, 100), 2);
    EXPECT_EQ(PasteWriteCount(100, 4, 100), 0);
}

}  // namespace
}  // namespace hexedit
