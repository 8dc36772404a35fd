#include "model/loader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <thread>
#include <utility>

#include <sys/stat.h>

#include "model/records.h"
#include "platform/errors.h"

namespace {

// Files of this length or more do not fit the 32-bit signed sizes the viewer counts in.
constexpr std::uint64_t kMaxFileLength = 0x80000000u;

// The one way records come from the file: up to `bytes` bytes at offset of the file's bytes
// into target, clipped at the end of the file. What the file does not deliver stays as it was.
void CopyFromFile(std::span<const unsigned char> file, std::uint64_t offset, void* target, std::uint64_t bytes) {
    if (offset >= file.size()) return;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, file.size() - offset));
    if (n > 0) std::memcpy(target, file.data() + offset, n);
}

// count records at offset into table, never more than it holds.
template <class Record, std::size_t N>
void CopyRecords(std::span<const unsigned char> file, std::uint64_t offset, Record (&table)[N], std::uint64_t count) {
    CopyFromFile(file, offset, table, std::min<std::uint64_t>(count, N) * sizeof(Record));
}

// A section count of 0xFFFF with a real machine is a damaged header; with machine 0 it is the
// signature of big-obj files and import objects.
void NoteDamagedHeader(std::span<const unsigned char> file, LoadNotices& notices) {
    CoffFileHeader header{};
    CopyFromFile(file, 0, &header, sizeof header);
    if (header.NumberOfSections == 0xFFFF && ObjectKindOf(file) == ObjectKind::Coff)
        notices.Notice(kDamagedObjText, kNoticeCaption);
}

// What LoadAhead found, once its thread is done: the open file, then its length, then its
// bytes, as far as it got; a failure on the way is kept to be raised where the load meets it.
struct Ahead {
    std::string path;
    std::size_t headroom = 0;
    std::thread worker;
    platform::File file;
    bool lengthTaken = false;
    std::uint64_t length = 0;
    platform::FileBytes bytes;
    std::exception_ptr failure;

    ~Ahead() {
        if (worker.joinable()) worker.join();
    }
    void Run() noexcept {
        try {
            if (!platform::PathFileExists(path) || !file.Open(path) || file.LastError() != 0) {
                file.Close();
                return;
            }
            length = file.GetLength();
            lengthTaken = true;
            if (length < kMaxFileLength) {
                if (!platform::AddressSpaceFree(static_cast<std::size_t>(length) + headroom)) throw std::bad_alloc();
                bytes = file.ReadAll(length);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    std::uint64_t Length() const {
        if (!lengthTaken) std::rethrow_exception(failure);
        return length;
    }
    platform::FileBytes TakeBytes() {
        if (failure) std::rethrow_exception(failure);
        return std::move(bytes);
    }
};

std::unique_ptr<Ahead>& Pending() {
    static std::unique_ptr<Ahead> pending;
    return pending;
}

// What LoadAhead opened of path, once it is done; null when it was for another path (dropped
// then) or could not open the file.
std::unique_ptr<Ahead> TakeAhead(const std::string& path) {
    std::unique_ptr<Ahead> ahead = std::move(Pending());
    if (!ahead) return nullptr;
    ahead->worker.join();
    if (ahead->path != path || !ahead->file.IsOpen()) return nullptr;
    return ahead;
}

}  // namespace

void LoadAhead(const std::string& path, std::size_t headroom) {
    Pending().reset();
    try {
        auto ahead = std::make_unique<Ahead>();
        ahead->path = path;
        ahead->headroom = headroom;
        Ahead* a = ahead.get();
        ahead->worker = std::thread([a] { a->Run(); });
        Pending() = std::move(ahead);
    } catch (...) {
        // No thread or no memory for one: the load does it all.
    }
}

bool LoadObjectFile(CoffImage& image, const std::string& path, LoadNotices& notices, const LoadOptions& options) {
    std::unique_ptr<Ahead> ahead = options.lock == platform::File::Lock::Exclusive ? TakeAhead(path) : nullptr;
    platform::File& file = image.m_file;
    if (file.IsOpen()) file.Close();
    if (ahead) {
        file = std::move(ahead->file);
    } else {
        if (!platform::PathFileExists(path)) return false;
        if (!file.Open(path, options.lock) || file.LastError() != 0) {
            const std::string cause = file.LastErrorCause();
            file.Close();
            notices.Failed(kOpenFailedText, cause);
            return false;
        }
    }

    // The whole file is read here, once: the records and the hex editor's bytes then come from
    // the same read, whatever another program does to the file later.
    platform::FileBytes bytes;
    try {
        const std::uint64_t length = ahead ? ahead->Length() : file.GetLength();
        if (length >= kMaxFileLength) {
            file.Close();
            notices.Failed(kFileTooLargeText, "");
            return false;
        }
        bytes = ahead ? ahead->TakeBytes() : file.ReadAll(length);
        if (!platform::AddressSpaceFree(options.headroom)) throw std::bad_alloc();
    } catch (...) {
        file.Close();
        throw;
    }
    image.m_pWholeFile = std::move(bytes);
    image.m_nWholeFileSize = static_cast<int>(image.m_pWholeFile.size());
    const std::span<const unsigned char> all = image.Bytes();

    // A short file would otherwise show the previous file's records past the end of its own.
    image.m_fileHeader = {};
    std::fill(std::begin(image.m_sections), std::end(image.m_sections), CoffSectionHeader{});
    std::fill(std::begin(image.m_symbols), std::end(image.m_symbols), CoffSymbolRecord{});

    CopyFromFile(all, 0, &image.m_fileHeader, sizeof image.m_fileHeader);
    NoteDamagedHeader(all, notices);
    CopyRecords(all, sizeof(CoffFileHeader), image.m_sections, image.m_fileHeader.NumberOfSections);
    CopyRecords(all, image.m_fileHeader.PointerToSymbolTable, image.m_symbols, image.m_fileHeader.NumberOfSymbols);
    return true;
}

bool LoadObjectStream(int fd, platform::SharedBytes& bytes, LoadNotices& notices) {
    platform::FileCalls& calls = platform::CurrentFileCalls();
    // A block that grows by realloc, which moves a large one by remapping its pages: a pipe's
    // bytes cost their own size in memory, not twice that while the block is copied.
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> block;
    std::size_t capacity = 0, size = 0;
    const auto resize = [&](std::size_t to) {
        auto* grown = static_cast<unsigned char*>(std::realloc(block.get(), std::max<std::size_t>(to, 1)));
        if (!grown) throw std::bad_alloc();
        (void)block.release();
        block.reset(grown);
        capacity = to;
    };
    // A regular file (standard input redirected from one) says its length: nothing of it is
    // read when it is too large, and one block holds it (one byte more finds its end).
    struct stat st {};
    if (calls.Fstat(fd, st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<std::uint64_t>(st.st_size) >= kMaxFileLength) {
            notices.Failed(kFileTooLargeText, "");
            return false;
        }
        resize(static_cast<std::size_t>(st.st_size) + 1);
    }
    for (;;) {
        if (size == capacity) {
            if (size >= kMaxFileLength) {
                notices.Failed(kFileTooLargeText, "");
                return false;
            }
            resize(std::min<std::size_t>(std::max<std::size_t>(2 * size, 1 << 16), kMaxFileLength));
        }
        const ssize_t got = calls.Read(fd, block.get() + size, capacity - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw platform::FileException(std::string("读取标准输入时出错：") + platform::ErrorText(errno));
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    resize(size);
    const std::span<const unsigned char> all(block.get(), size);
    // Should its control block not be had, the bytes are freed with the same deleter.
    const std::shared_ptr<const unsigned char> owner(block.release(), Free());
    NoteDamagedHeader(all, notices);
    bytes = platform::SharedBytes(owner, all);
    return true;
}

const unsigned char* ReadWholeFile(CoffImage& image) {
    if (!image.m_file.IsOpen()) throw platform::FileException(std::string("读取文件时出错：") + platform::ErrorText(EBADF));
    return image.m_pWholeFile.get();
}
