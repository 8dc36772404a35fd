#include "accessible_text.h"

#include <algorithm>
#include <cstdint>

namespace hexedit {

namespace {

constexpr std::int64_t kBlock = kAccessibleBlock;

std::int64_t BlockStart(std::int64_t offset) { return offset / kBlock * kBlock; }
std::int64_t BlockEnd(std::int64_t offset) { return (offset + kBlock - 1) / kBlock * kBlock; }

}  // namespace

ByteWindow AccessibleWindow(int dataSize, int caret, int viewFirst, int viewCount) {
    const std::int64_t size = std::max(0, dataSize);
    const std::int64_t at = std::clamp<std::int64_t>(caret, 0, size);
    std::int64_t first = std::max<std::int64_t>(0, BlockStart(at) - kBlock);
    std::int64_t end = BlockStart(at) + 2 * kBlock;
    const std::int64_t viewStart = std::clamp<std::int64_t>(viewFirst, 0, size);
    const std::int64_t viewEnd =
        std::clamp<std::int64_t>(std::int64_t{viewFirst} + std::max(0, viewCount), viewStart, size);
    if (viewEnd > viewStart) {
        const std::int64_t wideFirst = std::min(first, BlockStart(viewStart));
        const std::int64_t wideEnd = std::max(end, BlockEnd(viewEnd));
        if (wideEnd - wideFirst <= kAccessibleBlocks * kBlock) {
            first = wideFirst;
            end = wideEnd;
        }
    }
    end = std::min(end, size);
    return {static_cast<int>(first), static_cast<int>(end - first)};
}

int AccessibleCaretOffset(const ByteWindow& window, int offset, bool low) {
    const int at = std::clamp(offset, window.first, window.first + window.count);
    const int text = kAccessibleCharsPerByte * (at - window.first) +
                     (low && at < window.first + window.count ? 1 : 0);
    return text;
}

std::pair<int, int> AccessibleSelectionOffsets(const ByteWindow& window, int start, int end) {
    const int last = window.first + window.count;
    const int lo = std::clamp(std::min(start, end), window.first, last);
    const int hi = std::clamp(std::max(start, end), window.first, last);
    if (hi <= lo) return {0, 0};
    return {kAccessibleCharsPerByte * (lo - window.first),
            kAccessibleCharsPerByte * (hi - window.first)};
}

}  // namespace hexedit
