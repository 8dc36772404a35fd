#include "clip_text.h"
#include "layout.h"

#include <algorithm>

namespace hexedit {

std::string HexClipText(std::span<const unsigned char> bytes) { return ClipTextForArea(kAreaHigh, bytes); }

std::string CharClipText(std::span<const unsigned char> bytes) { return ClipTextForArea(kAreaText, bytes); }

std::string ClipTextForArea(int area, std::span<const unsigned char> bytes) {
    std::string text(ClipTextLength(area, bytes.size()), '\0');
    WriteClipText(area, bytes, text.data());
    return text;
}

std::size_t ClipTextLength(int area, std::size_t n) { return area == kAreaText ? n : 3 * n; }

void WriteClipText(int area, std::span<const unsigned char> bytes, char* out) {
    if (area == kAreaText) {
        for (unsigned char b : bytes) *out++ = CellChar(b);
        return;
    }
    for (unsigned char b : bytes) {
        out[0] = kHexDigits[b >> 4];
        out[1] = kHexDigits[b & 0xF];
        out[2] = ' ';
        out += 3;
    }
}

std::size_t TextLength(std::span<const unsigned char> block) {
    return static_cast<std::size_t>(std::find(block.begin(), block.end(), 0) - block.begin());
}

}  // namespace hexedit
