#include "clip_text.h"
#include "layout.h"

#include <algorithm>

namespace hexedit {

std::string HexClipText(std::span<const unsigned char> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (unsigned char b : bytes) {
        text.push_back(kHexDigits[b >> 4]);
        text.push_back(kHexDigits[b & 0xF]);
        text.push_back(' ');
    }
    return text;
}

std::string CharClipText(std::span<const unsigned char> bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (unsigned char b : bytes) text.push_back(CellChar(b));
    return text;
}

std::string ClipTextForArea(int area, std::span<const unsigned char> bytes) {
    return area == kAreaText ? CharClipText(bytes) : HexClipText(bytes);
}

std::size_t TextLength(std::span<const unsigned char> block) {
    return static_cast<std::size_t>(std::find(block.begin(), block.end(), 0) - block.begin());
}

}  // namespace hexedit
