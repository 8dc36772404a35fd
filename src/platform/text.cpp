#include "text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <iconv.h>

namespace platform {
namespace {

// One conversion descriptor per direction, opened on first use and kept for the thread.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts exactly the given bytes as one unit into out (kMaxChar bytes); the length written,
    // or 0 when they are not one whole, valid character of the source encoding (or the target
    // cannot hold it).
    static constexpr std::size_t kMaxChar = 16;
    std::size_t Convert(std::string_view in, char* out) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return 0;
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out;
        std::size_t dstLeft = kMaxChar;
        if (::iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return 0;
        if (srcLeft != 0) return 0;
        return static_cast<std::size_t>(dst - out);
    }

private:
    iconv_t cd_;
};

Converter& FromCp936() {
    thread_local Converter c("UTF-8", "CP936");
    return c;
}

Converter& ToCp936() {
    thread_local Converter c("CP936", "UTF-8");
    return c;
}

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The first byte at or after i with its high bit set (size when none), eight bytes a step.
std::size_t AsciiRunEnd(std::string_view s, std::size_t i) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & kHighBits) break;
    }
    while (i < s.size() && !(s[i] & 0x80)) ++i;
    return i;
}

// One code page 936 character that is not ASCII, at bytes[i]: the bytes it takes (1 or 2) and
// its UTF-8 in utf8 (length in *n; 0 when the byte is not valid GBK).
std::size_t DecodeWide(std::string_view bytes, std::size_t i, char* utf8, std::size_t* n) {
    // 0x80 is a character of its own in code page 936 (the euro sign); 0x81..0xFE lead a pair.
    if (IsLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) {
        *n = FromCp936().Convert(bytes.substr(i, 2), utf8);
        if (*n != 0) return 2;
    }
    *n = FromCp936().Convert(bytes.substr(i, 1), utf8);
    return 1;
}

// In one pass: ASCII runs copied as they are, and wide(in, at, out) for each other character,
// which appends its conversion and returns the bytes it took.
template <class Wide>
std::string ConvertRuns(std::string_view in, Wide wide) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t run = AsciiRunEnd(in, i);
        out.append(in.substr(i, run - i));
        if (run == in.size()) break;
        i = run + wide(in, run, out);
    }
    return out;
}

// Length of the UTF-8 sequence starting at s[i] if it is well formed, else 0.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    std::uint32_t cp;
    return Utf8Sequence(s.substr(i), cp);
}

}  // namespace

bool IsAscii(std::string_view bytes) { return AsciiRunEnd(bytes, 0) == bytes.size(); }

std::size_t Utf8Sequence(std::string_view s, std::uint32_t& cp) {
    if (s.empty()) return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    std::size_t n;
    std::uint32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07, min = 0x10000;
    else
        return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

void AppendEscapedByte(std::string& out, unsigned char b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char text[4] = {'\\', 'x', kDigits[b >> 4], kDigits[b & 15]};
    out.append(text, 4);
}

std::vector<Cp936Piece> DecodeCp936(std::string_view bytes) {
    std::vector<Cp936Piece> pieces;
    pieces.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            pieces.push_back({std::string(1, static_cast<char>(b)), b, true});
            ++i;
            continue;
        }
        char utf8[Converter::kMaxChar];
        std::size_t n = 0;
        i += DecodeWide(bytes, i, utf8, &n);
        pieces.push_back({std::string(utf8, n), b, n != 0});
    }
    return pieces;
}

std::string Cp936ToUtf8(std::string_view bytes) {
    return ConvertRuns(bytes, [](std::string_view in, std::size_t at, std::string& out) {
        char utf8[Converter::kMaxChar];
        std::size_t n = 0;
        const std::size_t used = DecodeWide(in, at, utf8, &n);
        if (n != 0) out.append(utf8, n);
        else out.append("\xEF\xBF\xBD");
        return used;
    });
}

std::string Utf8ToCp936(std::string_view utf8) {
    return ConvertRuns(utf8, [](std::string_view in, std::size_t at, std::string& out) {
        const std::size_t n = Utf8SequenceLength(in, at);
        char bytes[Converter::kMaxChar];
        const std::size_t got = n != 0 ? ToCp936().Convert(in.substr(at, n), bytes) : 0;
        if (got != 0) out.append(bytes, got);
        else out += '?';
        return n == 0 ? std::size_t{1} : n;
    });
}

}  // namespace platform
