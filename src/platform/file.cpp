#include "file.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors.h"

namespace platform {
namespace {

// Linux transfers at most this much in one read(); larger requests are split.
constexpr std::size_t kMaxChunk = 0x7FFFF000;

[[noreturn]] void ThrowErrno(const char* what, int error) {
    throw FileException(std::string(what) + "：" + std::strerror(error));
}

}  // namespace

bool PathFileExists(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

File::~File() { Close(); }

bool File::Open(const std::string& path) {
    Close();
    lastError_ = 0;
    if (path.empty()) {
        lastError_ = ENOENT;
        return false;
    }
    // Looking before opening keeps us from opening a device at all (opening some has effects);
    // the fstat below decides, since the path may change in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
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
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        lastError_ = errno;
        return false;
    }
    auto fail = [&](int error) {
        ::close(fd);
        lastError_ = error;
        return false;
    };
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : ENODEV);
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return fail(errno);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return fail(errno);
    fd_ = fd;
    return true;
}

void File::Seek(std::uint64_t offset) {
    if (fd_ < 0) ThrowErrno("定位文件时出错", EBADF);
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        ThrowErrno("定位文件时出错", EINVAL);
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) ThrowErrno("定位文件时出错", errno);
}

std::size_t File::Read(void* buffer, std::size_t count) {
    if (fd_ < 0) ThrowErrno("读取文件时出错", EBADF);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    // A short read is not the end of the file; only a read of 0 is.
    while (done < count) {
        std::size_t want = count - done;
        if (want > kMaxChunk) want = kMaxChunk;
        ssize_t n = ::read(fd_, out + done, want);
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
    if (::fstat(fd_, &st) != 0) ThrowErrno("获取文件长度时出错", errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void File::Close() {
    if (fd_ < 0) return;
    // Closing the last descriptor of the open file description releases the lock. close() is
    // not retried on EINTR: on Linux the descriptor is gone either way.
    ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
