// The block of bytes the hex editor owns and changes.
#pragma once

#include <cstddef>

namespace platform {

// A block the hex editor owns: a private (copy-on-write) mapping of a file snapshot's pages, so
// that taking a copy of a whole file costs no copy until a page is written, or a block from the
// C allocator. Writable, capacity() bytes. Move-only; releases what it holds.
class EditBlock {
public:
    EditBlock() = default;
    ~EditBlock();
    EditBlock(EditBlock&& other) noexcept;
    EditBlock& operator=(EditBlock&& other) noexcept;
    EditBlock(const EditBlock&) = delete;
    EditBlock& operator=(const EditBlock&) = delete;

    // A private mapping of count bytes of the memory file behind bytes (FileBytes' own, from its
    // start); empty when bytes are no such file's, count is 0, or the mapping cannot be had.
    static EditBlock PrivateCopyOf(const unsigned char* bytes, std::size_t count);
    // Takes a block from the C allocator (std::free releases it).
    static EditBlock Adopt(unsigned char* heap, std::size_t capacity);

    unsigned char* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }
    bool IsMapping() const { return mapped_; }
    explicit operator bool() const { return data_ != nullptr; }
    void reset();

private:
    unsigned char* data_ = nullptr;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
};

}  // namespace platform
