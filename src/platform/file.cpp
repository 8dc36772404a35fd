#include "file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include "errors.h"
#include "runs.h"
#include "text.h"

namespace platform {
namespace {

// Linux transfers at most this much in one read(); larger requests are split.
constexpr std::size_t kMaxChunk = 0x7FFFF000;

FileCalls g_realCalls;
FileCalls* g_calls = &g_realCalls;

// The live FileBytes, by the start of their bytes.
struct LiveBytes {
    const unsigned char* bytes;
    std::size_t size;
    std::weak_ptr<const unsigned char> block;
};
std::mutex g_liveMutex;
std::vector<LiveBytes>& Live() {
    static std::vector<LiveBytes> entries;
    return entries;
}

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Fresh private memory for size bytes, untouched: a mapping of its own, else nullptr. length
// receives the length mapped (0 when nothing is). Not advised for huge pages: filled by the
// threads' preads, small pages cost least here (1 GiB: 150 ms against 200 ms on aligned huge
// pages, and several times that on huge pages read by one thread), unlike the editor's memcpy.
unsigned char* MapFresh(std::size_t size, std::size_t& length) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t want = RoundUp(size, page > 0 ? static_cast<std::size_t>(page) : 4096);
    void* p = CurrentFileCalls().MapMemory(want);
    length = p == MAP_FAILED ? 0 : want;
    return p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
}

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

}  // namespace

int FileCalls::Stat(const char* path, struct stat& st) { return ::stat(path, &st); }
int FileCalls::Open(const char* path, int flags) { return ::open(path, flags); }
int FileCalls::Fstat(int fd, struct stat& st) { return ::fstat(fd, &st); }
int FileCalls::Flock(int fd, int operation) { return ::flock(fd, operation); }
off_t FileCalls::Lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
ssize_t FileCalls::Read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
ssize_t FileCalls::Pread(int fd, void* buffer, std::size_t count, off_t offset) {
    return ::pread(fd, buffer, count, offset);
}
void* FileCalls::MapMemory(std::size_t length) {
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
            for (std::size_t i = 0; i < bytes; ++i) AppendEscapedByte(out, static_cast<unsigned char>(text[i]));
            text.remove_prefix(bytes);
            continue;
        }
        if (cp == '\\') out += "\\\\";
        else out.append(text.substr(0, n));
        text.remove_prefix(n);
    }
    return out;
}

bool AddressSpaceFree(std::size_t bytes) {
    if (bytes == 0) return true;
    void* p = CurrentFileCalls().MapMemory(bytes);
    if (p == MAP_FAILED) return false;
    ::munmap(p, bytes);
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int WriteWholeFile(const std::string& path, std::span<const unsigned char> bytes) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    struct stat st {};
    // Only what is a regular file is ours to remove: a path may name a device (/dev/full).
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min(bytes.size() - done, kMaxChunk));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : ENOSPC;  // 0: no room for even one byte
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // A file system that writes back late (NFS, a full quota) says so at the close; the
    // descriptor is gone either way, so close() is not retried.
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error != 0 && regular) ::unlink(path.c_str());
    return error;
}

bool PathFileExists(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    if (CurrentFileCalls().Stat(path.c_str(), st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

FileBytes::~FileBytes() { reset(); }

FileBytes::FileBytes(FileBytes&& other) noexcept
    : block_(std::move(other.block_)), data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        reset();
        block_ = std::move(other.block_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void FileBytes::reset() {
    if (data_) {
        const std::lock_guard lock(g_liveMutex);
        std::erase_if(Live(), [&](const LiveBytes& e) { return e.bytes == data_; });
    }
    block_.reset();
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

std::shared_ptr<const unsigned char> SharedFileBytes(const unsigned char* bytes, std::size_t count) {
    const std::lock_guard lock(g_liveMutex);
    for (const LiveBytes& e : Live())
        if (e.bytes == bytes && count <= e.size) return e.block.lock();
    return nullptr;
}

SharedBytes SharedBytes::Of(const FileBytes& bytes) {
    return {SharedFileBytes(bytes.get(), bytes.size()), bytes.span()};
}

SharedBytes SharedBytes::Copy(std::span<const unsigned char> bytes) {
    auto copy = std::make_shared<const std::vector<unsigned char>>(bytes.begin(), bytes.end());
    const std::span<const unsigned char> held(copy->data(), copy->size());
    return {std::move(copy), held};
}

File::~File() { Close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), lastError_(std::exchange(other.lastError_, 0)),
      locked_(std::exchange(other.locked_, false)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        lastError_ = std::exchange(other.lastError_, 0);
        locked_ = std::exchange(other.locked_, false);
    }
    return *this;
}

bool File::Open(const std::string& path, Lock lock) {
    Close();
    lastError_ = 0;
    refusedType_ = 0;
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
        refusedType_ = st.st_mode & S_IFMT;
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
    if (!S_ISREG(st.st_mode)) {
        refusedType_ = st.st_mode & S_IFMT;
        return fail(S_ISDIR(st.st_mode) ? EISDIR : ENODEV);
    }
    if (lock == Lock::Exclusive) {
        int rc;
        do {
            rc = calls.Flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        // Only another holder of the lock refuses the file. Where the file system cannot lock
        // (NFS emulates flock with a byte-range lock, which needs write access), it opens unlocked.
        if (rc != 0 && errno == EWOULDBLOCK) return fail(errno);
        locked_ = rc == 0;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return fail(errno);
    fd_ = fd;
    return true;
}

std::string File::LastErrorCause() const {
    switch (lastError_) {
    case 0:
        return {};
    case EWOULDBLOCK:
        return "正被另一个程序使用";
    case ENAMETOOLONG:
        return "路径或文件名过长";
    case ENODEV:
        if (refusedType_ == S_IFIFO) return "这是一个命名管道（FIFO），不是普通文件";
        if (refusedType_ == S_IFCHR || refusedType_ == S_IFBLK) return "这是一个设备，不是普通文件";
        if (refusedType_ == S_IFSOCK) return "这是一个套接字，不是普通文件";
        return ErrorText(lastError_);
    default:
        return ErrorText(lastError_);
    }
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
    std::size_t mapped = 0;
    unsigned char* data = MapFresh(n + 1, mapped);
    std::shared_ptr<unsigned char> block;
    if (data) {
        block.reset(data, [mapped](unsigned char* p) { ::munmap(p, mapped); });
    } else {
        data = static_cast<unsigned char*>(std::malloc(n + 1));
        if (!data) throw std::bad_alloc();
        block.reset(data, [](unsigned char* p) { std::free(p); });
    }
    const std::size_t done = ReadInto(data, n);
    data[done] = 0;
    // Nothing in this process writes the snapshot either: the editor makes its own copy.
    const bool readOnly = mapped > 0 && ::mprotect(data, mapped, PROT_READ) == 0;
    FileBytes bytes;
    {
        const std::lock_guard lock(g_liveMutex);
        Live().push_back({data, done, block});
    }
    bytes.block_ = std::move(block);
    bytes.data_ = data;
    bytes.size_ = done;
    bytes.mapped_ = readOnly;
    return bytes;
}

// Reads [0, n) of the file into out, in runs on a few threads when it is large; each byte is
// read once. Returns how many bytes there were up to the first end of the file, as one read
// from the start would, and throws the failure such a read would have met first.
std::size_t File::ReadInto(unsigned char* out, std::size_t n) {
    struct Run {
        std::size_t begin, end, got;
        int error;
    };
    // Room for every run up front: the threads only append, under the lock, and never allocate.
    std::vector<Run> runs;
    runs.reserve(16);
    std::mutex runsMutex;
    FileCalls& calls = CurrentFileCalls();
    const int fd = fd_;
    ForEachRun(n, [&](std::size_t begin, std::size_t end) {
        Run run{begin, end, 0, 0};
        // A short read is not the end of the file; only a read of 0 is.
        while (begin + run.got < end) {
            const std::size_t at = begin + run.got;
            const ssize_t got = calls.Pread(fd, out + at, std::min(end - at, kMaxChunk), static_cast<off_t>(at));
            if (got < 0) {
                if (errno == EINTR) continue;
                run.error = errno;
                break;
            }
            if (got == 0) break;
            run.got += static_cast<std::size_t>(got);
        }
        const std::lock_guard lock(runsMutex);
        runs.push_back(run);
    });
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.begin < b.begin; });
    for (const Run& run : runs) {
        if (run.error != 0) ThrowErrno("读取文件时出错", run.error);
        if (run.got < run.end - run.begin) return run.begin + run.got;
    }
    return n;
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
