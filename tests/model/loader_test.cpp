#include "model/loader.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../faulty_file_calls.h"
#include "app/load_notices.h"
#include "coff_builder.h"
#include "platform/errors.h"
#include "recording_seam.h"

namespace {

using testing_coff::CoffBuilder;
using testing_coff::ReadFileBytes;
using testing_coff::RecordingSeam;
using testing_coff::TempDir;

constexpr unsigned char kEarlier = 0xAB;  // what the records hold before a load

// Fills every record with kEarlier, so that anything a load leaves over from before is visible.
void FillRecords(CoffImage& image) {
    std::memset(&image.m_fileHeader, kEarlier, sizeof image.m_fileHeader);
    std::memset(image.m_sections, kEarlier, sizeof image.m_sections);
    std::memset(image.m_symbols, kEarlier, sizeof image.m_symbols);
}

// The records a load of `file` must leave: `before`, overlaid with whatever the file holds of
// each table (capped at the capacity, clipped at the end of the file).
struct Records {
    std::string header, sections, symbols;
};

// A load that opened its file starts from zeroed records, so a short file never shows
// the previous file's records where its own end.
Records Zeroed() {
    return {std::string(sizeof(CoffFileHeader), '\0'), std::string(CoffImage::kMaxSections * sizeof(CoffSectionHeader), '\0'),
            std::string(CoffImage::kMaxSymbols * sizeof(CoffSymbolRecord), '\0')};
}

Records Snapshot(const CoffImage& image) {
    return {std::string(reinterpret_cast<const char*>(&image.m_fileHeader), sizeof image.m_fileHeader),
            std::string(reinterpret_cast<const char*>(image.m_sections), sizeof image.m_sections),
            std::string(reinterpret_cast<const char*>(image.m_symbols), sizeof image.m_symbols)};
}

void Overlay(std::string& table, const std::string& file, std::uint64_t offset, std::uint64_t bytes) {
    bytes = std::min<std::uint64_t>(bytes, table.size());
    if (offset >= file.size()) return;
    bytes = std::min<std::uint64_t>(bytes, file.size() - offset);
    table.replace(0, bytes, file, offset, bytes);
}

Records Expected(Records before, const std::string& file) {
    Overlay(before.header, file, 0, 20);
    CoffFileHeader h;
    std::memcpy(&h, before.header.data(), sizeof h);
    Overlay(before.sections, file, 20, std::uint64_t{h.NumberOfSections} * 40);
    Overlay(before.symbols, file, h.PointerToSymbolTable, std::uint64_t{h.NumberOfSymbols} * 18);
    return before;
}

void ExpectRecords(const CoffImage& image, const Records& expected, const std::string& what) {
    const Records got = Snapshot(image);
    EXPECT_EQ(got.header, expected.header) << what << ": file header";
    EXPECT_EQ(got.sections, expected.sections) << what << ": section table";
    EXPECT_EQ(got.symbols, expected.symbols) << what << ": symbol table";
}

struct FixtureRow {
    const char* file;
    std::uint16_t machine;
    int sections;
    std::uint32_t symbolTable;
    int symbols;
};

TEST(LoadObjectFileTest, ReadsCompilerOutputOfEveryTarget) {
    const FixtureRow rows[] = {
        {"sample.obj", 0x8664, 8, 0x24C, 25},
        {"sample_i686.obj", 0x14C, 6, 0x1C6, 21},
        {"sample_arm64.obj", 0xAA64, 8, 0x25F, 25},
        {"sample_mingw.obj", 0x8664, 7, 0x27E, 23},
        {"tiny.obj", 0x8664, 4, 0xB8, 12},
    };
    TempDir fixtures;
    for (const FixtureRow& row : rows) {
        const std::string path = fixtures.Fixture(row.file);
        const std::string bytes = ReadFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        RecordingSeam seam;
        CoffImage image;
        FillRecords(image);
        const Records before = Zeroed();

        ASSERT_TRUE(LoadObjectFile(image, path)) << row.file;
        EXPECT_TRUE(seam.boxes.empty()) << row.file;
        EXPECT_TRUE(image.m_file.IsOpen()) << row.file;
        EXPECT_EQ(image.m_fileHeader.Machine, row.machine) << row.file;
        EXPECT_EQ(image.m_fileHeader.NumberOfSections, row.sections) << row.file;
        EXPECT_EQ(image.m_fileHeader.PointerToSymbolTable, row.symbolTable) << row.file;
        EXPECT_EQ(image.m_fileHeader.NumberOfSymbols, static_cast<std::uint32_t>(row.symbols)) << row.file;
        ExpectRecords(image, Expected(before, bytes), row.file);
        EXPECT_EQ(std::memcmp(image.m_sections[0].Name, ".text\0\0\0", 8), 0) << row.file;

        const unsigned char* block = ReadWholeFile(image);
        ASSERT_EQ(block, image.m_pWholeFile.get()) << row.file;
        ASSERT_EQ(image.m_nWholeFileSize, static_cast<int>(bytes.size())) << row.file;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), bytes.size()), bytes) << row.file;
    }
}

struct OddRow {
    const char* name;
    std::string bytes;
    bool damagedBox;
};

// Loads go on, without a message, however the tables disagree with the file; the records
// never take more than their capacity and are zero where the file did not deliver.
TEST(LoadObjectFileTest, ReadsOddTablesAsFarAsTheFileDelivers) {
    auto many = [](int sections, int symbols) {
        CoffBuilder b;
        for (int i = 0; i < sections; ++i) b.Section(".s" + std::to_string(i));
        for (int i = 0; i < symbols; ++i) b.Symbol("y" + std::to_string(i));
        return b;
    };
    const CoffBuilder two = many(2, 3);
    const OddRow rows[] = {
        {"no sections, no symbols", CoffBuilder().Bytes(), false},
        {"exactly 256 and 256", many(256, 256).Bytes(), false},
        {"300 and 300: only 256 of each", many(300, 300).Bytes(), false},
        {"symbol table past the end", CoffBuilder(two).PointerToSymbolTable(0x10000).Bytes(), false},
        {"symbol table at 4 GiB - 1", CoffBuilder(two).PointerToSymbolTable(0xFFFFFFFF).Bytes(), false},
        {"empty file", "", false},
        {"shorter than the header", CoffBuilder(two).Truncate(7).Bytes(), false},
        {"cut inside the section table", CoffBuilder(two).Truncate(20 + 40 + 13).Bytes(), false},
        {"cut inside the symbol table", CoffBuilder(two).Truncate(two.SymbolTableOffset() + 18 + 5).Bytes(), false},
        {"header announcing 4 billion symbols", CoffBuilder(two).NumberOfSymbols(0xFFFFFFFF).Bytes(), false},
        {"0xFFFF sections", CoffBuilder(many(3, 2)).NumberOfSections(0xFFFF).Bytes(), true},
        {"machine 0 and 0xFFFF sections: an anonymous object header (big-obj, import object)",
         CoffBuilder(many(3, 2)).Machine(0).NumberOfSections(0xFFFF).Bytes(), false},
    };
    for (const OddRow& row : rows) {
        TempDir dir;
        const std::string path = dir.Write("odd.obj", row.bytes);
        RecordingSeam seam;
        CoffImage image;
        FillRecords(image);
        const Records before = Zeroed();

        ASSERT_TRUE(LoadObjectFile(image, path)) << row.name;
        ExpectRecords(image, Expected(before, row.bytes), row.name);
        if (row.damagedBox) {
            ASSERT_EQ(seam.boxes.size(), 1u) << row.name;
            EXPECT_EQ(seam.boxes[0].text, "Obj可能已经损坏");
            EXPECT_EQ(seam.boxes[0].caption, "提示");
            EXPECT_EQ(seam.boxes[0].flags, platform::MB_OK);
            EXPECT_FALSE(seam.boxes[0].ownedByMainWindow);
        } else {
            EXPECT_TRUE(seam.boxes.empty()) << row.name;
        }
        const unsigned char* block = ReadWholeFile(image);
        ASSERT_NE(block, nullptr) << row.name;
        ASSERT_EQ(image.m_nWholeFileSize, static_cast<int>(row.bytes.size())) << row.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), row.bytes.size()), row.bytes) << row.name;
    }
}

TEST(LoadObjectFileTest, StartsWithEveryRecordZeroed) {
    CoffImage image;
    const Records zero{std::string(20, '\0'), std::string(sizeof image.m_sections, '\0'),
                       std::string(sizeof image.m_symbols, '\0')};
    ExpectRecords(image, zero, "new image");
    EXPECT_FALSE(image.m_file.IsOpen());
    EXPECT_EQ(image.m_pWholeFile.get(), nullptr);
    EXPECT_TRUE(image.Bytes().empty());
}

// A child process holding the lock on a file for as long as the object lives.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            int fd = ::open(path.c_str(), O_RDONLY);
            char c = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char c = 0;
        locked_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
        release_ = release[1];
    }
    ~LockHolder() {
        ::close(release_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

struct RefusedRow {
    const char* name;
    std::function<std::string(const TempDir&)> makePath;
    const char* box;  // nullptr: refused without a message
};

// Every refusal ends at once, leaves no file open and changes nothing of the file shown before.
TEST(LoadObjectFileTest, RefusesWhatItCannotOpenAndKeepsTheFileShown) {
    const RefusedRow rows[] = {
        {"empty path (a cancelled dialog)", [](const TempDir&) { return std::string(); }, nullptr},
        {"missing file", [](const TempDir& d) { return d.Path("missing.obj"); }, nullptr},
        {"directory", [](const TempDir& d) { return d.Path(""); }, "文件打开失败"},
        {"FIFO (must not block)",
         [](const TempDir& d) {
             const std::string p = d.Path("fifo");
             if (::mkfifo(p.c_str(), 0600) != 0) std::abort();
             return p;
         },
         "文件打开失败"},
        {"device", [](const TempDir&) { return std::string("/dev/null"); }, "文件打开失败"},
        // Names that exist, or may, but cannot be reached: not taken for absent.
        {"symlink loop",
         [](const TempDir& d) {
             const std::string p = d.Path("loop.obj");
             if (::symlink("loop.obj", p.c_str()) != 0) std::abort();
             return p;
         },
         "文件打开失败"},
        {"name longer than the system's limit", [](const TempDir& d) { return d.Path(std::string(300, 'n')); },
         "文件打开失败"},
        {"no read permission",
         [](const TempDir& d) {
             const std::string p = d.Write("secret.obj", CoffBuilder().Bytes());
             ::chmod(p.c_str(), 0);
             return p;
         },
         "文件打开失败"},
        {"3 GiB sparse file",
         [](const TempDir& d) {
             const std::string p = d.Write("huge.obj", CoffBuilder().Section(".text").Bytes());
             if (::truncate(p.c_str(), 3LL << 30) != 0) std::abort();
             return p;
         },
         kFileTooLargeText},
        {"exactly 2 GiB",
         [](const TempDir& d) {
             const std::string p = d.Write("two.obj", CoffBuilder().Bytes());
             if (::truncate(p.c_str(), 2LL << 30) != 0) std::abort();
             return p;
         },
         kFileTooLargeText},
    };
    for (const bool ahead : {false, true})
        for (const RefusedRow& row : rows) {
            SCOPED_TRACE(ahead ? "read ahead" : "read by the load");
            TempDir dir;
            const std::string path = row.makePath(dir);
            if (std::string(row.name) == "no read permission" && ::geteuid() == 0) continue;  // root may read anyway
            RecordingSeam seam;
            CoffImage image;
            ASSERT_TRUE(LoadObjectFile(image, dir.Fixture("sample.obj")));
            ReadWholeFile(image);
            const Records before = Snapshot(image);
            const unsigned char* block = image.m_pWholeFile.get();

            if (ahead) LoadAhead(path);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(LoadObjectFile(image, path)) << row.name;
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << row.name;
            EXPECT_FALSE(image.m_file.IsOpen()) << row.name;
            ExpectRecords(image, before, row.name);
            EXPECT_EQ(image.m_pWholeFile.get(), block) << row.name;
            if (!row.box) {
                EXPECT_TRUE(seam.boxes.empty()) << row.name;
                continue;
            }
            ASSERT_EQ(seam.boxes.size(), 1u) << row.name;
            EXPECT_EQ(seam.boxes[0].text, row.box) << row.name;
            EXPECT_TRUE(seam.boxes[0].ownedByMainWindow) << row.name;
            EXPECT_EQ(seam.boxes[0].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION) << row.name;
        }
}

TEST(LoadObjectFileTest, HeldWithoutSharingUntilTheNextAttempt) {
    TempDir dir;
    const std::string sample = dir.Fixture("sample.obj");
    const std::string tiny = dir.Fixture("tiny.obj");
    RecordingSeam seam;
    CoffImage first, second;
    ASSERT_TRUE(LoadObjectFile(first, sample));

    // Loading the file that is already open works: the attempt closes it first.
    EXPECT_TRUE(LoadObjectFile(first, sample));
    EXPECT_TRUE(seam.boxes.empty());

    // Any other open of it fails while it is held, in this process as in another.
    EXPECT_FALSE(LoadObjectFile(second, sample));
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, "文件打开失败");

    // The next attempt releases it, even when that attempt fails.
    EXPECT_FALSE(LoadObjectFile(first, ""));
    EXPECT_TRUE(LoadObjectFile(second, sample));
    second.m_file.Close();
    EXPECT_TRUE(LoadObjectFile(first, tiny));
    EXPECT_TRUE(LoadObjectFile(second, sample));
}

// What was read ahead for one path serves no other: the load of another path releases that file
// and reads its own; the lock it held ahead refuses other opens meanwhile, as a loaded file's does.
TEST(LoadObjectFileTest, ReadAheadServesOnlyItsOwnPath) {
    TempDir dir;
    const std::string sample = dir.Fixture("sample.obj");
    const std::string tiny = dir.Fixture("tiny.obj");
    RecordingSeam seam;
    CoffImage image;
    LoadAhead(sample);
    ASSERT_TRUE(LoadObjectFile(image, tiny));
    EXPECT_EQ(image.Bytes().size(), ReadFileBytes(tiny).size());
    platform::File other;
    EXPECT_TRUE(other.Open(sample));
    other.Close();

    image.m_file.Close();
    LoadAhead(sample);
    LoadAhead(tiny);  // the later one counts, and releases the earlier one's file
    EXPECT_TRUE(other.Open(sample));
    other.Close();
    ASSERT_TRUE(LoadObjectFile(image, tiny));
    EXPECT_EQ(image.Bytes().size(), ReadFileBytes(tiny).size());
    EXPECT_TRUE(seam.boxes.empty());
}

TEST(LoadObjectFileTest, LockedByAnotherProcess) {
    TempDir dir;
    const std::string path = dir.Write("locked.obj", CoffBuilder().Section(".text").Bytes());
    RecordingSeam seam;
    CoffImage image;
    {
        LockHolder holder(path);
        ASSERT_TRUE(holder.locked());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(LoadObjectFile(image, path));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].text, "文件打开失败");
    }
    EXPECT_TRUE(LoadObjectFile(image, path));
    EXPECT_EQ(seam.boxes.size(), 1u);
}

// The loader's notices as they were given.
struct RecordingNotices final : LoadNotices {
    void Failed(const std::string& text, const std::string& cause) override { failures.push_back(text + "|" + cause); }
    void Notice(const std::string& text, const std::string&) override { notices.push_back(text); }
    std::vector<std::string> failures, notices;
};

struct CauseRow {
    const char* name;
    std::function<std::string(const TempDir&)> makePath;
    const char* failure;  // text|cause
};

// The box says only "文件打开失败"; the cause beside it says why, in the user's words.
TEST(LoadObjectFileTest, SaysWhyAFileCannotBeOpened) {
    const CauseRow rows[] = {
        {"folder", [](const TempDir& d) { return d.Path(""); }, "文件打开失败|这是一个文件夹"},
        {"FIFO",
         [](const TempDir& d) {
             const std::string p = d.Path("fifo");
             if (::mkfifo(p.c_str(), 0600) != 0) std::abort();
             return p;
         },
         "文件打开失败|这是一个命名管道（FIFO），不是普通文件"},
        {"character device", [](const TempDir&) { return std::string("/dev/null"); },
         "文件打开失败|这是一个设备，不是普通文件"},
        {"symlink loop",
         [](const TempDir& d) {
             const std::string p = d.Path("loop.obj");
             if (::symlink("loop.obj", p.c_str()) != 0) std::abort();
             return p;
         },
         "文件打开失败|符号链接的层数过多"},
        {"name too long", [](const TempDir& d) { return d.Path(std::string(300, 'n')); },
         "文件打开失败|路径或文件名过长"},
        {"path too long",
         [](const TempDir& d) {
             std::string p = d.Path("");
             while (p.size() < 5000) p += std::string(200, 'd') + "/";
             return p + "a.obj";
         },
         "文件打开失败|路径或文件名过长"},
        {"2 GiB or more",
         [](const TempDir& d) {
             const std::string p = d.Write("huge.obj", "");
             if (::truncate(p.c_str(), 3LL << 30) != 0) std::abort();
             return p;
         },
         "文件过大，无法打开：只能打开小于 2 GiB 的文件|"},
    };
    for (const CauseRow& row : rows) {
        TempDir dir;
        RecordingNotices notices;
        CoffImage image;
        EXPECT_FALSE(LoadObjectFile(image, row.makePath(dir), notices)) << row.name;
        EXPECT_EQ(notices.failures, std::vector<std::string>{row.failure}) << row.name;
    }

    // Another holder of the lock, and no permission (made by the file calls: root reads anyway).
    TempDir dir;
    const std::string path = dir.Write("held.obj", CoffBuilder().Section(".text").Bytes());
    CoffImage image;
    {
        RecordingNotices notices;
        LockHolder holder(path);
        ASSERT_TRUE(holder.locked());
        EXPECT_FALSE(LoadObjectFile(image, path, notices));
        EXPECT_EQ(notices.failures, std::vector<std::string>{"文件打开失败|正被另一个程序使用"});
    }
    {
        RecordingNotices notices;
        testing_support::FaultyFileCalls calls("held.obj", {.statError = EACCES});
        platform::ScopedFileCalls scoped(calls);
        EXPECT_FALSE(LoadObjectFile(image, path, notices));
        EXPECT_EQ(notices.failures, std::vector<std::string>{"文件打开失败|权限不足"});
    }
}

// A load without the lock (the dump's) reads a file that another program holds, and takes no
// lock of its own while it holds the file open.
TEST(LoadObjectFileTest, ReadsWithoutTheLockWhenAskedTo) {
    TempDir dir;
    const std::string bytes = CoffBuilder().Section(".text").Symbol("main").Bytes();
    const std::string path = dir.Write("held.obj", bytes);
    RecordingNotices notices;
    CoffImage image;
    platform::File window;
    ASSERT_TRUE(window.Open(path));
    ASSERT_TRUE(LoadObjectFile(image, path, notices, {.lock = platform::File::Lock::None}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.Bytes().data()), image.Bytes().size()), bytes);
    EXPECT_TRUE(notices.failures.empty());
    EXPECT_FALSE(image.m_file.IsLocked());
    window.Close();
    platform::File other;
    EXPECT_TRUE(other.Open(path));  // the unlocked reader does not keep others out
    other.Close();
    // The default still holds it without sharing.
    ASSERT_TRUE(LoadObjectFile(image, path, notices));
    EXPECT_FALSE(other.Open(path));
}

// A load whose headroom cannot be had beside the bytes fails as out of memory, as a read that
// finds no memory does: the file released, the records and block as they were. Read ahead too.
TEST(LoadObjectFileTest, FailsAsOutOfMemoryWithoutItsHeadroom) {
    TempDir dir;
    const std::string path = dir.Write("a.obj", CoffBuilder().Section(".text").Bytes());
    constexpr std::size_t kNoSuchRoom = std::size_t{1} << 62;
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read by the load");
        RecordingNotices notices;
        CoffImage image;
        ASSERT_TRUE(LoadObjectFile(image, dir.Fixture("sample.obj"), notices));
        const Records before = Snapshot(image);
        const unsigned char* block = image.m_pWholeFile.get();
        if (ahead) LoadAhead(path, kNoSuchRoom);
        EXPECT_THROW(LoadObjectFile(image, path, notices, {.headroom = kNoSuchRoom}), std::bad_alloc);
        EXPECT_FALSE(image.m_file.IsOpen());
        ExpectRecords(image, before, "after the failure");
        EXPECT_EQ(image.m_pWholeFile.get(), block);
        EXPECT_TRUE(notices.failures.empty());
        platform::File other;
        EXPECT_TRUE(other.Open(path));
        other.Close();
        // Room enough: the same load works.
        EXPECT_TRUE(LoadObjectFile(image, path, notices, {.headroom = std::size_t{1} << 20}));
    }
}

// The bytes are read once, at load: what another program does to the file afterwards (the lock
// is advisory) changes neither the records nor the block.
TEST(ReadWholeFileTest, ReturnsTheBytesTheLoadRead) {
    TempDir dir;
    const std::string bytes = CoffBuilder().Section(".text").Symbol("main").Bytes();
    const std::string path = dir.Write("a.obj", bytes);
    CoffImage image;
    ASSERT_TRUE(LoadObjectFile(image, path));
    const std::span<const unsigned char> loaded = image.Bytes();
    ASSERT_EQ(loaded.size(), bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.data()), loaded.size()), bytes);
    EXPECT_EQ(loaded.data()[bytes.size()], 0);  // one byte past the end, 0
    const Records records = Snapshot(image);

    ASSERT_EQ(::truncate(path.c_str(), 30), 0);
    const unsigned char* block = ReadWholeFile(image);
    EXPECT_EQ(block, loaded.data());
    EXPECT_EQ(image.m_nWholeFileSize, static_cast<int>(bytes.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), bytes.size()), bytes);
    ExpectRecords(image, records, "after the file was cut");

    image.m_file.Close();
    EXPECT_THROW(ReadWholeFile(image), platform::FileException);
}

struct FaultRow {
    const char* name;
    testing_support::FileFaults faults;
    const char* thrown;  // nullptr: the load succeeds
    std::size_t delivered;  // bytes of the file the block holds after a successful load
};

// A file layer that fails or changes under the load: a read failure ends the load with a Chinese
// message (the file released, the previous records and block kept); short reads and a length that
// no longer holds load what the file delivers, never more than the length taken.
TEST(LoadObjectFileTest, ReadFaultsEitherFailWholeOrLoadWhatWasRead) {
    TempDir dir;
    const std::string bytes = CoffBuilder().Section(".text").Section(".data").Symbol("main").Gap(5000).Bytes();
    const std::string path = dir.Write("faulty.obj", bytes);
    using testing_support::FileFaults;
    const FaultRow rows[] = {
        {"EIO on the first read", FileFaults{.readError = EIO}, "读取文件时出错：输入/输出错误", 0},
        {"EIO after a short read", FileFaults{.readError = EIO, .failAtRead = 2, .maxRead = 100},
         "读取文件时出错：输入/输出错误", 0},
        {"an unusual error keeps its number", FileFaults{.readError = 133}, "读取文件时出错：系统错误 133", 0},
        {"short reads", FileFaults{.maxRead = 7}, nullptr, bytes.size()},
        {"shrank after its length was taken", FileFaults{.lengthDelta = 4096}, nullptr, bytes.size()},
        {"grew after its length was taken", FileFaults{.lengthDelta = -1000}, nullptr, bytes.size() - 1000},
    };
    // Read by the load into a mapping or a heap block, or ahead of the load (into a mapping).
    enum class How { Mapped, Heap, Ahead };
    for (const How how : {How::Mapped, How::Heap, How::Ahead})
        for (FaultRow row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", " +
                         (how == How::Mapped ? "into a mapping"
                          : how == How::Heap ? "into a heap block"
                                             : "read ahead"));
            row.faults.noMapping = how == How::Heap;
            RecordingSeam seam;
            CoffImage image;
            ASSERT_TRUE(LoadObjectFile(image, dir.Fixture("sample.obj")));
            const Records before = Snapshot(image);
            const unsigned char* block = image.m_pWholeFile.get();

            testing_support::FaultyFileCalls calls("faulty.obj", row.faults);
            platform::ScopedFileCalls scoped(calls);
            if (how == How::Ahead) LoadAhead(path);
            if (row.thrown) {
                std::string text;
                try {
                    LoadObjectFile(image, path);
                    ADD_FAILURE() << "no failure raised";
                } catch (const platform::FileException& e) {
                    text = e.what();
                }
                EXPECT_EQ(text, row.thrown);
                EXPECT_FALSE(image.m_file.IsOpen());
                ExpectRecords(image, before, row.name);
                EXPECT_EQ(image.m_pWholeFile.get(), block);
                // The command dispatch shows it and goes on.
                EXPECT_FALSE(platform::RunCommand([&] { LoadObjectFile(image, path); }));
                ASSERT_EQ(seam.boxes.size(), 1u);
                EXPECT_EQ(seam.boxes[0].text, row.thrown);
                continue;
            }
            ASSERT_TRUE(LoadObjectFile(image, path));
            const std::string delivered = bytes.substr(0, row.delivered);
            ASSERT_EQ(image.Bytes().size(), delivered.size());
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.Bytes().data()), delivered.size()), delivered);
            EXPECT_EQ(image.Bytes().data()[delivered.size()], 0);
            ExpectRecords(image, Expected(Zeroed(), delivered), row.name);
            // Each byte is read from the file once.
            EXPECT_EQ(calls.BytesTransferred(), delivered.size());
            EXPECT_TRUE(seam.boxes.empty());
        }
}

// What a load tells the user, as it told it.
struct RecordedNotices final : LoadNotices {
    std::vector<std::string> said;
    void Failed(const std::string& text, const std::string& cause) override { said.push_back(text + "|" + cause); }
    void Notice(const std::string& text, const std::string& caption) override { said.push_back(text + "|" + caption); }
};

// Standard input, which may be a pipe, a regular file or anything else: read to its end however
// its bytes come, with a file's notices; a read that fails says so and leaves the bytes alone.
TEST(LoadObjectStreamTest, ReadsAStreamToItsEndWithAFilesNotices) {
    TempDir dir;
    // Larger than the first block a pipe is read into, so that the block grows.
    const std::string large = CoffBuilder().Section(".text").Symbol("main").Gap(300000).Bytes();
    std::string damaged = ReadFileBytes(dir.Fixture("tiny.obj"));
    damaged[2] = damaged[3] = '\xFF';
    dir.Write("huge.obj", "");
    ASSERT_EQ(::truncate(dir.Path("huge.obj").c_str(), 0x80000000LL), 0);
    using testing_support::FileFaults;
    enum class From { Pipe, File, HugeFile, Folder };
    struct Row {
        const char* name;
        From from;
        std::string bytes;
        FileFaults faults;
        bool loaded;
        std::vector<std::string> said;
        const char* thrown;  // nullptr: no failure raised
    };
    const Row rows[] = {
        {"a pipe", From::Pipe, ReadFileBytes(dir.Fixture("sample.obj")), {}, true, {}, nullptr},
        {"a pipe, more than its first block", From::Pipe, large, {}, true, {}, nullptr},
        {"an empty pipe", From::Pipe, "", {}, true, {}, nullptr},
        {"a damaged header", From::Pipe, damaged, {}, true, {"Obj可能已经损坏|提示"}, nullptr},
        {"a regular file", From::File, large, {}, true, {}, nullptr},
        {"a file read a few bytes at a time", From::File, large, FileFaults{.maxRead = 4093}, true, {}, nullptr},
        {"a file of 2 GiB", From::HugeFile, "", {}, false, {"文件过大，无法打开：只能打开小于 2 GiB 的文件|"}, nullptr},
        {"EIO after a short read",
         From::File,
         large,
         FileFaults{.readError = EIO, .failAtRead = 2, .maxRead = 100},
         false,
         {},
         "读取标准输入时出错：输入/输出错误"},
        {"a folder", From::Folder, "", {}, false, {}, "读取标准输入时出错：这是一个文件夹"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::FaultyFileCalls calls("stream", row.faults);
        platform::ScopedFileCalls scoped(calls);
        int fd = -1;
        std::thread writer;
        if (row.from == From::Pipe) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            fd = ends[0];
            writer = std::thread([w = ends[1], &row] {
                // A pipe delivers what was written so far: the reads come short.
                for (std::size_t at = 0; at < row.bytes.size(); at += 10000)
                    if (::write(w, row.bytes.data() + at, std::min<std::size_t>(10000, row.bytes.size() - at)) < 0)
                        break;
                ::close(w);
            });
        } else if (row.from != From::Folder) {
            const std::string path = row.from == From::File ? dir.Write("stream.obj", row.bytes) : dir.Path("huge.obj");
            fd = calls.Open(path.c_str(), O_RDONLY);
        } else {
            fd = calls.Open(dir.Path("").c_str(), O_RDONLY | O_DIRECTORY);
        }
        ASSERT_GE(fd, 0);
        RecordedNotices notices;
        const platform::SharedBytes before =
            platform::SharedBytes::Copy({reinterpret_cast<const unsigned char*>("x"), 1});
        platform::SharedBytes bytes = before;
        std::string thrown;
        bool loaded = false;
        try {
            loaded = LoadObjectStream(fd, bytes, notices);
        } catch (const platform::FileException& e) {
            thrown = e.what();
        }
        if (writer.joinable()) writer.join();
        calls.Close(fd);
        EXPECT_EQ(thrown, row.thrown ? row.thrown : "");
        EXPECT_EQ(loaded, row.loaded);
        EXPECT_EQ(notices.said, row.said);
        if (row.loaded) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), row.bytes);
        } else {
            EXPECT_EQ(bytes.data(), before.data());
        }
    }
}

}  // namespace
