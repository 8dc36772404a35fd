// Finding bytes and reading typed offsets and byte patterns: the window-free half of the Go to
// and Find commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace hexedit {

// An offset as a user types it, blanks around it ignored: decimal digits ("500"), or hexadecimal
// with a "0x" prefix or an "h" suffix ("0x1F4", "1F4h"), or hexadecimal digits that cannot be
// decimal ("1F4"). Nothing else, and nothing past 64 bits, is an offset.
std::optional<std::uint64_t> ParseOffsetText(std::string_view text);

// Bytes typed as hexadecimal pairs, with or without blanks or commas between bytes ("4C 01",
// "4c010a", "4C,01"); an optional "0x" before a byte is allowed. Empty, an odd digit or any other
// character is refused.
std::optional<std::vector<unsigned char>> ParseHexBytes(std::string_view text);

// Where a pattern was found: offset -1 when nowhere; wrapped when it was found only after the
// search went round the end (forward) or the start (backward) of the data.
struct FindResult {
    int offset = -1;
    bool wrapped = false;
    friend bool operator==(const FindResult&, const FindResult&) = default;
};

// The first match starting at or after from (forward), or at or before from (backward); if there
// is none, the search goes round once: forward from offset 0 up to from, backward from the last
// possible start down past from (a backward from of -1 goes round at once). An empty pattern or
// one longer than the data is found nowhere.
FindResult FindBytes(const unsigned char* data, int size, const std::vector<unsigned char>& pattern,
                     int from, bool forward);

}  // namespace hexedit
