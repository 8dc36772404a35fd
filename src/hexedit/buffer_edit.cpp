#include "buffer_edit.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hexedit {

namespace {
bool g_allocationFails = false;
}

unsigned char* AllocateBlockForCopy(std::size_t size) {
    if (g_allocationFails) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The copy fills the block on several threads (CopyInRuns); with huge pages their first touch
    // and the release of the block cost a fraction of what 4 KiB pages do. Left untouched while
    // the editor reads a file snapshot, the block costs nothing.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size >= kHugePage) {
        const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
        void* p = std::aligned_alloc(kHugePage, rounded);
        if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<unsigned char*>(p);
    }
#endif
    return static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
}

void SetBlockAllocationFails(bool fails) { g_allocationFails = fails; }

platform::EditBlock CopyIntoBlock(const unsigned char* data, std::size_t size) {
    return platform::EditBlock::CopyOf(data, size, AllocateBlockForCopy(size));
}

int InsertRoom(int size, int maxSize, int count) {
    if (static_cast<std::uint32_t>(size) + static_cast<std::uint32_t>(count) >
        static_cast<std::uint32_t>(maxSize))
        return maxSize - size;
    return count;
}

int RemoveRange(unsigned char* block, int size, int start, int end) {
    if (start < 0) start = 0;
    if (start >= size) return size;
    if (end > size) end = size;
    if (end < start) end = start;
    std::memmove(block + start, block + end, static_cast<std::size_t>(size - end));
    return size - (end - start);
}

int OpenGap(unsigned char* block, int size, int at, int count) {
    if (at > size) at = size;
    if (at < 0) at = 0;
    std::memmove(block + at + count, block + at, static_cast<std::size_t>(size - at));
    std::memset(block + at, 0, static_cast<std::size_t>(count));
    return at;
}

SelectionEnds NormalizeEnds(SelectionEnds sel, int size) {
    if (sel.start > sel.end) std::swap(sel.start, sel.end);
    if (sel.start > size) sel.start = size;
    if (sel.end > size) sel.end = size;
    return sel;
}

int PasteWriteCount(int at, int count, int size) {
    const int room = size - at;
    if (room <= 0) return 0;
    return count < room ? count : room;
}

}  // namespace hexedit
