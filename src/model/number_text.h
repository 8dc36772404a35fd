// Numbers as the model writes them, into a small buffer of their own: one way for every text
// that shows a number and every search that looks for one without making a string.
#pragma once

#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The text of one number, held in place.
class NumberText {
public:
    std::string_view view() const { return {buf_, len_}; }
    operator std::string_view() const { return view(); }

    // Unsigned decimal: "42".
    static NumberText Decimal(std::uint64_t v) {
        NumberText t;
        t.len_ = static_cast<std::size_t>(std::to_chars(t.buf_, t.buf_ + sizeof t.buf_, v).ptr - t.buf_);
        return t;
    }
    // Two's complement decimal: "-2".
    static NumberText Signed(std::int64_t v) {
        NumberText t;
        t.len_ = static_cast<std::size_t>(std::to_chars(t.buf_, t.buf_ + sizeof t.buf_, v).ptr - t.buf_);
        return t;
    }
    // "0x", then upper-case hex digits, at least digits of them: Hex(0x1A, 8) "0x0000001A".
    static NumberText Hex(std::uint64_t v, int digits = 0) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        int n = 1;
        while (n < 16 && (v >> (4 * n))) ++n;
        if (n < digits) n = digits;
        NumberText t;
        t.buf_[0] = '0';
        t.buf_[1] = 'x';
        for (int i = 0; i < n; ++i) t.buf_[2 + i] = kDigits[(v >> (4 * (n - 1 - i))) & 0xF];
        t.len_ = static_cast<std::size_t>(2 + n);
        return t;
    }

private:
    char buf_[24];
    std::size_t len_ = 0;
};

// Up to the first 8 bytes as a little-endian number.
inline std::uint64_t ReadLe(std::span<const unsigned char> bytes) {
    std::uint64_t v = 0;
    for (std::size_t i = bytes.size() < 8 ? bytes.size() : 8; i-- > 0;) v = v << 8 | bytes[i];
    return v;
}
