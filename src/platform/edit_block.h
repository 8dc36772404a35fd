// The block of bytes the hex editor owns and changes.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// A block the hex editor owns, from the C allocator: capacity() bytes, writable through
// Writable(). A copy of a whole file's bytes waits for the first write: until then the block
// reads the file's snapshot itself (read-only, kept alive by the block), so opening a file costs
// no second copy. Move-only; releases what it holds.
class EditBlock {
public:
    EditBlock() = default;
    ~EditBlock();
    EditBlock(EditBlock&& other) noexcept;
    EditBlock& operator=(EditBlock&& other) noexcept;
    EditBlock(const EditBlock&) = delete;
    EditBlock& operator=(const EditBlock&) = delete;

    // Takes heap (a block from the C allocator of count bytes or more, not yet touched; empty
    // when it is nullptr) to hold count bytes equal to source's. When source is the start of a
    // live FileBytes the copy is made by the first Writable(); otherwise it is made now.
    static EditBlock CopyOf(const unsigned char* source, std::size_t count, unsigned char* heap);
    // Takes a block from the C allocator as it is (std::free releases it).
    static EditBlock Adopt(unsigned char* heap, std::size_t capacity);

    // The bytes, for reading only while SharesFileBytes().
    unsigned char* data() const { return shared_ ? const_cast<unsigned char*>(shared_.get()) : heap_; }
    // The block's own bytes, for writing: the file's bytes are copied in on the first call.
    unsigned char* Writable();
    std::size_t capacity() const { return capacity_; }
    // Whether the block still reads a file's snapshot (no write has been asked for yet).
    bool SharesFileBytes() const { return shared_ != nullptr; }
    explicit operator bool() const { return heap_ != nullptr; }
    void reset();

private:
    unsigned char* heap_ = nullptr;
    std::size_t capacity_ = 0;
    std::shared_ptr<const unsigned char> shared_;
};

}  // namespace platform
