// Read-only file access for the object file model, and the path test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// True when path names an existing file system object; false for an empty path.
bool PathFileExists(const std::string& path);

// An open file, held without sharing: while it is open, another process that asks for the
// same lock (any File::Open of ours included) cannot open the file.
class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing regular file for reading with an exclusive non-blocking lock.
    // Never blocks (FIFOs and devices are refused). Returns false and sets LastError()
    // non-zero when the open fails; LastError() is 0 after a successful open.
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    int LastError() const { return lastError_; }

    // Absolute position; a position past the end is no error. Throws FileException on failure.
    void Seek(std::uint64_t offset);
    // Reads up to count bytes, fewer at the end of the file, nothing for count 0.
    // Throws FileException on an operating-system failure (EIO and the like).
    std::size_t Read(void* buffer, std::size_t count);
    // Length in bytes. Throws FileException on failure.
    std::uint64_t GetLength() const;
    void Close();

private:
    int fd_ = -1;
    int lastError_ = 0;
};

}  // namespace platform
