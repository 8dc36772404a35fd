// The stretch of the data assistive tools read as the hex pane's text, and the caret and
// selection offsets in it.
#include "hexedit/accessible_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace hexedit {
namespace {

// Offsets in the cases are written as multiples of the block size, so the expected windows show
// which blocks are held: {9 * B, 3 * B} is blocks 9, 10 and 11.
constexpr int B = kAccessibleBlock;

// The window takes the caret's block and one on either side, then stretches to whole blocks around
// the rows in view if the result stays within the limit. Moving in blocks keeps the text the same
// while the caret moves inside one block.
TEST(AccessibleText, WindowIsBoundedAndMovesInBlocks) {
    struct Row {
        const char* name;
        int dataSize, caret, viewFirst, viewCount;
        ByteWindow expected;
    };
    // With the caret in block 10 the reach is blocks 9 to 11. A view in block 14 stretches it to 9
    // to 14, six blocks; a view in block 40 would need 32 blocks and is left out. In the last row,
    // adding a block or the view's 640 bytes to an offset near INT_MAX would overflow an int.
    const std::vector<Row> rows = {
        {"no data", 0, 0, 0, 0, {0, 0}},
        {"small data is held whole", 2000, 0x41, 0, 640, {0, 2000}},
        {"the caret at the end position of small data", 1118, 1118, 0, 1120, {0, 1118}},
        {"a block either side of the caret's", 100 * B, 10 * B + 5, 10 * B, 640, {9 * B, 3 * B}},
        {"the caret anywhere in its block: the same", 100 * B, 11 * B - 1, 10 * B, 640, {9 * B, 3 * B}},
        {"the first block has none before it", 100 * B, 7, 0, 640, {0, 2 * B}},
        {"the last block is cut at the end", 10 * B + 100, 10 * B + 50, 10 * B, 640, {9 * B, B + 100}},
        {"the end position of big data", 10 * B + 100, 10 * B + 100, 10 * B, 640, {9 * B, B + 100}},
        {"rows in view below the reach come in", 100 * B, 10 * B, 14 * B + 5, 640, {9 * B, 6 * B}},
        {"rows in view above come in", 100 * B, 10 * B, 4 * B, 640, {4 * B, 8 * B}},
        {"rows in view too far away stay out", 100 * B, 10 * B, 40 * B, 640, {9 * B, 3 * B}},
        {"so many rows in view they do not fit", 100 * B, 10 * B, 10 * B, 9 * B, {9 * B, 3 * B}},
        {"a caret past the data is held to its end", 5 * B, 9 * B, 0, 0, {4 * B, B}},
        {"a caret below 0 is held to 0", 5 * B, -7, 0, 0, {0, 2 * B}},
        {"the largest data", INT_MAX, INT_MAX, INT_MAX - 100, 640, {INT_MAX / B * B - B, INT_MAX % B + B}},
    };
    for (const Row& r : rows) {
        const ByteWindow w = AccessibleWindow(r.dataSize, r.caret, r.viewFirst, r.viewCount);
        EXPECT_EQ(w, r.expected) << r.name << ": " << w.first << "+" << w.count;
        EXPECT_LE(w.count, kAccessibleBlocks * B) << r.name;
    }
}

// A byte takes three characters, two digits and a blank: offset 3 * B + 2 on the low digit gives 2
// * 3 + 1 = 7. At the window's end there is no digit, so the low flag adds nothing.
TEST(AccessibleText, CaretAndSelectionOffsetsCountFromTheWindow) {
    const ByteWindow w{3 * B, 3 * B};
    struct Caret {
        int offset;
        bool low;
        int expected;
    };
    for (const Caret& c : std::vector<Caret>{{3 * B, false, 0},
                                             {3 * B + 2, true, 7},
                                             {6 * B, false, 9 * B},  // the end of the window
                                             {6 * B, true, 9 * B},
                                             {B, false, 0}})  // held to the window
        EXPECT_EQ(AccessibleCaretOffset(w, c.offset, c.low), c.expected) << c.offset;

    // A selection is cut to the window and ends after the last byte's blank: bytes 1 and 2 of the
    // window give 3 to 9. With nothing left the answer is {0, 0}, also for an empty selection
    // inside the window.
    struct Selection {
        int start, end;
        std::pair<int, int> expected;
    };
    for (const Selection& s : std::vector<Selection>{{3 * B + 1, 3 * B + 3, {3, 9}},
                                                     {3 * B + 3, 3 * B + 1, {3, 9}},  // made backwards
                                                     {0, 10 * B, {0, 9 * B}},         // the part the window holds
                                                     {0, 3 * B, {0, 0}},              // before it
                                                     {7 * B, 8 * B, {0, 0}},          // after it
                                                     {4 * B, 4 * B, {0, 0}}})         // empty
        EXPECT_EQ(AccessibleSelectionOffsets(w, s.start, s.end), s.expected) << s.start << "-" << s.end;
}

}  // namespace
}  // namespace hexedit
