// The system clipboard: CF_TEXT and registered formats, in movable global memory blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Window;

constexpr unsigned GMEM_MOVEABLE = 0x0002;
constexpr unsigned GMEM_ZEROINIT = 0x0040;
constexpr unsigned GMEM_SHARE = 0x2000;

// A global memory block. A block of 0 bytes cannot be locked.
class GlobalMemory {
public:
    // nullptr when the block cannot be allocated.
    static std::unique_ptr<GlobalMemory> Alloc(unsigned flags, std::size_t size);
    std::size_t Size() const { return bytes_.size(); }
    // nullptr for a 0-byte block; the pointer is valid until Unlock.
    unsigned char* Lock();
    void Unlock() {}
    const std::vector<unsigned char>& Bytes() const { return bytes_; }
    // The bytes themselves, leaving the block empty (how the clipboard takes a block over).
    std::vector<unsigned char> TakeBytes() { return std::move(bytes_); }
    explicit GlobalMemory(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

private:
    std::vector<unsigned char> bytes_;
};

// The number registered for a format name; the same name gives the same number everywhere.
// Registered numbers start at 0xC000 and never change while the program runs; names compare
// without regard to ASCII case, as on Win32. 0 for an empty name.
unsigned RegisterClipboardFormat(const std::string& name);
// The name a number was registered under; "" for CF_TEXT and numbers never registered.
std::string GetClipboardFormatName(unsigned format);

// Clipboard access between OpenClipboard and CloseClipboard, with Win32's rules:
// - OpenClipboard fails while the clipboard is held open elsewhere (another window, or the
//   backend reports it busy); the window that holds it open may open it again.
// - EmptyClipboard (open only) makes the opener the owner; SetClipboardData succeeds only for
//   an owner window (not a null opener) that emptied it during this opening.
// - Nothing reaches the shared store before CloseClipboard; a CloseClipboard after an
//   EmptyClipboard replaces the store with exactly the formats set since.
// - GetClipboardData (open only) sees the store, or what was set since EmptyClipboard.
//   CF_TEXT blocks always end in a zero byte.
bool OpenClipboard(Window* owner);
bool EmptyClipboard();
bool IsClipboardFormatAvailable(unsigned format);  // may be asked without opening
// nullptr when the format is not there; the block stays the clipboard's.
const GlobalMemory* GetClipboardData(unsigned format);
// Hands block over to the clipboard. Returns false when the clipboard is not open.
bool SetClipboardData(unsigned format, std::unique_ptr<GlobalMemory> block);
bool CloseClipboard();

}  // namespace platform
