// Reading typed offsets and byte patterns, and finding bytes forward and backward with one
// wrap-around: tables of cases.
#include "hexedit/find.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using hexedit::FindBytes;
using hexedit::FindResult;
using hexedit::ParseHexBytes;
using hexedit::ParseOffsetText;

// Plain digits are read as decimal, and a leading zero does not mean octal: "010" is 10. A 0x
// prefix, an h suffix or a letter digit makes the text hexadecimal, so "1f4" is 500. A value of
// more than 64 bits is refused, not cut.
TEST(ParseOffsetText, DecimalHexadecimalAndRefusals) {
    struct Row {
        const char* text;
        std::optional<std::uint64_t> offset;
    };
    const Row rows[] = {
        {"500", 500},
        {" 500 ", 500},
        {"0x1F4", 0x1F4},
        {"0X1f4", 0x1F4},
        {"1F4h", 0x1F4},
        {"1f4", 0x1F4},
        {"0", 0},
        {"010", 10},
        {"0xFFFFFFFFFFFFFFFF", UINT64_MAX},
        {"0x10000000000000000", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"h", std::nullopt},
        {"-5", std::nullopt},
        {"12zz", std::nullopt},
        {"1 2", std::nullopt},
        {"0x1G", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ParseOffsetText(r.text), r.offset);
    }
}

// Digits must come in adjacent pairs. A separator may stand between pairs but not inside one, so
// "4 C" is refused like the lone digit in "4C 1". Text without any pair gives no value instead of
// an empty list.
TEST(ParseHexBytes, PairsWithOrWithoutSeparators) {
    using Bytes = std::vector<unsigned char>;
    struct Row {
        const char* text;
        std::optional<Bytes> bytes;
    };
    const Row rows[] = {
        {"4C 01", Bytes{0x4C, 0x01}}, {"4c010a", Bytes{0x4C, 0x01, 0x0A}},
        {"4C,01", Bytes{0x4C, 0x01}}, {" 0x4C 0x01 ", Bytes{0x4C, 0x01}},
        {"00", Bytes{0x00}},          {"", std::nullopt},
        {"   ", std::nullopt},        {"4", std::nullopt},
        {"4C 1", std::nullopt},       {"4 C", std::nullopt},
        {"4G", std::nullopt},         {"\"ab\"", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ParseHexBytes(r.text), r.bytes);
    }
}

// The start position counts as a candidate in both directions: from 9 both ways finds the match at
// 9. The flag in the result tells that the search wrapped. Forward from 10 there is no start left,
// so it goes on from 0 and finds 1 with the flag set; backward from 0 it goes on from the end and
// finds 9.
TEST(FindBytes, ForwardAndBackwardWithOneWrap) {
    // "ab" at 1, 5 and 9 of 12 bytes.
    const std::string text = "xabxxabxxabx";
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const int size = static_cast<int>(text.size());
    const std::vector<unsigned char> ab{'a', 'b'};
    struct Row {
        int from;
        bool forward;
        FindResult expected;
    };
    // Starts outside the data are accepted: -5 forward acts like 0 and does not count as a wrap,
    // while 99 forward wraps at once.
    const Row rows[] = {
        {0, true, {1, false}},   {1, true, {1, false}},  {2, true, {5, false}},  {9, true, {9, false}},
        {10, true, {1, true}},   {12, true, {1, true}},  {99, true, {1, true}},  {-5, true, {1, false}},
        {11, false, {9, false}}, {9, false, {9, false}}, {8, false, {5, false}}, {1, false, {1, false}},
        {0, false, {9, true}},   {-1, false, {9, true}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "from " << r.from << (r.forward ? " forward" : " backward"));
        EXPECT_EQ(FindBytes(data, size, ab, r.from, r.forward), r.expected);
    }
    // Found nowhere: absent, empty, longer than the data, no data.
    EXPECT_EQ(FindBytes(data, size, {'z'}, 0, true), FindResult{});
    // An empty pattern must not match at every position; it gives the same result as an absent
    // one.
    EXPECT_EQ(FindBytes(data, size, {}, 0, true), FindResult{});
    EXPECT_EQ(FindBytes(data, 1, ab, 0, false), FindResult{});
    EXPECT_EQ(FindBytes(nullptr, 0, ab, 0, true), FindResult{});
    // One match, searched from itself and from past it both ways.
    EXPECT_EQ(FindBytes(data, 4, ab, 2, true), (FindResult{1, true}));
    // In the first 4 bytes the match at 1 lies after start 0, so the backward search reaches it by
    // wrapping.
    EXPECT_EQ(FindBytes(data, 4, ab, 0, false), (FindResult{1, true}));
    // A match that ends at the last byte.
    EXPECT_EQ(FindBytes(data, 11, ab, 6, true), (FindResult{9, false}));
}

}  // namespace
