// File calls that fail as a test tells them to, for the files whose path holds a given text:
// a failed stat or lock, reads cut short or failing, a length that is no longer true when the
// bytes are read (the file shrank or grew in between), no memory to map. Reads may come from
// several threads at once.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include <sys/mman.h>

#include "platform/file.h"

namespace testing_support {

struct FileFaults {
    int statError = 0;             // Stat fails with this errno
    int flockError = 0;            // Flock fails with this errno
    int readError = 0;             // reads from the failAtRead-th on (1-based) fail with this errno
    int failAtRead = 1;
    std::size_t maxRead = 0;       // a read or copy delivers at most this many bytes; 0: no limit
    std::int64_t lengthDelta = 0;  // Fstat reports the length plus this
    bool noMapping = false;        // MapMemory fails with ENOMEM
};

class FaultyFileCalls : public platform::FileCalls {
public:
    FaultyFileCalls(std::string match, FileFaults faults) : match_(std::move(match)), faults_(faults) {}

    int Stat(const char* path, struct stat& st) override {
        if (Matches(path) && faults_.statError) return Fail(faults_.statError);
        return FileCalls::Stat(path, st);
    }
    int Open(const char* path, int flags) override {
        const int fd = FileCalls::Open(path, flags);
        if (fd >= 0 && Matches(path)) fds_.insert(fd);
        return fd;
    }
    int Fstat(int fd, struct stat& st) override {
        const int rc = FileCalls::Fstat(fd, st);
        if (rc == 0 && fds_.count(fd)) st.st_size += faults_.lengthDelta;
        return rc;
    }
    int Flock(int fd, int operation) override {
        if (fds_.count(fd) && faults_.flockError) return Fail(faults_.flockError);
        return FileCalls::Flock(fd, operation);
    }
    ssize_t Read(int fd, void* buffer, std::size_t count) override {
        if (!fds_.count(fd)) return FileCalls::Read(fd, buffer, count);
        if (FailsNow()) return Fail(faults_.readError);
        return Count(FileCalls::Read(fd, buffer, Limit(count)));
    }
    ssize_t Pread(int fd, void* buffer, std::size_t count, off_t offset) override {
        if (!fds_.count(fd)) return FileCalls::Pread(fd, buffer, count, offset);
        if (FailsNow()) return Fail(faults_.readError);
        return Count(FileCalls::Pread(fd, buffer, Limit(count), offset));
    }
    void* MapMemory(std::size_t length) override {
        if (faults_.noMapping) {
            errno = ENOMEM;
            return MAP_FAILED;
        }
        return FileCalls::MapMemory(length);
    }
    int Close(int fd) override {
        fds_.erase(fd);
        return FileCalls::Close(fd);
    }

    // How many bytes of matching files were read.
    std::uint64_t BytesTransferred() const {
        const std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    bool Matches(const char* path) const { return std::string(path).find(match_) != std::string::npos; }
    static int Fail(int error) {
        errno = error;
        return -1;
    }
    bool FailsNow() {
        const std::lock_guard lock(mutex_);
        return faults_.readError && ++transfers_ >= faults_.failAtRead;
    }
    ssize_t Count(ssize_t n) {
        const std::lock_guard lock(mutex_);
        if (n > 0) bytes_ += static_cast<std::uint64_t>(n);
        return n;
    }
    std::size_t Limit(std::size_t count) const {
        return faults_.maxRead && count > faults_.maxRead ? faults_.maxRead : count;
    }

    std::string match_;
    FileFaults faults_;
    std::set<int> fds_;
    mutable std::mutex mutex_;
    int transfers_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace testing_support
