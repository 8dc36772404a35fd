// Text in the system's ANSI code page (936, GBK) and its conversion to and from UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One decoded piece of code page 936 text: either a character (as UTF-8) or a byte that is not
// part of a valid GBK character.
struct Cp936Piece {
    std::string utf8;    // empty when invalid
    unsigned char byte;  // the offending byte when invalid
    bool valid;
};

// Splits bytes into GBK characters; invalid bytes come out one at a time.
std::vector<Cp936Piece> DecodeCp936(std::string_view bytes);

// Whether every byte is ASCII, in which case the bytes are their own UTF-8 and GBK forms.
bool IsAscii(std::string_view bytes);

// Code page 936 bytes to UTF-8 in one pass, ASCII runs copied as they are; a byte that is not
// valid GBK becomes U+FFFD.
std::string Cp936ToUtf8(std::string_view bytes);

// UTF-8 to code page 936 bytes; a character that GBK cannot hold becomes '?'.
std::string Utf8ToCp936(std::string_view utf8);

// Length of the well-formed UTF-8 sequence at the start of s (its code point in cp); 0 when the
// bytes there start none (a stray or missing continuation byte, an overlong form, a surrogate,
// past U+10FFFF, or s empty).
std::size_t Utf8Sequence(std::string_view s, std::uint32_t& cp);

// A byte that a text cannot show as itself: "\xNN", upper-case hex.
void AppendEscapedByte(std::string& out, unsigned char b);

}  // namespace platform
