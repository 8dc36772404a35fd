/*
 * Holds a malloc'd block whose filling can be put off: while shared_ is set, reads go to the file
 * snapshot and heap_ is still unfilled, until Writable() copies the bytes in.
 */
#include "edit_block.h"

#include <cstdlib>
#include <utility>

#include "file.h"
#include "runs.h"

namespace platform {

EditBlock::~EditBlock() { reset(); }

EditBlock::EditBlock(EditBlock&& other) noexcept
    : heap_(std::exchange(other.heap_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      shared_(std::move(other.shared_)) {}

EditBlock& EditBlock::operator=(EditBlock&& other) noexcept {
    if (this != &other) {
        reset();
        heap_ = std::exchange(other.heap_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        shared_ = std::move(other.shared_);
    }
    return *this;
}

EditBlock EditBlock::CopyOf(const unsigned char* source, std::size_t count, unsigned char* heap) {
    // capacity_ becomes count even if heap is larger, and Writable() later copies exactly that
    // many bytes.
    EditBlock block = Adopt(heap, count);
    if (!heap || count == 0) return block;
    block.shared_ = SharedFileBytes(source, count);
    // No live snapshot covers these bytes, so nothing here could keep source alive for a later
    // copy.
    if (!block.shared_) CopyInRuns(heap, source, count);
    return block;
}

EditBlock EditBlock::Adopt(unsigned char* heap, std::size_t capacity) {
    EditBlock block;
    block.heap_ = heap;
    block.capacity_ = heap ? capacity : 0;
    return block;
}

unsigned char* EditBlock::Writable() {
    if (shared_) {
        // Copy before the reset: shared_ may be the snapshot's last owner.
        CopyInRuns(heap_, shared_.get(), capacity_);
        shared_.reset();
    }
    return heap_;
}

void EditBlock::reset() {
    std::free(heap_);
    heap_ = nullptr;
    capacity_ = 0;
    shared_.reset();
}

}  // namespace platform
