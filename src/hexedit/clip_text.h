// The text forms of copied bytes (CF_TEXT) and the byte count of a pasted text block.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace hexedit {

// Each byte as two upper-case hex digits and a blank: 4C 01 0A -> "4C 01 0A ".
std::string HexClipText(std::span<const unsigned char> bytes);
// Each byte as itself, '.' for anything outside 0x20..0x7E.
std::string CharClipText(std::span<const unsigned char> bytes);
// The form for a caret area: characters in the character column, hex elsewhere.
std::string ClipTextForArea(int area, std::span<const unsigned char> bytes);

// The length of ClipTextForArea's text for n bytes, and that text written straight into out
// (which holds at least that many bytes), so a large copy is built once, where it will stay.
std::size_t ClipTextLength(int area, std::size_t n);
void WriteClipText(int area, std::span<const unsigned char> bytes, char* out);

// The length of a text block up to its zero byte (the whole block when it has none).
std::size_t TextLength(std::span<const unsigned char> block);

}  // namespace hexedit
