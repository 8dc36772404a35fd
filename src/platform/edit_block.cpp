#include "edit_block.h"

#include <cstdlib>
#include <utility>

#include <sys/mman.h>

#include "file.h"

namespace platform {

EditBlock::~EditBlock() { reset(); }

EditBlock::EditBlock(EditBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

EditBlock& EditBlock::operator=(EditBlock&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

EditBlock EditBlock::PrivateCopyOf(const unsigned char* bytes, std::size_t count) {
    EditBlock block;
    const int memfd = count > 0 ? MemoryFileOf(bytes, count) : -1;
    if (memfd < 0) return block;
    // Private: the editor's writes copy the page they touch and never reach the memory file,
    // which is sealed against writes anyway.
    void* p = ::mmap(nullptr, count, PROT_READ | PROT_WRITE, MAP_PRIVATE, memfd, 0);
    if (p == MAP_FAILED) return block;
    block.data_ = static_cast<unsigned char*>(p);
    block.capacity_ = count;
    block.mapped_ = true;
    return block;
}

EditBlock EditBlock::Adopt(unsigned char* heap, std::size_t capacity) {
    EditBlock block;
    block.data_ = heap;
    block.capacity_ = heap ? capacity : 0;
    return block;
}

void EditBlock::reset() {
    if (mapped_) ::munmap(data_, capacity_);
    else std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    mapped_ = false;
}

}  // namespace platform
