#include "text.h"

#include <cstdint>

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

    // Converts exactly the given bytes as one unit; false when they are not one whole,
    // valid character of the source encoding (or the target cannot hold it).
    bool Convert(std::string_view in, std::string& out) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        if (::iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
        if (srcLeft != 0) return false;
        out.assign(buffer, static_cast<std::size_t>(dst - buffer));
        return true;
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

// Length of the UTF-8 sequence starting at s[i] if it is well formed, else 0.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) { n = 2; cp = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { n = 3; cp = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { n = 4; cp = b & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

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
        std::string utf8;
        // 0x80 is a character of its own in code page 936 (the euro sign); 0x81..0xFE lead a pair.
        if (IsLeadByte(b) && i + 1 < bytes.size() && FromCp936().Convert(bytes.substr(i, 2), utf8)) {
            pieces.push_back({std::move(utf8), b, true});
            i += 2;
        } else if (FromCp936().Convert(bytes.substr(i, 1), utf8)) {
            pieces.push_back({std::move(utf8), b, true});
            ++i;
        } else {
            pieces.push_back({std::string(), b, false});
            ++i;
        }
    }
    return pieces;
}

std::string Cp936ToUtf8(std::string_view bytes) {
    std::string out;
    for (const Cp936Piece& p : DecodeCp936(bytes)) out += p.valid ? p.utf8 : "\xEF\xBF\xBD";
    return out;
}

std::string Utf8ToCp936(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t n = Utf8SequenceLength(utf8, i);
        if (n == 1) {
            out += utf8[i];
            ++i;
            continue;
        }
        std::string bytes;
        if (n != 0 && ToCp936().Convert(utf8.substr(i, n), bytes)) out += bytes;
        else out += '?';
        i += n == 0 ? 1 : n;
    }
    return out;
}

}  // namespace platform
