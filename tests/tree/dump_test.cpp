/*
 * Runs RunDump over fixture objects and over objects built byte by byte, then compares its output,
 * its messages and its status with exact expectations. Most tests put their input in a TempDir,
 * call Dump, which collects both streams and the return value in a DumpRun, and check the three
 * parts; the label test calls EscapeLabel directly. Success means status 0, with notes about odd
 * input on the error stream; failure means status 1 and an empty output stream. The plain text is
 * lines of label, offset and size separated by tabs, with two spaces of indent per tree level.
 */
#include "tree/dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../faulty_file_calls.h"
#include "../model/coff_builder.h"
#include "json_lines.h"
#include "model/loader.h"
#include "platform/file.h"

namespace {

using testing_coff::CoffBuilder;
using testing_coff::ReadFileBytes;
using testing_coff::TempDir;

const std::string kFixtures = MARROWSCOPE_FIXTURES;

struct DumpRun {
    int status;
    std::string out, err;
};

// Plain three-column text is the default; a caller passes .values or .json to choose another form.
// The streams are copied out as strings, so several runs on one path can be held and compared.
DumpRun Dump(const std::string& path, DumpOptions options = {}) {
    std::ostringstream out, err;
    const int status = RunDump(path, out, err, options);
    return {status, out.str(), err.str()};
}

// The committed dumps were read against the bytes (xxd) and llvm-readobj when they were made.
TEST(DumpTest, MatchesTheCommittedDumpOfEveryFixture) {
    TempDir dir;
    for (const std::string name :
         {"sample", "sample_i686", "sample_arm64", "sample_mingw", "tiny", "comdat_x64", "comdat_i686", "comdat_arm64",
          "mingw_funcs", "bigobj", "import_short", "import_mangled", "names_msvc", "names_mingw", "resource_x64"}) {
        const DumpRun run = Dump(dir.Fixture(name + ".obj"));
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.err, "") << name;
        const std::string golden = ReadFileBytes(kFixtures + "/" + name + ".dump");
        // An empty golden would match an empty dump, so the test stops here, leaving the remaining
        // names unrun.
        ASSERT_FALSE(golden.empty()) << name;
        EXPECT_EQ(run.out, golden) << name;
    }
}

// --values adds a fourth column to the lines and changes nothing else; --json is one document
// that gives back exactly the same tree.
TEST(DumpTest, ValuesAndJsonGiveTheSameTree) {
    TempDir dir;
    for (const std::string name : {"sample", "sample_i686", "sample_arm64", "sample_mingw", "tiny", "comdat_x64", "bigobj",
                                   "import_short"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.Fixture(name + ".obj");
        const DumpRun plain = Dump(path), values = Dump(path, {.values = true}), json = Dump(path, {.json = true});
        ASSERT_EQ(values.status, 0);
        ASSERT_EQ(json.status, 0);
        std::istringstream a(plain.out), b(values.out);
        std::string lineA, lineB;
        // Counts the lines whose fourth column has text. A line without a value still ends in the
        // extra tab, so the prefix check alone would pass even if no value were ever printed.
        std::size_t valued = 0;
        while (std::getline(a, lineA)) {
            ASSERT_TRUE(std::getline(b, lineB));
            ASSERT_EQ(lineB.substr(0, lineA.size() + 1), lineA + "\t");
            valued += lineB.size() > lineA.size() + 1;
        }
        // The second stream must end with the first; otherwise additional lines in the --values
        // output would go unnoticed.
        EXPECT_FALSE(std::getline(b, lineB));
        EXPECT_GT(valued, 0u);

        const nlohmann::json doc = nlohmann::json::parse(json.out);
        EXPECT_EQ(doc.at("file"), path);
        // JsonDocumentLines turns the document back into text lines, which must equal the --values
        // output byte for byte, not the plain one.
        EXPECT_EQ(testing_dump::JsonDocumentLines(doc), values.out);
    }
    // A path that is not UTF-8 still makes a valid document.
    const std::string odd = dir.Write("t\xFFx.obj", ReadFileBytes(kFixtures + "/tiny.obj"));
    // JSON strings must be UTF-8, so the byte 0xFF appears as the four characters \xFF. The
    // expected path holds a real backslash, doubled here only for the C++ literal.
    EXPECT_EQ(nlohmann::json::parse(Dump(odd, {.json = true}).out).at("file"), dir.Path("t\\xFFx.obj"));
    // Nor are an overlong form or a surrogate, though their bytes look like a character's.
    const std::string overlong = dir.Write("o\xC0\xAF\xED\xA0\x80.obj", ReadFileBytes(kFixtures + "/tiny.obj"));
    EXPECT_EQ(nlohmann::json::parse(Dump(overlong, {.json = true}).out).at("file"),
              dir.Path("o\\xC0\\xAF\\xED\\xA0\\x80.obj"));
}

// A field decoded to a name, a date or flags shows the number it came from; a node summing up its
// fields names them alone.
TEST(DumpTest, ValuesOfTheSample) {
    TempDir dir;
    const std::string out = Dump(dir.Fixture("sample.obj"), {.values = true}).out;
    // Each expected string ends in a newline, so the value must stop there. Field offsets follow
    // from the record's start: printf's symbol record is at 0x3D8, its SectionNumber 12 bytes in
    // at 0x3E4 and its StorageClass 16 bytes in at 0x3E8. Likewise .text data at 0x154 with size
    // 0x6B ends at 0x1BF, where its first relocation begins.
    for (const char* line : {
             "COFF Header\t0x00000000\t0x14\tAMD64\n",
             "  WORD Machine\t0x00000000\t0x2\tAMD64 (0x8664)\n",
             "  DWORD TimeDateStamp\t0x00000004\t0x4\tnone (0x0)\n",
             "  WORD Characteristics\t0x00000012\t0x2\t0\n",
             "    DWORD Characteristics\t0x00000038\t0x4\t(0x60500020) CNT_CODE | ALIGN_16BYTES (16) | MEM_EXECUTE | "
             "MEM_READ\n",
             "  printf\t0x000003D8\t0x12\tprintf, UNDEFINED, EXTERNAL\n",
             "    SHORT SectionNumber\t0x000003E4\t0x2\tUNDEFINED (0)\n",
             "    BYTE StorageClass\t0x000003E8\t0x1\tEXTERNAL (0x2)\n",
             "    WORD Type\t0x0000039E\t0x2\tNULL, FUNCTION (0x20)\n",
             "      Section Definition\t0x00000312\t0x12\tLength 7, 0 relocations, ANY\n",
             "        BYTE Selection\t0x00000320\t0x1\tANY (0x2)\n",
             "  .text\t0x00000154\t0x6B\t节 1，CNT_CODE | ALIGN_16BYTES (16) | MEM_EXECUTE | MEM_READ\n",
             "      Relocation 0\t0x000001BF\t0xA\t0x0000002D AMD64_REL32 19 (counter)\n",
             "        WORD Type\t0x000001C7\t0x2\tAMD64_REL32 (0x4)\n",
             "    SHORT SectionNumber\t0x000003C0\t0x2\t1 (.text)\n",
             "  /29\t0x0000012C\t0x28\t.llvm_addrsig\n",
             "  DWORD Size\t0x0000040E\t0x4\t80\n",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line;
}

TEST(DumpTest, LineFormat) {
    // With no sections, the 0x14-byte header and the 0x10000-byte gap put the symbol table at
    // 0x10014. It holds two 18-byte records, main and its auxiliary one, hence size 0x24.
    const std::string bytes = CoffBuilder().Symbol("main", 1).Aux("x").Gap(0x10000).Bytes();
    TempDir dir;
    const DumpRun run = Dump(dir.Write("a.obj", bytes));
    ASSERT_EQ(run.status, 0);
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    // Ten lines come first: the header, its seven fields and the two table headings. Each of the
    // two records then takes seven, a heading and six fields, so got[24] is the first line after
    // them and must exist before it is read.
    ASSERT_GT(got.size(), 10u + 7 * 2);
    EXPECT_NE(got[24][0], ' ') << "the tables after the symbol table start at the top: " << got[24];
    EXPECT_EQ(got[0], "COFF Header\t0x00000000\t0x14");
    EXPECT_EQ(got[1], "  WORD Machine\t0x00000000\t0x2");
    EXPECT_EQ(got[8], "Section Table\t0x00000014\t0x0");
    EXPECT_EQ(got[9], "Symbol Table\t0x00010014\t0x24");
    EXPECT_EQ(got[10], "  main\t0x00010014\t0x12");
    // The auxiliary record is a child of main and is listed before main's own fields, which
    // therefore start only at got[18].
    EXPECT_EQ(got[11], "    (*)x\t0x00010026\t0x12");
    EXPECT_EQ(got[12], "      BYTE[] ShortName\t0x00010026\t0x8");
    EXPECT_EQ(got[18], "    BYTE[] ShortName\t0x00010014\t0x8");
    EXPECT_EQ(got[23], "    BYTE NumberOfAuxSymbols\t0x00010025\t0x1");
}

// cp936 holds the raw label bytes as an object file stores them; shown is the UTF-8 text expected
// for them.
struct EscapeRow {
    std::string cp936;
    std::string shown;
};

TEST(DumpTest, EscapesLabels) {
    // Backslashes are doubled so that a literal one can't be mistaken for an escape. A lead byte
    // at the end of the label, or before a byte that can't complete the pair, is escaped alone: D6
    // 30 gives \xD6 followed by 0. That literal is split in two because "\xD60" would be read as a
    // single hex escape.
    const EscapeRow rows[] = {
        {".text", ".text"},
        {"a\\b", "a\\\\b"},
        {std::string("\x01\x1F \x7F~", 5), "\\x01\\x1F \\x7F~"},
        {"\t\n", "\\x09\\x0A"},
        {"\xD6\xD0\xCE\xC4", "中文"},
        {"\x80", "€"},
        {"\xFF\xD6", "\\xFF\\xD6"},
        {"\xD6" "0", "\\xD60"},
        {"", ""},
    };
    for (const EscapeRow& row : rows) EXPECT_EQ(EscapeLabel(row.cp936), row.shown) << row.shown;
}

TEST(DumpTest, FailuresGoToStderrWithStatus1) {
    TempDir dir;
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // plain blocking open would hang the test.
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.Write("huge.obj", "");
    // Extends the empty file to 3 GiB as a sparse file, which needs almost no disk space. The LL
    // suffix keeps the shift from overflowing int.
    ASSERT_EQ(::truncate(huge.c_str(), 3LL << 30), 0);
    const std::string loop = dir.Path("loop.obj");
    // The link names itself, so resolving it never reaches a file and fails with too many levels.
    ASSERT_EQ(::symlink("loop.obj", loop.c_str()), 0);
    struct Row {
        std::string path;
        std::string err;
    } rows[] = {
        {dir.Path("missing.obj"), "文件不存在：'" + dir.Path("missing.obj") + "'\n"},
        {"", "文件不存在：''\n"},
        // No control byte from outside reaches the terminal.
        {dir.Path("nope\x1b]0;pwned\a\x1b[2J.obj"),
         "文件不存在：'" + dir.Path("nope\\x1B]0;pwned\\x07\\x1B[2J.obj") + "'\n"},
        // Each failure to open says why.
        {dir.Path(""), "文件打开失败：这是一个文件夹\n"},
        {fifo, "文件打开失败：这是一个命名管道（FIFO），不是普通文件\n"},
        {"/dev/zero", "文件打开失败：这是一个设备，不是普通文件\n"},
        {loop, "文件打开失败：符号链接的层数过多\n"},
        {dir.Path(std::string(300, 'n')), "文件打开失败：路径或文件名过长\n"},
        {huge, std::string(kFileTooLargeText) + "\n"},
    };
    for (const Row& row : rows) {
        const DumpRun run = Dump(row.path);
        EXPECT_EQ(run.status, 1) << row.path;
        EXPECT_EQ(run.out, "") << row.path;
        EXPECT_EQ(run.err, row.err) << row.path;
    }
    const std::string faulty = dir.Write("faulty.obj", CoffBuilder().Section(".text").Bytes());
    // The object itself is well formed, so the injected EIO on reading is what makes this run
    // fail. The calls object is declared before scoped and so outlives it; both come after the
    // table above, whose rows run without the injected error.
    testing_support::FaultyFileCalls calls("faulty.obj", {.readError = EIO});
    platform::ScopedFileCalls scoped(calls);
    const DumpRun eio = Dump(faulty);
    EXPECT_EQ(eio.status, 1);
    EXPECT_EQ(eio.out, "");
    EXPECT_EQ(eio.err, "读取文件时出错：输入/输出错误\n");
}

// Stores the low bytes of v in little-endian order: 0x8664 with two bytes becomes 64 86. The
// string must already reach at + bytes, and bytes must not exceed 4, since a shift by 32 or more
// is undefined for a 32-bit value.
void Put(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// However its headers are made, a file's dump (with values, and as JSON) stays within a fixed
// multiple of its size, as it is for compiler output: many section headers sharing one
// relocation table, a big-obj header claiming 2^31 sections over random bytes.
TEST(DumpTest, OutputStaysInProportionToTheFile) {
    // A 20-byte file header and 2000 section headers of 40 bytes, 80020 bytes in all.
    std::string shared(20 + 40 * 2000, '\0');
    Put(shared, 0, 0x8664, 2);
    Put(shared, 2, 2000, 2);
    for (std::size_t s = 0; s < 2000; ++s) {
        const std::size_t h = 20 + 40 * s;
        std::memcpy(&shared[h], ".text", 5);
        Put(shared, h + 16, 0x100000, 4);                                   // SizeOfRawData, no data in the file
        Put(shared, h + 24, static_cast<std::uint32_t>(shared.size()), 4);  // the one table
        Put(shared, h + 32, 6000, 2);
    }
    // Must follow the loop: the headers took the size before this call, 80020, as the table's
    // offset, so the 6000 ten-byte records begin exactly there. Listing them under each section
    // would mean 12 million records from a 140020-byte file, far beyond the limit checked below.
    shared.resize(shared.size() + 6000 * 10);
    std::string claims(56, '\0');
    Put(claims, 2, 0xFFFF, 2);
    Put(claims, 4, 2, 2);
    Put(claims, 6, 0x8664, 2);
    const unsigned char classId[16] = {0xC7, 0xA1, 0xBA, 0xD1, 0xEE, 0xBA, 0xA9, 0x4B,
                                       0xAF, 0x20, 0xFA, 0xF6, 0x6A, 0xA4, 0xDC, 0xB8};
    std::memcpy(&claims[12], classId, 16);
    Put(claims, 44, 0x7FFFFFFF, 4);
    // The fixed seed gives the same bytes on each run, and unsigned arithmetic wraps without
    // undefined behaviour. The first step yields 1103527590, whose bits 16 to 23 are 0xC6.
    std::uint32_t random = 1;
    for (int i = 0; i < 40000; ++i) claims += static_cast<char>((random = random * 1103515245 + 12345) >> 16);
    TempDir dir;
    for (const auto& [name, bytes] : {std::pair{"shared.obj", shared}, std::pair{"claims.obj", claims}}) {
        SCOPED_TRACE(name);
        const std::string path = dir.Write(name, bytes);
        for (const DumpOptions& options : {DumpOptions{.values = true}, DumpOptions{.json = true}}) {
            const DumpRun run = Dump(path, options);
            EXPECT_EQ(run.status, 0);
            // For the 140020-byte file the limit is 8961280 bytes of output.
            EXPECT_LT(run.out.size(), 64 * bytes.size());
        }
    }
    // Leaving records out isn't silent: the tree has a line saying that records beyond what the
    // file can hold are not shown.
    const DumpRun shown = Dump(dir.Path("shared.obj"));
    EXPECT_NE(shown.out.find("  超出文件所能容纳的记录未显示\t"), std::string::npos);
}

// A file that is no object is dumped as COFF all the same, with a note saying what it is.
TEST(DumpTest, NotesAFileThatIsNoObject) {
    TempDir dir;
    const DumpRun run = Dump(dir.Write("notes.obj", "just some notes\n"));
    EXPECT_EQ(run.status, 0);
    // Only the first line is compared, since reading text as COFF headers can lead to further
    // notes after it.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "不是 COFF 对象文件：文本文件");
    EXPECT_NE(run.out.find("  不是 COFF 对象文件：文本文件\t"), std::string::npos);
    EXPECT_EQ(Dump(dir.Fixture("tiny.obj")).err, "");
}

// The descriptors this process has open.
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    // The iterator's own descriptor for the directory is counted too, so a result is meaningful
    // only against another call's.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The dump only reads: a file the window holds (locked, without sharing) dumps as any other,
// and the dump keeps nothing open, nor a lock that would keep the window out.
TEST(DumpTest, ReadsAFileTheWindowHoldsAndKeepsNothingOpen) {
    TempDir dir;
    const std::string path = dir.Fixture("sample.obj");
    platform::File window;
    ASSERT_TRUE(window.Open(path));
    ASSERT_TRUE(window.IsLocked());
    // Taken after window has opened the file, so its descriptor is in both counts and a difference
    // can come only from the dump.
    const std::size_t open = OpenDescriptors();
    const DumpRun run = Dump(path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadFileBytes(kFixtures + "/sample.dump"));
    EXPECT_EQ(OpenDescriptors(), open);
    window.Close();
    EXPECT_TRUE(window.Open(path));
}

TEST(DumpTest, NotesTablesLargerThanShown) {
    CoffBuilder b;
    for (int i = 0; i < 3; ++i) b.Section(".s" + std::to_string(i));
    // The header's counts are overridden after three sections and one symbol were added, so it
    // claims far more than the builder was given. The dump still succeeds, and the section table's
    // size 0x78 covers the three real headers of 40 bytes, not the 65535 claimed.
    b.Symbol("a").NumberOfSections(0xFFFF).NumberOfSymbols(1000);
    TempDir dir;
    const DumpRun run = Dump(dir.Write("a.obj", b.Bytes()));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "Obj可能已经损坏\n"
              "注意：文件头声明了 65535 个节头，只显示前 3 个\n"
              "注意：文件头声明了 1000 条符号记录，只显示前 1 条\n");
    EXPECT_NE(run.out.find("Section Table\t0x00000014\t0x78\n"), std::string::npos);
    EXPECT_NE(run.out.find("Symbol Table\t"), std::string::npos);
}

}  // namespace
