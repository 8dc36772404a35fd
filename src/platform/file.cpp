#include "file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include "errors.h"

namespace platform {
namespace {

// Linux transfers at most this much in one read(); larger requests are split.
constexpr std::size_t kMaxChunk = 0x7FFFF000;

FileCalls g_realCalls;
FileCalls* g_calls = &g_realCalls;

// The memory files behind the live FileBytes, by the start of their bytes.
struct MemoryFileEntry {
    const unsigned char* bytes;
    std::size_t size;
    int memfd;
};
std::vector<MemoryFileEntry>& MemoryFiles() {
    static std::vector<MemoryFileEntry> entries;
    return entries;
}

// Closes a memory file unless it is handed on.
struct MemoryFileGuard {
    int fd;
    ~MemoryFileGuard() {
        if (fd >= 0) ::close(fd);
    }
    int Release() { return std::exchange(fd, -1); }
};

[[noreturn]] void ThrowErrno(const char* what, int error) {
    throw FileException(std::string(what) + "：" + ErrorText(error));
}

struct CauseRow {
    int error;
    const char* text;
};

const CauseRow kCauses[] = {
    {EPERM, "不允许的操作"},
    {ENOENT, "文件不存在"},
    {EINTR, "操作被中断"},
    {EIO, "输入/输出错误"},
    {ENXIO, "设备不存在"},
    {EBADF, "文件未打开"},
    {EAGAIN, "资源暂时不可用"},
    {ENOMEM, "内存不足"},
    {EACCES, "权限不足"},
    {EFAULT, "地址错误"},
    {EBUSY, "设备或资源忙"},
    {ENODEV, "不是普通文件"},
    {ENOTDIR, "路径中有一项不是文件夹"},
    {EISDIR, "这是一个文件夹"},
    {EINVAL, "参数无效"},
    {ENFILE, "系统打开的文件过多"},
    {EMFILE, "打开的文件过多"},
    {EFBIG, "文件过大"},
    {ENOSPC, "设备上没有空间"},
    {ESPIPE, "无法定位"},
    {EROFS, "只读文件系统"},
    {ENAMETOOLONG, "文件名过长"},
    {ENOLCK, "没有可用的锁"},
    {ENOSYS, "系统不支持此功能"},
    {ELOOP, "符号链接的层数过多"},
    {EOVERFLOW, "数值超出范围"},
    {EOPNOTSUPP, "不支持此操作"},
    {ENOTCONN, "未连接"},
    {ETIMEDOUT, "连接超时"},
    {EHOSTDOWN, "主机已关闭"},
    {ESTALE, "文件句柄已失效"},
    {EREMOTEIO, "远程输入/输出错误"},
    {ENOMEDIUM, "没有介质"},
};

bool IsControl(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Length of the valid UTF-8 sequence at s (its code point in cp), 0 when the byte there starts none.
std::size_t Utf8Sequence(std::string_view s, std::uint32_t& cp) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    std::size_t n;
    std::uint32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07, min = 0x10000;
    else return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

int FileCalls::Stat(const char* path, struct stat& st) { return ::stat(path, &st); }
int FileCalls::Open(const char* path, int flags) { return ::open(path, flags); }
int FileCalls::Fstat(int fd, struct stat& st) { return ::fstat(fd, &st); }
int FileCalls::Flock(int fd, int operation) { return ::flock(fd, operation); }
off_t FileCalls::Lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
ssize_t FileCalls::Read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
ssize_t FileCalls::SendFile(int out, int in, off_t* offset, std::size_t count) {
    return ::sendfile(out, in, offset, count);
}
int FileCalls::Close(int fd) { return ::close(fd); }

FileCalls& CurrentFileCalls() { return *g_calls; }

ScopedFileCalls::ScopedFileCalls(FileCalls& calls) : previous_(g_calls) { g_calls = &calls; }
ScopedFileCalls::~ScopedFileCalls() { g_calls = previous_; }

std::string ErrorText(int error) {
    if (error == EWOULDBLOCK) error = EAGAIN;
    for (const CauseRow& row : kCauses)
        if (row.error == error) return row.text;
    return "系统错误 " + std::to_string(error);
}

std::string EscapeForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::uint32_t cp = 0;
        const std::size_t n = Utf8Sequence(text, cp);
        if (n == 0 || IsControl(cp)) {
            // A C1 control is two bytes in UTF-8; both are shown, as the bytes they are.
            const std::size_t bytes = n == 0 ? 1 : n;
            for (std::size_t i = 0; i < bytes; ++i) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(text[i]));
                out += buf;
            }
            text.remove_prefix(bytes);
            continue;
        }
        if (cp == '\\') out += "\\\\";
        else out.append(text.substr(0, n));
        text.remove_prefix(n);
    }
    return out;
}

bool PathFileExists(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    if (CurrentFileCalls().Stat(path.c_str(), st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

FileBytes::~FileBytes() { reset(); }

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      memfd_(std::exchange(other.memfd_, -1)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        memfd_ = std::exchange(other.memfd_, -1);
    }
    return *this;
}

void FileBytes::reset() {
    if (memfd_ >= 0) {
        std::erase_if(MemoryFiles(), [&](const MemoryFileEntry& e) { return e.bytes == data_; });
        ::munmap(data_, size_ + 1);
        ::close(memfd_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    memfd_ = -1;
}

int MemoryFileOf(const unsigned char* bytes, std::size_t count) {
    for (const MemoryFileEntry& e : MemoryFiles())
        if (e.bytes == bytes && count <= e.size + 1) return e.memfd;
    return -1;
}

File::~File() { Close(); }

bool File::Open(const std::string& path) {
    Close();
    lastError_ = 0;
    locked_ = false;
    if (path.empty()) {
        lastError_ = ENOENT;
        return false;
    }
    FileCalls& calls = CurrentFileCalls();
    // Looking before opening keeps us from opening a device at all (opening some has effects);
    // the fstat below decides, since the path may change in between.
    struct stat st {};
    if (calls.Stat(path.c_str(), st) != 0) {
        lastError_ = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        lastError_ = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        return false;
    }
    // O_NONBLOCK: a FIFO swapped in after the stat must not block the open.
    int fd;
    do {
        fd = calls.Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        lastError_ = errno;
        return false;
    }
    auto fail = [&](int error) {
        calls.Close(fd);
        lastError_ = error;
        return false;
    };
    if (calls.Fstat(fd, st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : ENODEV);
    int rc;
    do {
        rc = calls.Flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // Only another holder of the lock refuses the file. Where the file system cannot lock
    // (NFS emulates flock with a byte-range lock, which needs write access), it opens unlocked.
    if (rc != 0 && errno == EWOULDBLOCK) return fail(errno);
    locked_ = rc == 0;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return fail(errno);
    fd_ = fd;
    return true;
}

void File::Seek(std::uint64_t offset) {
    if (fd_ < 0) ThrowErrno("定位文件时出错", EBADF);
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        ThrowErrno("定位文件时出错", EINVAL);
    if (CurrentFileCalls().Lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        ThrowErrno("定位文件时出错", errno);
}

std::size_t File::Read(void* buffer, std::size_t count) {
    if (fd_ < 0) ThrowErrno("读取文件时出错", EBADF);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    // A short read is not the end of the file; only a read of 0 is.
    while (done < count) {
        std::size_t want = count - done;
        if (want > kMaxChunk) want = kMaxChunk;
        ssize_t n = CurrentFileCalls().Read(fd_, out + done, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("读取文件时出错", errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::uint64_t File::GetLength() const {
    if (fd_ < 0) ThrowErrno("获取文件长度时出错", EBADF);
    struct stat st {};
    if (CurrentFileCalls().Fstat(fd_, st) != 0) ThrowErrno("获取文件长度时出错", errno);
    return static_cast<std::uint64_t>(st.st_size);
}

FileBytes File::ReadAll(std::uint64_t length) {
    if (fd_ < 0) ThrowErrno("读取文件时出错", EBADF);
    if (length >= std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
    const auto n = static_cast<std::size_t>(length);
    FileBytes bytes;
    if (CopyToMemoryFile(n, bytes)) return bytes;
    // No memory file here: a heap block.
    bytes.data_ = static_cast<unsigned char*>(std::malloc(n + 1));
    if (!bytes.data_) throw std::bad_alloc();
    Seek(0);
    bytes.size_ = Read(bytes.data_, n);
    bytes.data_[bytes.size_] = 0;
    return bytes;
}

// The file's bytes copied once into a fresh memory file, inside the kernel where the file system
// allows (no page of ours is touched, none zeroed), else read straight into a mapping of it; then
// sealed, so that nobody can change it, and mapped read-only. False (nothing read) when the
// system offers no memory file.
bool File::CopyToMemoryFile(std::size_t n, FileBytes& bytes) {
    MemoryFileGuard memfd{::memfd_create("marrowscope-file", MFD_CLOEXEC | MFD_ALLOW_SEALING)};
    if (memfd.fd < 0) return false;
    if (::ftruncate(memfd.fd, static_cast<off_t>(n + 1)) != 0) return false;
    off_t offset = 0;
    std::size_t done = 0;
    bool inKernel = true;
    while (done < n) {
        const ssize_t got = CurrentFileCalls().SendFile(memfd.fd, fd_, &offset, std::min(n - done, kMaxChunk));
        if (got < 0) {
            if (errno == EINTR) continue;
            // A file system that cannot splice says so on the first call.
            if (done == 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                inKernel = false;
                break;
            }
            ThrowErrno("读取文件时出错", errno);
        }
        if (got == 0) break;  // the file has shrunk
        done += static_cast<std::size_t>(got);
    }
    if (!inKernel) {
        void* target = ::mmap(nullptr, n + 1, PROT_READ | PROT_WRITE, MAP_SHARED, memfd.fd, 0);
        if (target == MAP_FAILED) return false;
        try {
            Seek(0);
            done = Read(target, n);
        } catch (...) {
            ::munmap(target, n + 1);
            throw;
        }
        ::munmap(target, n + 1);
    }
    // The byte past the end stays 0, as a hole of the memory file reads.
    if (done < n && ::ftruncate(memfd.fd, static_cast<off_t>(done + 1)) != 0) ThrowErrno("读取文件时出错", errno);
    // No write, no change of size, from now on. The future-write seal is the cheap one: the
    // write seal first waits for every page of the file to be released by whoever may still
    // hold it, which on a large file costs tens of milliseconds; no writable mapping exists here.
    // Sealing may be missing on an old kernel; the memory file is ours alone either way.
    constexpr int kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
    if (::fcntl(memfd.fd, F_ADD_SEALS, kSizeSeals | F_SEAL_FUTURE_WRITE) != 0)
        ::fcntl(memfd.fd, F_ADD_SEALS, kSizeSeals | F_SEAL_WRITE);
    void* view = ::mmap(nullptr, done + 1, PROT_READ, MAP_SHARED, memfd.fd, 0);
    if (view == MAP_FAILED) throw std::bad_alloc();
    bytes.data_ = static_cast<unsigned char*>(view);
    bytes.size_ = done;
    bytes.memfd_ = memfd.Release();
    MemoryFiles().push_back({bytes.data_, bytes.size_, bytes.memfd_});
    return true;
}

void File::Close() {
    if (fd_ < 0) return;
    // Closing the last descriptor of the open file description releases the lock. close() is
    // not retried on EINTR: on Linux the descriptor is gone either way.
    CurrentFileCalls().Close(fd_);
    fd_ = -1;
    locked_ = false;
}

}  // namespace platform
