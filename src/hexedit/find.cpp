#include "find.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace hexedit {

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::optional<std::uint64_t> DigitsValue(std::string_view digits, unsigned base) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = DigitValue(c);
        if (d < 0 || static_cast<unsigned>(d) >= base) return std::nullopt;
        if (value > (UINT64_MAX - static_cast<unsigned>(d)) / base) return std::nullopt;
        value = value * base + static_cast<unsigned>(d);
    }
    return value;
}

}  // namespace

std::optional<std::uint64_t> ParseOffsetText(std::string_view text) {
    text = Trimmed(text);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return DigitsValue(text.substr(2), 16);
    if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H'))
        return DigitsValue(text.substr(0, text.size() - 1), 16);
    if (auto decimal = DigitsValue(text, 10)) return decimal;
    return DigitsValue(text, 16);
}

std::optional<std::vector<unsigned char>> ParseHexBytes(std::string_view text) {
    std::vector<unsigned char> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
            continue;
        }
        if (c == '0' && i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
            DigitValue(text[i + 2]) >= 0) {
            i += 2;
            continue;
        }
        if (i + 1 >= text.size()) return std::nullopt;
        const int hi = DigitValue(c);
        const int lo = DigitValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<unsigned char>(hi * 16 + lo));
        i += 2;
    }
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

FindResult FindBytes(const unsigned char* data, int size, const std::vector<unsigned char>& pattern,
                     int from, bool forward) {
    const int n = static_cast<int>(pattern.size());
    if (!data || n == 0 || n > size) return {};
    const int lastStart = size - n;
    from = std::clamp(from, forward ? 0 : -1, size);
    const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
    // The first match starting in [lo, hi], or -1.
    auto firstIn = [&](int lo, int hi) {
        if (lo > hi) return -1;
        const unsigned char* end = data + hi + n;
        const unsigned char* at = std::search(data + lo, end, searcher);
        return at == end ? -1 : static_cast<int>(at - data);
    };
    // The last match starting in [lo, hi], or -1.
    auto lastIn = [&](int lo, int hi) {
        if (lo > hi) return -1;
        const unsigned char* end = data + hi + n;
        const unsigned char* at = std::find_end(data + lo, end, pattern.begin(), pattern.end());
        return at == end ? -1 : static_cast<int>(at - data);
    };
    if (forward) {
        if (const int at = firstIn(from, lastStart); at >= 0) return {at, false};
        if (const int at = firstIn(0, std::min(from - 1, lastStart)); at >= 0) return {at, true};
        return {};
    }
    if (const int at = lastIn(0, std::min(from, lastStart)); at >= 0) return {at, false};
    if (const int at = lastIn(from + 1, lastStart); at >= 0) return {at, true};
    return {};
}

}  // namespace hexedit
