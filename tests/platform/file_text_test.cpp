#include "platform/file.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/edit_block.h"
#include "platform/errors.h"
#include "../faulty_file_calls.h"
#include "../temp_dir.h"

namespace {

using testing_support::TempDir;

// Only a name that does not exist is absent; a failure to look is no proof of absence, and the
// open then reports it.
TEST(PathFileExistsTest, OnlyANameThatDoesNotExistIsAbsent) {
    TempDir dir;
    const std::string file = dir.Write("a.obj", "x");
    const std::string loop = dir.Path("loop");
    ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
    struct Row {
        const char* name;
        std::string path;
        int statError;  // injected; 0: the real file system
        bool exists;
        int openError;  // File::Open's LastError()
    } rows[] = {
        {"empty path", "", 0, false, ENOENT},
        {"missing", dir.Path("missing"), 0, false, ENOENT},
        {"a file where a folder is named", file + "/x", 0, false, ENOTDIR},
        {"file", file, 0, true, 0},
        {"directory", dir.Path(""), 0, true, EISDIR},
        {"symlink loop", loop, 0, true, ELOOP},
        {"name longer than the system's limit", dir.Path(std::string(300, 'n')), 0, true, ENAMETOOLONG},
        {"parent without search permission", file, EACCES, true, EACCES},
    };
    for (const Row& row : rows) {
        testing_support::FaultyFileCalls calls("a.obj", {.statError = row.statError});
        platform::ScopedFileCalls scoped(calls);
        EXPECT_EQ(platform::PathFileExists(row.path), row.exists) << row.name;
        platform::File f;
        EXPECT_EQ(f.Open(row.path), row.openError == 0) << row.name;
        EXPECT_EQ(f.LastError(), row.openError) << row.name;
    }
}

// Only another holder of the lock refuses a file; where the file system cannot lock, it opens
// without the lock.
TEST(FileTest, LockErrorsOtherThanAnotherHolderOpenUnlocked) {
    TempDir dir;
    const std::string path = dir.Write("a.obj", "0123456789");
    const struct {
        int flockError;
        bool opens;
    } rows[] = {{0, true}, {EWOULDBLOCK, false}, {EBADF, true}, {ENOLCK, true}, {EOPNOTSUPP, true}, {EINVAL, true}};
    for (const auto& row : rows) {
        testing_support::FaultyFileCalls calls("a.obj", {.flockError = row.flockError});
        platform::ScopedFileCalls scoped(calls);
        platform::File f;
        EXPECT_EQ(f.Open(path), row.opens) << row.flockError;
        EXPECT_EQ(f.IsOpen(), row.opens) << row.flockError;
        EXPECT_EQ(f.LastError(), row.opens ? 0 : EWOULDBLOCK) << row.flockError;
        EXPECT_EQ(f.IsLocked(), row.flockError == 0) << row.flockError;
        if (row.opens) {
            EXPECT_EQ(f.ReadAll(f.GetLength()).size(), 10u) << row.flockError;
        }
    }
}

// The permissions of the mapping that holds address p, as /proc/self/maps gives them ("r--p").
std::string MappingPermissions(const void* p) {
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t from = 0, to = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3 && from <= at && at < to) return perms;
    }
    return "";
}

bool FileIsMapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(path) != std::string::npos) return true;
    return false;
}

// The whole file is read into memory of ours, which is then made read-only; the object file
// itself is never mapped (another program could cut it under us). Where no mapping can be had,
// a heap block serves. The editor's copy reads the snapshot until its first write, which copies
// it: its writes stay its own, and it outlives the snapshot.
TEST(FileBytesTest, ASnapshotOfOurOwnAndEditCopiesMadeOnTheirFirstWrite) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 3000; ++i) content += std::to_string(i % 10);
    const std::string path = dir.Path("a.obj");
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "mapped" : "heap");
        dir.Write("a.obj", content);
        testing_support::FaultyFileCalls calls("a.obj", {.noMapping = !mapped});
        platform::ScopedFileCalls scoped(calls);
        platform::File f;
        ASSERT_TRUE(f.Open(path));
        platform::FileBytes bytes = f.ReadAll(f.GetLength());
        ASSERT_EQ(bytes.size(), content.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get()), bytes.size()), content);
        EXPECT_EQ(bytes.get()[bytes.size()], 0);
        EXPECT_EQ(bytes.IsReadOnlyMapping(), mapped);
        // A heap block is left as the allocator gave it: protecting its pages would break the
        // allocator's own bookkeeping there.
        EXPECT_EQ(MappingPermissions(bytes.get()).substr(0, 2), mapped ? "r-" : "rw");
        EXPECT_FALSE(FileIsMapped(path));

        // What another program does to the file later changes nothing.
        f.Close();
        dir.Write("a.obj", "changed");
        EXPECT_EQ(bytes.get()[0], '0');

        platform::EditBlock copy = platform::EditBlock::CopyOf(bytes.get(), bytes.size(),
                                                               static_cast<unsigned char*>(std::malloc(bytes.size())));
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy.SharesFileBytes());
        EXPECT_EQ(copy.data(), bytes.get());
        EXPECT_EQ(copy.capacity(), content.size());
        copy.Writable()[0] = 'X';
        EXPECT_FALSE(copy.SharesFileBytes());
        EXPECT_EQ(copy.data()[0], 'X');
        EXPECT_EQ(copy.data()[2999], '9');
        EXPECT_EQ(bytes.get()[0], '0');

        platform::EditBlock later =
            platform::EditBlock::CopyOf(bytes.get(), 100, static_cast<unsigned char*>(std::malloc(100)));
        bytes.reset();
        ASSERT_TRUE(later.SharesFileBytes());
        EXPECT_EQ(later.data()[99], '9');
        EXPECT_EQ(later.Writable()[42], '2');
        EXPECT_EQ(copy.data()[0], 'X');
    }
    // Bytes that are no live snapshot's start, or none at all, are copied at once.
    platform::File f;
    ASSERT_TRUE(f.Open(path));
    platform::FileBytes bytes = f.ReadAll(f.GetLength());
    const std::string heap = "abc";
    const struct {
        const unsigned char* source;
        std::size_t count;
    } rows[] = {{reinterpret_cast<const unsigned char*>(heap.data()), 3},
                {bytes.get() + 1, 2},
                {bytes.get(), bytes.size() + 1},
                {bytes.get(), 0}};
    for (const auto& row : rows) {
        platform::EditBlock copy =
            platform::EditBlock::CopyOf(row.source, row.count, static_cast<unsigned char*>(std::malloc(row.count + 1)));
        EXPECT_FALSE(copy.SharesFileBytes()) << row.count;
        EXPECT_EQ(std::memcmp(copy.data(), row.source, row.count), 0) << row.count;
    }
    EXPECT_FALSE(platform::EditBlock::CopyOf(bytes.get(), 3, nullptr));
}

// A large file is read by several threads at once, each byte once; faults come out as one read
// from the start would meet them: the first failure before the end of the file is thrown, and
// the bytes end where the file first ended.
TEST(FileBytesTest, ALargeFileReadInRunsEndsAndFailsAsOneReadWould) {
    TempDir dir;
    constexpr std::size_t kSize = std::size_t{48} << 20;
    const std::string path = dir.Write("big.obj", "");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kSize)), 0);
    // Marks across the runs, so a misplaced run shows.
    std::vector<std::size_t> marks;
    for (std::size_t at = 0; at < kSize; at += (std::size_t{3} << 20) + 4097) marks.push_back(at);
    marks.push_back(kSize - 1);
    {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        for (std::size_t at : marks) {
            const unsigned char b = static_cast<unsigned char>(1 + at % 251);
            ASSERT_EQ(::pwrite(fd, &b, 1, static_cast<off_t>(at)), 1);
        }
        ::close(fd);
    }
    using testing_support::FileFaults;
    const struct {
        const char* name;
        FileFaults faults;
        bool thrown;
        std::size_t delivered;
    } rows[] = {
        {"whole", {}, false, kSize},
        {"short reads", {.maxRead = (std::size_t{1} << 20) + 3}, false, kSize},
        {"EIO on the third read", {.readError = EIO, .failAtRead = 3}, true, 0},
        {"shrank after its length was taken, by more than a run",
         {.lengthDelta = std::int64_t{30} << 20},
         false,
         kSize},
        {"grew after its length was taken",
         {.lengthDelta = -((std::int64_t{20} << 20) + 7)},
         false,
         kSize - (std::size_t{20} << 20) - 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::FaultyFileCalls calls("big.obj", row.faults);
        platform::ScopedFileCalls scoped(calls);
        platform::File f;
        ASSERT_TRUE(f.Open(path));
        if (row.thrown) {
            EXPECT_THROW(f.ReadAll(f.GetLength()), platform::FileException);
            continue;
        }
        const platform::FileBytes bytes = f.ReadAll(f.GetLength());
        ASSERT_EQ(bytes.size(), row.delivered);
        EXPECT_EQ(bytes.get()[bytes.size()], 0);
        EXPECT_EQ(calls.BytesTransferred(), row.delivered);
        std::size_t marked = 0;
        for (std::size_t at : marks)
            if (at < row.delivered) marked += bytes.get()[at] == static_cast<unsigned char>(1 + at % 251);
        EXPECT_EQ(marked, static_cast<std::size_t>(std::count_if(marks.begin(), marks.end(),
                                                                 [&](std::size_t at) { return at < row.delivered; })));
        const std::size_t nonzero = static_cast<std::size_t>(
            std::count_if(bytes.get(), bytes.get() + bytes.size(), [](unsigned char b) { return b != 0; }));
        EXPECT_EQ(nonzero, marked);
        EXPECT_FALSE(FileIsMapped(path));
    }
}

TEST(FileTextTest, ErrorCausesAreChinese) {
    EXPECT_EQ(platform::ErrorText(EIO), "输入/输出错误");
    EXPECT_EQ(platform::ErrorText(EACCES), "权限不足");
    EXPECT_EQ(platform::ErrorText(EWOULDBLOCK), "资源暂时不可用");
    EXPECT_EQ(platform::ErrorText(4242), "系统错误 4242");
    for (int e = 1; e < 134; ++e) {
        const std::string text = platform::ErrorText(e);
        EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'z'; })) << e << text;
    }
}

TEST(FileTextTest, TextFromOutsideReachesTheTerminalWithoutControlBytes) {
    const struct {
        std::string text, shown;
    } rows[] = {
        {"/tmp/a.obj", "/tmp/a.obj"},
        {"nope\x1b]0;pwned\a\x1b[2J.obj", "nope\\x1B]0;pwned\\x07\\x1B[2J.obj"},
        {"C:\\x", "C:\\\\x"},
        {"目标文件.obj", "目标文件.obj"},
        {"del\x7f", "del\\x7F"},
        {"csi\xc2\x9b" "31m", "csi\\xC2\\x9B31m"},  // U+009B, a C1 control
        {"bad\xff\xc3", "bad\\xFF\\xC3"},          // not UTF-8, cut short
        {"over\xc0\xaf", "over\\xC0\\xAF"},        // an overlong form
        {std::string("nul\0x", 5), "nul\\x00x"},
    };
    for (const auto& row : rows) EXPECT_EQ(platform::EscapeForTerminal(row.text), row.shown) << row.shown;
}

TEST(FileTest, ReadsSeeksAndMeasures) {
    TempDir dir;
    const std::string path = dir.Write("a.bin", "0123456789");
    platform::File f;
    ASSERT_TRUE(f.Open(path));
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(f.LastError(), 0);
    EXPECT_EQ(f.GetLength(), 10u);

    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(f.Read(buf, 0), 0u);
    f.Seek(7);
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(f.Read(buf, 8), 3u);  // fewer at the end; the rest of the buffer is untouched
    EXPECT_EQ(std::string(buf, 5), "789##");
    f.Seek(1000);  // past the end is no error
    EXPECT_EQ(f.Read(buf, 8), 0u);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_THROW(f.Read(buf, 1), platform::FileException);
    EXPECT_THROW(f.Seek(0), platform::FileException);
    EXPECT_THROW(f.GetLength(), platform::FileException);
}

TEST(FileTest, LengthIsSixtyFourBits) {
    TempDir dir;
    const std::string path = dir.Write("sparse.bin", "");
    ASSERT_EQ(::truncate(path.c_str(), (5LL << 30) + 3), 0);
    platform::File f;
    ASSERT_TRUE(f.Open(path));
    EXPECT_EQ(f.GetLength(), (5ULL << 30) + 3);
    f.Seek(5ULL << 30);
    char buf[8];
    EXPECT_EQ(f.Read(buf, 8), 3u);
}

TEST(FileTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> paths = {"", dir.Path("missing"), dir.Path(""), fifo, "/dev/null", "/dev/zero"};
    for (const std::string& path : paths) {
        platform::File f;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(f.Open(path)) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << path;
        EXPECT_NE(f.LastError(), 0) << path;
        EXPECT_FALSE(f.IsOpen()) << path;
    }
}

// flock locks belong to the open file description, so a second open in this process conflicts
// just as another process's would.
TEST(FileTest, HeldWithoutSharing) {
    TempDir dir;
    const std::string path = dir.Write("a.bin", "abc");
    platform::File first, second;
    ASSERT_TRUE(first.Open(path));
    EXPECT_FALSE(second.Open(path));
    EXPECT_NE(second.LastError(), 0);

    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);  // other programs asking for the lock see it held
    first.Close();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(second.Open(path));  // and now we see theirs
    ::close(fd);
    EXPECT_TRUE(second.Open(path));
    EXPECT_EQ(second.LastError(), 0);
}

// A whole file is written or none is left: a write cut short (a full disk; here the file-size
// limit) removes what it wrote, and a device named by the path is written to, never removed.
TEST(WriteWholeFileTest, WritesEveryByteOrLeavesNoPartialFile) {
    TempDir dir;
    const std::string bytes(100000, 'p');
    const std::span<const unsigned char> all(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const std::string path = dir.Write("shot.png", std::string(200000, 'o'));  // longer: emptied first
    EXPECT_EQ(platform::WriteWholeFile(path, all), 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);

    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 65536;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int cut = platform::WriteWholeFile(dir.Path("cut.png"), all);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(cut, EFBIG);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("cut.png")));

    EXPECT_EQ(platform::WriteWholeFile("/dev/full", all), ENOSPC);
    struct stat st {};
    EXPECT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(platform::WriteWholeFile(dir.Path("missing/shot.png"), all), ENOENT);
    EXPECT_EQ(platform::WriteWholeFile(dir.Path(""), all), EISDIR);
}

TEST(FileTest, OpenDoesNotLeaveTheDescriptorNonBlockingOrInherited) {
    TempDir dir;
    const std::string path = dir.Write("a.bin", "abc");
    const int before = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(before, 0);
    ::close(before);
    platform::File f;
    ASSERT_TRUE(f.Open(path));
    // The lowest free descriptor is the one just released: that is ours now.
    const int fd = before;
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
}

struct DecodeRow {
    const char* name;
    std::string bytes;
    std::vector<platform::Cp936Piece> pieces;
};

bool operator==(const platform::Cp936Piece& a, const platform::Cp936Piece& b) {
    return a.valid == b.valid && (a.valid ? a.utf8 == b.utf8 : a.byte == b.byte);
}

platform::Cp936Piece Ok(std::string utf8, unsigned char lead) { return {std::move(utf8), lead, true}; }
platform::Cp936Piece Bad(unsigned char b) { return {"", b, false}; }

TEST(Cp936Test, SplitsIntoCharactersAndInvalidBytes) {
    const DecodeRow rows[] = {
        {"ASCII", "a\\\x01", {Ok("a", 'a'), Ok("\\", '\\'), Ok("\x01", 1)}},
        {"two-byte characters", "\xD6\xD0\xCE\xC4", {Ok("中", 0xD6), Ok("文", 0xCE)}},
        {"euro sign", "\x80", {Ok("€", 0x80)}},
        {"0xFF is no character", "\xFF" "a", {Bad(0xFF), Ok("a", 'a')}},
        {"lead byte at the end", "a\xD6", {Ok("a", 'a'), Bad(0xD6)}},
        {"lead byte before a byte that cannot trail", "\xD6" "0", {Bad(0xD6), Ok("0", '0')}},
        {"any lead byte may also trail", "\xD6\xD6\xD0", {Ok("种", 0xD6), Bad(0xD0)}},
        {"ASCII runs around characters", "ab\xD6\xD0" "cd\x80\xFF",
         {Ok("a", 'a'), Ok("b", 'b'), Ok("中", 0xD6), Ok("c", 'c'), Ok("d", 'd'), Ok("€", 0x80), Bad(0xFF)}},
        {"empty", "", {}},
    };
    for (const DecodeRow& row : rows) {
        const auto got = platform::DecodeCp936(row.bytes);
        ASSERT_EQ(got.size(), row.pieces.size()) << row.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == row.pieces[i]) << row.name << " piece " << i;
        // The whole-text conversion (one pass over ASCII runs) says the same as the pieces.
        std::string joined;
        for (const platform::Cp936Piece& p : row.pieces) joined += p.valid ? p.utf8 : "\xEF\xBF\xBD";
        EXPECT_EQ(platform::Cp936ToUtf8(row.bytes), joined) << row.name;
        const bool ascii = std::all_of(row.bytes.begin(), row.bytes.end(), [](char c) { return (c & 0x80) == 0; });
        EXPECT_EQ(platform::IsAscii(row.bytes), ascii) << row.name;
    }
}

TEST(Cp936Test, ConvertsToAndFromUtf8) {
    EXPECT_EQ(platform::Cp936ToUtf8("\xCE\xC4\xBC\xFE\xB4\xF2\xBF\xAA\xCA\xA7\xB0\xDC"), "文件打开失败");
    EXPECT_EQ(platform::Cp936ToUtf8("a\xFFz"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(platform::Utf8ToCp936("文件打开失败"), "\xCE\xC4\xBC\xFE\xB4\xF2\xBF\xAA\xCA\xA7\xB0\xDC");
    EXPECT_EQ(platform::Utf8ToCp936("Obj€"), "Obj\x80");
    EXPECT_EQ(platform::Utf8ToCp936("a😀b"), "a?b");      // GBK has no such character
    EXPECT_EQ(platform::Utf8ToCp936("a\xC3z\xED\xA0\x80"), "a?z???");  // broken UTF-8, a surrogate
}

}  // namespace
