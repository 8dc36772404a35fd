// The file behind a fuzz input: an in-memory file opened by path like any other, and the faults
// of the file layer (failed stat or lock, short or failing reads, a length that no longer holds)
// that the input's first bytes choose.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "../tests/faulty_file_calls.h"
#include "check.h"
#include "model/loader.h"

namespace fuzz_file {

using fuzz_check::Check;

// Four bytes: which faults, which errors, how short the reads, how wrong the length.
struct Input {
    testing_support::FileFaults faults;
    std::string_view file;  // the file's bytes: the rest of the input
};

inline Input Decode(const std::uint8_t* data, std::size_t size) {
    Input in;
    if (size < 4) {
        in.file = {reinterpret_cast<const char*>(data), size};
        return in;
    }
    // EINTR is retried by the layer; an error that never ends would never end the read.
    static const int kReadErrors[] = {EIO, ENOMEM, EREMOTEIO, ESTALE, 133, EINVAL, ENOSYS, EOVERFLOW};
    static const int kLockErrors[] = {EWOULDBLOCK, EBADF, ENOLCK, EOPNOTSUPP, EINVAL, ENOMEM, EIO, 0};
    static const int kStatErrors[] = {ENOENT, ENOTDIR, EACCES, ELOOP, ENAMETOOLONG, EIO, EOVERFLOW, 0};
    const std::uint8_t f = data[0], e = data[1], r = data[2], l = data[3];
    testing_support::FileFaults& x = in.faults;
    x.noMapping = f & 1;
    if (f & 2) x.readError = kReadErrors[e & 7], x.failAtRead = 1 + (e >> 3 & 3);
    if (f & 4) x.flockError = kLockErrors[e >> 5];
    if ((f & 0x38) == 0x38) x.statError = kStatErrors[r & 7];
    x.maxRead = (f & 0x40) ? 1 + r : 0;
    x.lengthDelta = (f & 0x80) ? static_cast<std::int8_t>(l) * 97 : 0;
    in.file = {reinterpret_cast<const char*>(data + 4), size - 4};
    return in;
}

// One in-memory file, rewritten for every input.
class MemoryFile {
public:
    MemoryFile() {
        fd_ = ::memfd_create("fuzz.obj", MFD_CLOEXEC);
        Check(fd_ >= 0, "memfd_create");
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    const std::string& Path() const { return path_; }
    void Write(std::string_view bytes) {
        Check(::ftruncate(fd_, 0) == 0, "ftruncate");
        Check(::pwrite(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "pwrite");
    }

private:
    int fd_ = -1;
    std::string path_;
};

// How many of the file's bytes a load delivers under faults that fail no read: all there are
// when the length taken is at least that, else the length taken.
inline std::size_t Delivered(const testing_support::FileFaults& faults, std::size_t size) {
    const std::int64_t length = static_cast<std::int64_t>(size) + faults.lengthDelta;
    return length < static_cast<std::int64_t>(size) ? static_cast<std::size_t>(length) : size;
}

// A message from the file layer: Chinese throughout, digits and punctuation aside (the two
// loader texts that name "Obj" and "GiB" apart).
inline bool IsChineseMessage(std::string_view text) {
    if (text.empty()) return false;
    if (text == kDamagedObjText || text == kFileTooLargeText) return true;
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (static_cast<unsigned char>(c) < 0x20)) return false;
    return true;
}

}  // namespace fuzz_file
