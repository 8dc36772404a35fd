/*
 * Checks how bytes become clipboard text, in hex or character form by area, and where text held in
 * bytes ends.
 */
#include "hexedit/clip_text.h"

#include <vector>

#include <gtest/gtest.h>

namespace hexedit {
namespace {

// Hex pairs each carry a trailing blank, the last one too. Bytes 0x20 and 0x7E stand for
// themselves; 0x1F and 0x7F become dots.
TEST(ClipText, HexAndCharacterForms) {
    const std::vector<unsigned char> header{0x4C, 0x01, 0x0A};
    EXPECT_EQ(HexClipText(header), "4C 01 0A ");
    const std::vector<unsigned char> mixed{0x48, 0x69, 0x00, 0x7F, 0x80};
    EXPECT_EQ(CharClipText(mixed), "Hi...");
    EXPECT_EQ(CharClipText(std::vector<unsigned char>{0x20, 0x7E, 0x1F, 0xFF}), " ~..");
    EXPECT_EQ(ClipTextForArea(1, mixed), "Hi...");
    EXPECT_EQ(ClipTextForArea(0, header), "4C 01 0A ");
    EXPECT_EQ(ClipTextForArea(3, std::vector<unsigned char>{0xAB}), "AB ");
}

// Without a zero byte the whole array counts.
TEST(ClipText, TextLengthStopsAtTheZeroByte) {
    EXPECT_EQ(TextLength(std::vector<unsigned char>{'A', 'B', 0, 'C'}), 2u);
    EXPECT_EQ(TextLength(std::vector<unsigned char>{'A', 'B'}), 2u);
    EXPECT_EQ(TextLength(std::vector<unsigned char>{0}), 0u);
}

}  // namespace
}  // namespace hexedit
