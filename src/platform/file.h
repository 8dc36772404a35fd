// Read-only file access for the object file model, the path test, and the snapshot of a file's
// bytes that the viewer works on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// The system calls the file layer makes, as one replaceable set: tests and fuzz targets put in
// one that fails (short reads, EIO, a file that changes size, lock errors, no memory to map).
// Each returns what the system call returns and sets errno the same way. Pread may be called on
// several threads at once.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int Stat(const char* path, struct stat& st);
    virtual int Open(const char* path, int flags);
    virtual int Fstat(int fd, struct stat& st);
    virtual int Flock(int fd, int operation);
    virtual off_t Lseek(int fd, off_t offset, int whence);
    virtual ssize_t Read(int fd, void* buffer, std::size_t count);
    virtual ssize_t Pread(int fd, void* buffer, std::size_t count, off_t offset);
    // A fresh private, anonymous, readable and writable mapping of length bytes (mmap).
    virtual void* MapMemory(std::size_t length);
    virtual int Close(int fd);
};

// The calls in use: the real ones unless a ScopedFileCalls says otherwise.
FileCalls& CurrentFileCalls();

// Puts calls in use for as long as it lives (then the ones before).
class ScopedFileCalls {
public:
    explicit ScopedFileCalls(FileCalls& calls);
    ~ScopedFileCalls();
    ScopedFileCalls(const ScopedFileCalls&) = delete;
    ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

private:
    FileCalls* previous_;
};

// The cause of a failure as the user reads it: Chinese for the common errors, the number
// kept for an unusual one ("系统错误 123").
std::string ErrorText(int error);

// A text from outside (a path) made safe for a terminal: valid UTF-8 as it is, a backslash as
// "\\", control characters (C0, DEL, C1) and bytes that are not valid UTF-8 as "\xNN".
std::string EscapeForTerminal(std::string_view text);

// False for an empty path and for a name that does not exist (ENOENT, ENOTDIR). Any other
// failure to look (no search permission in a parent, a name too long, a symlink loop) is no
// proof of absence: true, and the open that follows reports it.
bool PathFileExists(const std::string& path);

// Every byte of a file as it was when read, in private memory of this process that nothing
// outside can change and nothing inside may write: a mapping of its own made read-only, or a
// heap block where no mapping can be had. One byte past the end is readable and 0. Move-only.
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // nullptr when nothing was read.
    const unsigned char* get() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<const unsigned char> span() const { return {data_, size_}; }
    void reset();

    // Whether the bytes are a read-only mapping (false: a heap block, or nothing).
    bool IsReadOnlyMapping() const { return mapped_; }

private:
    friend class File;
    // Owns the memory; shared with whoever holds SharedFileBytes of it.
    std::shared_ptr<const unsigned char> block_;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

// The bytes that a live FileBytes holds, when bytes is their start and count at most their
// size: kept alive for as long as the result is held, even past the FileBytes. Null otherwise.
std::shared_ptr<const unsigned char> SharedFileBytes(const unsigned char* bytes, std::size_t count);

// Bytes shared by whoever reads them: each holder keeps them alive, so none depends on another
// to keep them.
class SharedBytes {
public:
    SharedBytes() = default;
    SharedBytes(std::shared_ptr<const void> owner, std::span<const unsigned char> bytes)
        : owner_(std::move(owner)), bytes_(bytes) {}
    // The bytes of a live FileBytes, shared with it.
    static SharedBytes Of(const FileBytes& bytes);
    // A copy of bytes held by no one else.
    static SharedBytes Copy(std::span<const unsigned char> bytes);

    std::span<const unsigned char> span() const { return bytes_; }
    // Part of the bytes, kept alive by the same owner; clipped to the bytes.
    SharedBytes Sub(std::uint64_t offset, std::uint64_t size) const {
        offset = std::min<std::uint64_t>(offset, bytes_.size());
        size = std::min<std::uint64_t>(size, bytes_.size() - offset);
        return {owner_, bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size))};
    }
    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    std::shared_ptr<const void> owner_;
    std::span<const unsigned char> bytes_;
};

// Whether a private mapping of bytes could be had now: one is made through the file calls and
// given back at once, untouched. False when the address space (or the commit limit) has no room.
bool AddressSpaceFree(std::size_t bytes);

// Whether two paths name the same existing file, however named (hard links, symbolic links,
// "./" and the like): the same device and inode. False when either cannot be looked at.
bool SameFile(const std::string& a, const std::string& b);

// Writes bytes as the whole content of the file at path (made when missing, emptied when not),
// every write and the close checked. On a failure a regular file it wrote is removed again, so
// no partial file stays behind. Returns 0, or the errno of the first failure.
int WriteWholeFile(const std::string& path, std::span<const unsigned char> bytes);

// An open file, by default held without sharing: while it is open, another process that asks
// for the same lock (any File::Open of ours included) cannot open the file.
class File {
public:
    // Exclusive: the lock described at Open. None: no lock is asked for, so a file that another
    // holder has locked opens too (for a reader that keeps nothing open).
    enum class Lock { Exclusive, None };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    // Hands the open file (and its lock) on; other is left closed.
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // Opens an existing regular file for reading with an exclusive non-blocking lock (with none
    // for Lock::None). Never blocks (FIFOs and devices are refused). Refused when another holder
    // has the lock; where the file system cannot lock (NFS without write access, and the like)
    // it opens unlocked.
    // Returns false and sets LastError() non-zero when the open fails; 0 after a success.
    bool Open(const std::string& path, Lock lock = Lock::Exclusive);
    bool IsOpen() const { return fd_ >= 0; }
    int LastError() const { return lastError_; }
    // Why the last Open failed, as the user reads it: a folder, a device, a named pipe, the
    // lock of another holder ("正被另一个程序使用"), no permission, ... "" after a success.
    std::string LastErrorCause() const;
    // Whether the open took the lock (false where the file system cannot lock).
    bool IsLocked() const { return locked_; }

    // Absolute position; a position past the end is no error. Throws FileException on failure.
    void Seek(std::uint64_t offset);
    // Reads up to count bytes, fewer at the end of the file, nothing for count 0.
    // Throws FileException on an operating-system failure (EIO and the like).
    std::size_t Read(void* buffer, std::size_t count);
    // Length in bytes. Throws FileException on failure.
    std::uint64_t GetLength() const;
    // Every byte from offset 0 up to length (fewer when the file has shrunk since; never more,
    // when it has grown), each read once, a large file by a few threads at once. The file
    // position is left alone. Throws FileException on a read failure and std::bad_alloc when
    // the memory cannot be had.
    FileBytes ReadAll(std::uint64_t length);
    void Close();

private:
    std::size_t ReadInto(unsigned char* out, std::size_t n);

    int fd_ = -1;
    int lastError_ = 0;
    mode_t refusedType_ = 0;  // the file type of what Open refused as no regular file
    bool locked_ = false;
};

}  // namespace platform
