/*
 * Serves the demanglers' allocations from a per-thread budget while one is open, and from the
 * system heap otherwise. The ms_demangle_* hooks look up the open Budget, which carves blocks one
 * after another out of malloc'ed chunks and throws once its bytes run out. Single blocks are not
 * given back; the destructor releases the chunks together, so a block must not be used or freed
 * after its Budget ends.
 */
#include "model/demangle_budget.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace demangle_budget {
namespace {

// The innermost Budget on this thread; each one keeps the previous in outer_, so nested ones must
// end in reverse order.
thread_local Budget* open = nullptr;

// Each block starts with its size, so that a reallocation knows what to copy.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kChunk = 256 * 1024;

std::size_t& SizeOf(void* p) { return *reinterpret_cast<std::size_t*>(static_cast<char*>(p) - kHeader); }

}  // namespace

Budget::Budget(std::size_t bytes) : left_(bytes), outer_(open) { open = this; }

Budget::~Budget() {
    open = outer_;
    for (const Chunk& c : chunks_) std::free(c.base);
}

void* Budget::Allocate(std::size_t n) {
    const std::size_t need = kHeader + ((n + 15) & ~std::size_t{15});
    // Headers and rounding count too: 20 bytes cost 16 + 32 = 48. The second test catches a size
    // that wrapped around in the rounding.
    if (need > left_ || need < n) throw Exceeded{};
    left_ -= need;
    if (chunks_.empty() || chunks_.back().size - chunks_.back().used < need) {
        // Growing the list before malloc keeps push_back from throwing, which would leak the new
        // chunk.
        if (chunks_.size() == chunks_.capacity()) chunks_.reserve(chunks_.size() * 2 + 8);
        const std::size_t size = std::max(need, kChunk);
        char* base = static_cast<char*>(std::malloc(size));
        if (!base) throw Refused{};
        chunks_.push_back({base, size, 0});
    }
    Chunk& c = chunks_.back();
    char* block = c.base + c.used + kHeader;
    c.used += need;
    SizeOf(block) = n;
    return block;
}

void* Budget::Reallocate(void* p, std::size_t n) {
    if (!p) return Allocate(n);
    const std::size_t old = SizeOf(p);
    // The demanglers' output grows by doubling at the end of the newest chunk: grow it in place.
    Chunk& last = chunks_.back();
    const std::size_t oldNeed = kHeader + ((old + 15) & ~std::size_t{15});
    const std::size_t need = kHeader + ((n + 15) & ~std::size_t{15});
    // Only the newest block can grow in place, and only the difference is charged: 100 to 200
    // bytes takes 224 - 128 = 96.
    if (static_cast<char*>(p) - kHeader + oldNeed == last.base + last.used && n >= old && need - oldNeed <= left_ &&
        last.size - last.used >= need - oldNeed) {
        left_ -= need - oldNeed;
        last.used += need - oldNeed;
        SizeOf(p) = n;
        return p;
    }
    // The old block stays charged, as its space is not reused.
    void* q = Allocate(n);
    std::memcpy(q, p, std::min(old, n));
    return q;
}

}  // namespace demangle_budget

// The demanglers' malloc, realloc, free, new and delete (see the header). Outside a Budget they
// are the system's.
extern "C" {
void* ms_demangle_malloc(std::size_t n) {
    if (demangle_budget::open) return demangle_budget::open->Allocate(n);
    return std::malloc(n);
}
void* ms_demangle_realloc(void* p, std::size_t n) {
    if (demangle_budget::open) return demangle_budget::open->Reallocate(p, n);
    return std::realloc(p, n);
}
void ms_demangle_free(void* p) {
    // Under a Budget this does nothing, since the pointer lies inside a chunk.
    if (!demangle_budget::open) std::free(p);
}
void* ms_demangle_new(std::size_t n) {
    if (demangle_budget::open) return demangle_budget::open->Allocate(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* ms_demangle_new_array(std::size_t n) { return ms_demangle_new(n); }
void ms_demangle_delete(void* p) { ms_demangle_free(p); }
void ms_demangle_delete_array(void* p) { ms_demangle_free(p); }
void ms_demangle_delete_sized(void* p, std::size_t) { ms_demangle_free(p); }
}
