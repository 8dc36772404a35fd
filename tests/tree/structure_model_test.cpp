#include "tree/structure_model.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../model/coff_builder.h"

namespace {

using Id = platform::TreeSource::Id;
using platform::ByteRange;
using testing_coff::CoffBuilder;
using testing_coff::ReadFileBytes;

const std::string kFixtures = MARROWSCOPE_FIXTURES;

std::span<const unsigned char> Span(const std::string& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// The bytes as the model holds them: a copy of its own.
platform::SharedBytes Held(const std::string& bytes) { return platform::SharedBytes::Copy(Span(bytes)); }

// Every object file of the fixtures, committed and made by the build, by path.
std::vector<std::string> FixturePaths() {
    std::vector<std::string> paths;
    for (const std::string& dir : {kFixtures, kFixtures + "/build_facts", std::string(MARROWSCOPE_GENERATED_FIXTURES)})
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".obj") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The top-level node with that label, or kRoot.
Id Top(const StructureModel& m, std::string_view label) {
    for (std::uint32_t r = 0; r < m.ChildCount(Id{}); ++r)
        if (m.RawLabel(m.Child(Id{}, r)) == label) return m.Child(Id{}, r);
    return Id{};
}

// The child labelled label of parent's row-th child.
Id ChildLabelledAt(const StructureModel& m, Id parent, std::uint32_t row, std::string_view label) {
    const Id node = m.Child(parent, row);
    for (std::uint32_t r = 0; r < m.ChildCount(node); ++r)
        if (m.RawLabel(m.Child(node, r)) == label) return m.Child(node, r);
    return Id{};
}

// Calls visit(id, depth, underProblems) for every node, checking on the way that each child's
// Parent and Row lead back to where it was found.
void WalkChecked(const StructureModel& m, const std::function<void(Id, int, bool)>& visit) {
    std::function<void(Id, int, bool)> walk = [&](Id parent, int depth, bool aside) {
        for (std::uint32_t r = 0, n = m.ChildCount(parent); r < n; ++r) {
            const Id child = m.Child(parent, r);
            ASSERT_EQ(m.Parent(child), parent) << m.RawLabel(child);
            ASSERT_EQ(m.Row(child), r) << m.RawLabel(child);
            const bool childAside = aside || (depth == 0 && (m.RawLabel(child) == "Problems" || m.RawLabel(child) == "Unclaimed Bytes"));
            visit(child, depth, childAside);
            walk(child, depth + 1, childAside);
        }
    };
    walk(Id{}, 0, false);
}

// Each fixture: Parent and Row agree with Child; every byte lies in some node; the "Unclaimed
// Bytes" nodes hold exactly the bytes no other node covers; NodeAt finds a deepest node for every
// byte; a clean compiler output has no problems.
TEST(StructureModelTest, EveryFixtureIsCoveredByteForByte) {
    const std::vector<std::string> paths = FixturePaths();
    ASSERT_GE(paths.size(), 12u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string bytes = ReadFileBytes(path);
        const StructureModel m(Held(bytes));
        std::vector<char> covered(bytes.size(), 0);
        std::vector<int> deepest(bytes.size(), -1);
        WalkChecked(m, [&](Id id, int depth, bool aside) {
            if (aside) return;
            const ByteRange r = m.Range(id);
            for (std::uint64_t b = r.first; b < std::min<std::uint64_t>(r.End(), bytes.size()); ++b) {
                covered[b] = 1;
                deepest[b] = std::max(deepest[b], depth);
            }
        });
        std::vector<ByteRange> gaps;
        for (std::size_t b = 0; b < bytes.size(); ++b) {
            if (covered[b]) continue;
            if (!gaps.empty() && gaps.back().End() == b) ++gaps.back().length;
            else gaps.push_back({static_cast<std::uint32_t>(b), 1});
        }
        EXPECT_EQ(m.UnclaimedRanges(), gaps);
        const Id unclaimed = Top(m, "Unclaimed Bytes");
        ASSERT_EQ(unclaimed != Id{}, !gaps.empty());
        for (std::uint32_t r = 0; r < gaps.size(); ++r) EXPECT_EQ(m.Range(m.Child(unclaimed, r)), gaps[r]);

        for (std::uint32_t b = 0; b < bytes.size(); ++b) {
            const Id at = m.NodeAt(b);
            const ByteRange r = m.Range(at);
            ASSERT_TRUE(b >= r.first && b < r.End()) << "byte " << b << ": " << m.RawLabel(at);
            int depth = -1;
            for (Id p = at; p != Id{}; p = m.Parent(p)) ++depth;
            if (covered[b]) {
                ASSERT_EQ(depth, deepest[b]) << "byte " << b << ": " << m.RawLabel(at);
            }
        }
        EXPECT_EQ(m.ProblemCount(), 0u);
        EXPECT_EQ(Top(m, "Problems"), Id{});
    }
}

// Little-endian stores into a byte string.
void Put16(std::string& s, std::size_t at, std::uint16_t v) {
    if (s.size() < at + 2) s.resize(at + 2);
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    Put16(s, at, static_cast<std::uint16_t>(v));
    Put16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// A well-formed plain object: header, sections zeroed but for their names, symbols zeroed but
// for their names (long ones in the string table), then the string table.
struct Coff {
    std::string bytes;
    std::size_t symbolTable = 0;

    Coff(std::vector<std::string> sections, std::vector<std::string> symbols, std::uint16_t machine = 0x8664) {
        std::string strings;
        bytes.assign(20 + 40 * sections.size(), '\0');
        Put16(bytes, 0, machine);
        Put16(bytes, 2, static_cast<std::uint16_t>(sections.size()));
        for (std::size_t i = 0; i < sections.size(); ++i) std::memcpy(&bytes[20 + 40 * i], sections[i].data(), std::min<std::size_t>(8, sections[i].size()));
        symbolTable = bytes.size();
        Put32(bytes, 8, static_cast<std::uint32_t>(symbolTable));
        Put32(bytes, 12, static_cast<std::uint32_t>(symbols.size()));
        bytes.resize(symbolTable + 18 * symbols.size());
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            const std::size_t at = symbolTable + 18 * i;
            if (symbols[i].size() > 8) {
                Put32(bytes, at + 4, static_cast<std::uint32_t>(4 + strings.size()));
                strings += symbols[i] + '\0';
            } else {
                std::memcpy(&bytes[at], symbols[i].data(), symbols[i].size());
            }
        }
        const std::size_t table = bytes.size();
        Put32(bytes, table, static_cast<std::uint32_t>(4 + strings.size()));
        bytes += strings;
    }
    std::size_t Section(int i) const { return 20 + 40 * static_cast<std::size_t>(i); }
    std::size_t Symbol(int i) const { return symbolTable + 18 * static_cast<std::size_t>(i); }
    // Appends bytes and returns where they start.
    std::uint32_t Append(std::string_view more) {
        const auto at = static_cast<std::uint32_t>(bytes.size());
        bytes += more;
        return at;
    }
};

// The count rules: the records the header announces, as far as they lie wholly inside the file.
TEST(StructureModelTest, RecordCounts) {
    struct Row {
        std::uint16_t announcedSections;
        std::size_t sectionsInFile;
        std::uint32_t expectedSections;
    } rows[] = {
        {300, 300, 300}, {300, 10, 10}, {300, 280, 280}, {5, 2, 2}, {0, 3, 0}, {257, 257, 257},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.announcedSections);
        CoffBuilder b;
        for (std::size_t i = 0; i < row.sectionsInFile; ++i) b.Section(".s");
        std::string bytes = b.NumberOfSections(row.announcedSections).PointerToSymbolTable(0).NumberOfSymbols(0).Bytes();
        bytes.resize(20 + 40 * row.sectionsInFile);
        const StructureModel m(Held(bytes));
        EXPECT_EQ(m.ChildCount(Top(m, "Section Table")), row.expectedSections);
    }
    struct SymbolRow {
        std::uint32_t announced;
        std::size_t inFile;
        std::uint32_t pointer;  // 0: right after the header
        std::uint32_t expected;
    } symbolRows[] = {
        {1000, 1000, 0, 1000}, {1000, 300, 0, 300}, {1000, 3, 0, 3}, {1000, 0, 0xFFFFFF, 0}, {4, 2, 0, 2},
    };
    for (const SymbolRow& row : symbolRows) {
        SCOPED_TRACE(row.announced);
        CoffBuilder b;
        for (std::size_t i = 0; i < row.inFile; ++i) b.Symbol("s");
        b.NumberOfSymbols(row.announced);
        if (row.pointer) b.PointerToSymbolTable(row.pointer);
        std::string bytes = b.Bytes();
        bytes.resize(20 + 18 * row.inFile);
        const StructureModel m(Held(bytes));
        EXPECT_EQ(m.SymbolRecordCount(), row.expected);
        EXPECT_EQ(m.ChildCount(Top(m, "Symbol Table")), row.expected);  // no auxiliary records here
    }
}

// A name reads as UTF-8 where its bytes are valid UTF-8 (as today's compilers write names) and as
// code page 936 otherwise, in labels, values, the dump's escaped labels and the string table.
TEST(StructureModelTest, NamesAreUtf8WhereTheyAreAndCodePage936Otherwise) {
    const std::string cafe = "caf\xC3\xA9", gbk = "\xD6\xD0\xCE\xC4", wide = "\xE5\x8F\x98\xE9\x87\x8F_in_the_table";
    const Coff c({cafe, gbk}, {cafe, wide, gbk, "a\\b\x01"});
    const StructureModel m(Held(c.bytes));
    const Id symbols = Top(m, "Symbol Table"), sections = Top(m, "Section Table");
    const struct {
        Id node;
        std::string label, escaped, value;
    } rows[] = {
        {m.Child(symbols, 0), "café", "café", "café, UNDEFINED, NULL"},
        {m.Child(symbols, 1), "变量_in_the_table", "变量_in_the_table", "变量_in_the_table, UNDEFINED, NULL"},
        {m.Child(symbols, 2), "中文", "中文", "中文, UNDEFINED, NULL"},
        {m.Child(symbols, 3), "a\\b\x01", "a\\\\b\\x01", "a\\\\b\\x01, UNDEFINED, NULL"},
        {m.Child(m.Child(symbols, 1), 0), "BYTE[] ShortName", "BYTE[] ShortName", "变量_in_the_table"},
        {m.Child(sections, 0), "café", "café", "café"},
        {m.Child(sections, 1), "中文", "中文", "中文"},
        {m.Child(Top(m, "String Table"), 1), "变量_in_the_table", "变量_in_the_table", "/4"},
    };
    for (const auto& row : rows) {
        std::string escaped;
        m.AppendEscapedLabel(row.node, escaped);
        EXPECT_EQ(m.Label(row.node), row.label);
        EXPECT_EQ(escaped, row.escaped);
        EXPECT_EQ(m.Value(row.node), row.value) << row.label;
    }
}

// A source file name longer than one record: clang spreads it over several auxiliary records,
// GNU as keeps it in the string table. Each File node's value is the whole name either way.
TEST(StructureModelTest, ALongSourceFileNameIsWholeInEachFileNode) {
    for (const std::string name : {"names_msvc", "names_mingw"}) {
        SCOPED_TRACE(name);
        const StructureModel m(Held(ReadFileBytes(kFixtures + "/" + name + ".obj")));
        const Id symbols = Top(m, "Symbol Table");
        std::size_t files = 0;
        for (std::uint32_t r = 0; r < m.ChildCount(symbols); ++r) {
            const Id symbol = m.Child(symbols, r);
            if (m.RawLabel(symbol) != ".file") continue;
            for (std::uint32_t k = 0; m.RawLabel(m.Child(symbol, k)) != "BYTE[] ShortName"; ++k) {
                EXPECT_EQ(m.Value(ChildLabelledAt(m, symbol, k, "File")), "names_over_several_records.c");
                ++files;
            }
        }
        EXPECT_EQ(files, name == "names_msvc" ? 2u : 1u);
    }
}

// Names from the string table, auxiliary records by kind, relocations with their targets, and the
// links between them.
TEST(StructureModelTest, NamesAuxKindsRelocationsAndLinks) {
    Coff c({"/4", ".data"}, {"a_long_symbol_name", "weak", "target", ".data"});
    // Section 1 named from the string table: put its name there ("/4" is the first string).
    c.bytes.resize(c.bytes.size());
    const std::size_t table = c.Symbol(4);
    // Rebuild the string table so that offset 4 names the section and symbol 0 points past it.
    c.bytes.resize(table);
    const std::string strings = std::string(".text$mn\0a_long_symbol_name\0", 28);
    Put32(c.bytes, table, static_cast<std::uint32_t>(4 + strings.size()));
    c.bytes += strings;
    Put32(c.bytes, c.Symbol(0) + 4, 13);
    // Symbol 0: external function in section 1. Symbol 1: weak external with an aux record
    // naming symbol 2 (so the table has 5 records, the aux one inside).
    Put16(c.bytes, c.Symbol(0) + 12, 1);
    Put16(c.bytes, c.Symbol(0) + 14, 0x20);
    c.bytes[c.Symbol(0) + 16] = 2;
    // Turn record 2 into symbol 1's auxiliary record: the weak external's target is record 3.
    c.bytes[c.Symbol(1) + 16] = 105;  // WEAK_EXTERNAL
    c.bytes[c.Symbol(1) + 17] = 1;
    std::memset(&c.bytes[c.Symbol(2)], 0, 18);
    Put32(c.bytes, c.Symbol(2), 3);
    Put32(c.bytes, c.Symbol(2) + 4, 3);  // ALIAS
    // Section 1's contents and one relocation against symbol 3.
    const std::uint32_t data = c.Append("\x90\x90\x90\x90");
    const std::uint32_t relocs = c.Append(std::string("\x01\0\0\0\x03\0\0\0\x04\0", 10));
    Put32(c.bytes, c.Section(0) + 16, 4);
    Put32(c.bytes, c.Section(0) + 20, data);
    Put32(c.bytes, c.Section(0) + 24, relocs);
    Put16(c.bytes, c.Section(0) + 32, 1);
    Put32(c.bytes, c.Section(0) + 36, 0x60000020);

    const StructureModel m(Held(c.bytes));
    EXPECT_EQ(m.ProblemCount(), 0u) << m.RawLabel(m.Child(Top(m, "Problems"), 0));
    const Id symbols = Top(m, "Symbol Table");
    ASSERT_EQ(m.ChildCount(symbols), 3u);  // records 0, 1 (with its aux record 2), 3
    const Id sym0 = m.Child(symbols, 0), weak = m.Child(symbols, 1), target = m.Child(symbols, 2);
    EXPECT_EQ(m.RawLabel(sym0), "a_long_symbol_name");  // a long name is shown from the string table
    EXPECT_EQ(m.Value(m.Child(sym0, 0)), "a_long_symbol_name");
    EXPECT_EQ(m.Value(m.Child(sym0, 2)), "1 (.text$mn)");
    EXPECT_EQ(m.Value(sym0), "a_long_symbol_name, 1 (.text$mn), EXTERNAL");
    EXPECT_EQ(m.RawLabel(m.LinkTarget(m.Child(sym0, 0))), "a_long_symbol_name");
    EXPECT_EQ(m.LinkTarget(m.Child(sym0, 2)), m.Child(Top(m, "Section Table"), 0));

    const Id aux = m.Child(weak, 0);
    ASSERT_EQ(m.ChildCount(aux), 7u);
    const Id kind = m.Child(aux, 6);
    EXPECT_EQ(m.RawLabel(kind), "Weak External");
    EXPECT_EQ(m.Value(kind), "3 (.data), " + WeakExternalSearchName(3));
    EXPECT_EQ(m.LinkTarget(kind), target);
    EXPECT_EQ(m.RawLabel(m.Child(kind, 0)), "DWORD TagIndex");
    EXPECT_EQ(m.Range(m.Child(kind, 1)), (ByteRange{static_cast<std::uint32_t>(c.Symbol(2) + 4), 4}));

    const Id data0 = m.Child(Top(m, "Section Data"), 0);
    EXPECT_EQ(m.RawLabel(data0), ".text$mn");
    ASSERT_EQ(m.ChildCount(data0), 2u);
    EXPECT_EQ(m.Range(m.Child(data0, 0)), (ByteRange{data, 4}));
    const Id reloc = m.Child(m.Child(data0, 1), 0);
    EXPECT_EQ(m.Range(reloc), (ByteRange{relocs, 10}));
    EXPECT_EQ(m.Value(m.Child(reloc, 1)), "3 (.data)");
    EXPECT_EQ(m.Value(m.Child(reloc, 2)), "AMD64_REL32 (0x4)");
    EXPECT_EQ(m.Value(reloc), "0x00000001 AMD64_REL32 3 (.data)");  // a summary: the type's name alone
    EXPECT_EQ(m.LinkTarget(reloc), target);
    EXPECT_EQ(m.NodeAt(relocs + 5), m.Child(reloc, 1));

    const Id strings2 = Top(m, "String Table");
    ASSERT_EQ(m.ChildCount(strings2), 3u);
    EXPECT_EQ(m.RawLabel(m.Child(strings2, 1)), ".text$mn");
    EXPECT_EQ(m.Range(m.Child(strings2, 1)).length, 9u);  // the terminating zero included
    EXPECT_EQ(m.LinkTarget(m.Child(m.Child(Top(m, "Section Table"), 0), 0)), m.Child(strings2, 1));
}

// An index that lands on an auxiliary record names no symbol: the value says so rather than
// reading a name from the record's bytes, whichever record holds the index.
TEST(StructureModelTest, AnIndexOnAnAuxiliaryRecordNamesNoSymbol) {
    Coff c({".text"}, {"a", "b", "weak", "tag"});
    c.bytes[c.Symbol(0) + 17] = 1;    // b is a's auxiliary record
    c.bytes[c.Symbol(2) + 16] = 105;  // weak: WEAK_EXTERNAL, with tag as its auxiliary record
    c.bytes[c.Symbol(2) + 17] = 1;
    Put32(c.bytes, c.Symbol(3), 1);  // TagIndex 1, b
    Put32(c.bytes, c.Section(0) + 16, 0x10);
    Put32(c.bytes, c.Section(0) + 24, c.Append(std::string("\0\0\0\0\x03\0\0\0\x04\0", 10)));
    Put16(c.bytes, c.Section(0) + 32, 1);
    const StructureModel m(Held(c.bytes));
    const Id weak = m.Child(Top(m, "Symbol Table"), 1);
    ASSERT_EQ(m.RawLabel(weak), "weak");
    EXPECT_EQ(m.Value(ChildLabelledAt(m, m.Child(weak, 0), 6, "DWORD TagIndex")), "1 (辅助记录，不是符号)");
    const Id relocation = m.Child(ChildLabelledAt(m, Top(m, "Section Data"), 0, "Relocations"), 0);
    EXPECT_EQ(m.Value(m.Child(relocation, 1)), "3 (辅助记录，不是符号)");
    EXPECT_EQ(m.Value(relocation), "0x00000000 AMD64_REL32 3 (辅助记录，不是符号)");
    std::vector<std::string> problems;
    for (std::uint32_t r = 0; r < m.ChildCount(Top(m, "Problems")); ++r)
        problems.push_back(m.Label(m.Child(Top(m, "Problems"), r)) + " " + m.Value(m.Child(Top(m, "Problems"), r)));
    EXPECT_EQ(problems, (std::vector<std::string>{"重定位的符号索引指向辅助记录 节 1 .text，重定位 0：索引 3",
                                                  "符号索引指向辅助记录 符号 2 的 TagIndex：索引 1"}));
}

// A file that is surely no object is still read as COFF, and its first problem says what it is;
// an MSVC /GL object is an object: its header and its compiler data, with no problem.
TEST(StructureModelTest, FilesThatAreNoObjectSaySoAndGlObjectsAreObjects) {
    std::string pe(0x80, '\0');
    pe[0] = 'M', pe[1] = 'Z';
    Put32(pe, 0x3C, 0x40);
    std::memcpy(&pe[0x40], "PE\0\0\x64\x86", 6);
    std::string elf =
        "\x7F"
        "ELF\x02\x01\x01";
    elf.resize(64);
    std::string longText(70000, 'x');
    longText.replace(65535, 2, "\xC3\xA9");  // a character across the part looked at
    const struct {
        const char* what;
        std::string bytes;
        const char* note;
    } rows[] = {
        {"empty", "", "不是 COFF 对象文件：空文件"},
        {"ELF", elf, "不是 COFF 对象文件：ELF 文件"},
        {"text", "int main(void) { return 0; }\n// \xE5\x8F\x98\xE9\x87\x8F\n", "不是 COFF 对象文件：文本文件"},
        {"long text", longText, "不是 COFF 对象文件：文本文件"},
        {"PE image", pe, "不是 COFF 对象文件：PE 映像"},
        {"LLVM bitcode", std::string("BC\xC0\xDE\x35\x14\0\0", 8), "不是 COFF 对象文件：LLVM 位码"},
        {"Latin-1 text is no UTF-8", "caf\xE9 au lait\n", ""},
        {"MZ without a PE signature", std::string("MZ") + std::string(0x40, '\0'), ""},
        {"an object", ReadFileBytes(kFixtures + "/tiny.obj"), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const StructureModel m(Held(row.bytes));
        EXPECT_EQ(m.NotCoffNote(), row.note);
        if (!*row.note) continue;
        EXPECT_EQ(m.Kind(), ObjectKind::Coff);
        EXPECT_EQ(m.Label(m.Child(Top(m, "Problems"), 0)), row.note);
    }

    // cl /GL: an anonymous header with its class id, then SizeOfData bytes of the compiler's own.
    std::string gl(32, '\0');
    Put16(gl, 2, 0xFFFF);
    Put16(gl, 4, 1);
    Put16(gl, 6, 0x8664);
    const unsigned char classId[16] = {0x38, 0xFE, 0xB3, 0x0C, 0xA5, 0xD9, 0xAB, 0x4D,
                                       0xAC, 0x9B, 0xD6, 0xB6, 0x22, 0x26, 0x53, 0xC2};
    std::memcpy(&gl[12], classId, 16);
    Put32(gl, 28, 100);
    gl += std::string(100, '\x5A');
    const StructureModel m(Held(gl));
    EXPECT_EQ(m.Kind(), ObjectKind::ClGl);
    ASSERT_EQ(m.ChildCount(Id{}), 2u);
    EXPECT_EQ(m.Label(m.Child(Id{}, 0)), "Anonymous Object Header");
    EXPECT_EQ(m.Value(m.Child(Id{}, 0)), "AMD64, /GL");
    EXPECT_EQ(m.ChildCount(m.Child(Id{}, 0)), 7u);
    EXPECT_EQ(m.Value(ChildLabelledAt(m, Id{}, 0, "BYTE[] ClassID")), "{0CB3FE38-D9A5-4DAB-AC9B-D6B6222653C2}");
    const Id data = m.Child(Id{}, 1);
    EXPECT_EQ(m.Label(data), "Compiler Data");
    EXPECT_EQ(m.Range(data), (ByteRange{32, 100}));
    EXPECT_EQ(m.Value(data), "100 字节");
    EXPECT_EQ(m.NodeAt(40), data);
    EXPECT_EQ(m.ProblemCount(), 0u);
    EXPECT_TRUE(m.UnclaimedRanges().empty());
    // Cut short, it says so.
    const StructureModel cut(Held(gl.substr(0, 60)));
    EXPECT_EQ(cut.Range(cut.Child(Id{}, 1)), (ByteRange{32, 28}));
    EXPECT_EQ(cut.Label(cut.Child(Top(cut, "Problems"), 0)), "编译器数据超出文件末尾");
}

// One hand-made fault per kind of problem: its label and the bytes it names.
TEST(StructureModelTest, ProblemsOfDamagedFiles) {
    struct Row {
        const char* what;
        std::function<void(Coff&)> damage;
        const char* label;
        std::function<ByteRange(const Coff&)> range;
    };
    const auto at = [](std::size_t first, std::uint32_t length) {
        return [=](const Coff&) { return ByteRange{static_cast<std::uint32_t>(first), length}; };
    };
    const Row rows[] = {
        {"optional header", [](Coff& c) { Put16(c.bytes, 16, 224); }, "可选头大小不为零", at(16, 2)},
        {"section table past the end", [](Coff& c) { Put16(c.bytes, 2, 9); }, "节表超出文件末尾", at(2, 2)},
        {"more sections than the file holds", [](Coff& c) { Put16(c.bytes, 2, 0xFFF0); }, "节数超出文件所能容纳的数量",
         at(2, 2)},
        {"symbol table past the end",
         [](Coff& c) {
             Put32(c.bytes, 12, 5);
             c.bytes.resize(c.Symbol(4) + 4);
         },
         "符号表超出文件末尾", at(8, 8)},
        {"more symbols than the file holds", [](Coff& c) { Put32(c.bytes, 12, 100000); },
         "符号数超出文件所能容纳的数量", at(8, 8)},
        {"string table past the end", [](Coff& c) { Put32(c.bytes, c.Symbol(3), 0x1000); }, "字符串表超出文件末尾",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Symbol(3)), 4};
         }},
        {"section data past the end",
         [](Coff& c) {
             Put32(c.bytes, c.Section(0) + 16, 0x100);
             Put32(c.bytes, c.Section(0) + 20, 20);
         },
         "节数据超出文件末尾",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Section(0) + 16), 8};
         }},
        {"relocations past the end",
         [](Coff& c) {
             Put32(c.bytes, c.Section(0) + 24, 0x7000);
             Put16(c.bytes, c.Section(0) + 32, 2);
         },
         "重定位表超出文件末尾",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Section(0) + 24), 4};
         }},
        {"line numbers past the end",
         [](Coff& c) {
             Put32(c.bytes, c.Section(0) + 28, 0x7000);
             Put16(c.bytes, c.Section(0) + 34, 2);
         },
         "行号表超出文件末尾",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Section(0) + 28), 4};
         }},
        {"section name offset", [](Coff& c) { std::memcpy(&c.bytes[c.Section(1)], "/999\0\0\0\0", 8); },
         "节名的字符串表偏移超出范围",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Section(1)), 8};
         }},
        {"symbol name offset",
         [](Coff& c) {
             c.bytes[c.Symbol(0)] = 0;
             Put32(c.bytes, c.Symbol(0) + 4, 0x999);
         },
         "符号名的字符串表偏移超出范围",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Symbol(0)), 8};
         }},
        {"section number", [](Coff& c) { Put16(c.bytes, c.Symbol(1) + 12, 3); }, "节号超出节数",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Symbol(1) + 12), 2};
         }},
        {"relocation symbol",
         [](Coff& c) {
             const std::uint32_t r = c.Append(std::string("\0\0\0\0\x09\0\0\0\x04\0", 10));
             Put32(c.bytes, c.Section(0) + 24, r);
             Put16(c.bytes, c.Section(0) + 32, 1);
         },
         "重定位的符号索引超出符号表",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.bytes.size() - 6), 4};
         }},
        {"auxiliary count", [](Coff& c) { c.bytes[c.Symbol(2) + 17] = 3; }, "辅助记录数超出符号表",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Symbol(2) + 17), 1};
         }},
        {"overlap",
         [](Coff& c) {
             Put32(c.bytes, c.Section(0) + 16, 10);
             Put32(c.bytes, c.Section(0) + 20, 14);
         },
         "范围重叠", at(14, 6)},
        {"unknown anonymous header",
         [](Coff& c) {
             Put16(c.bytes, 0, 0);
             Put16(c.bytes, 2, 0xFFFF);
             Put16(c.bytes, 4, 1);
         },
         "无法识别的对象格式", at(0, 32)},
        {"relocation count of 0 in the first relocation",
         [](Coff& c) {
             const std::uint32_t r = c.Append(std::string(10, '\0'));
             Put32(c.bytes, c.Section(0) + 24, r);
             Put16(c.bytes, c.Section(0) + 32, 0xFFFF);
             Put32(c.bytes, c.Section(0) + 36, 0x01000000);
         },
         "重定位计数无效",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.bytes.size() - 10), 4};
         }},
        {"symbol table pointer past the end", [](Coff& c) { Put32(c.bytes, 8, 0xFFFFFFF0); }, "符号表指针超出文件末尾",
         at(8, 4)},
        {"relocation symbol on an auxiliary record",
         [](Coff& c) {
             c.bytes[c.Symbol(0) + 17] = 1;  // b becomes a's auxiliary record
             const std::uint32_t r = c.Append(std::string("\0\0\0\0\x01\0\0\0\x04\0", 10));
             Put32(c.bytes, c.Section(0) + 16, 0x10);
             Put32(c.bytes, c.Section(0) + 24, r);
             Put16(c.bytes, c.Section(0) + 32, 1);
         },
         "重定位的符号索引指向辅助记录",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.bytes.size() - 6), 4};
         }},
        {"weak external tag past the table",
         [](Coff& c) {
             c.bytes[c.Symbol(1) + 16] = 105;  // WEAK_EXTERNAL, c its auxiliary record
             c.bytes[c.Symbol(1) + 17] = 1;
             Put32(c.bytes, c.Symbol(2), 77);
         },
         "符号索引超出符号表",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Symbol(2)), 4};
         }},
        {"weak external tag on an auxiliary record",
         [](Coff& c) {
             c.bytes[c.Symbol(1) + 16] = 105;
             c.bytes[c.Symbol(1) + 17] = 1;
             Put32(c.bytes, c.Symbol(2), 2);
         },
         "符号索引指向辅助记录",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Symbol(2)), 4};
         }},
        {"relocation address past the section's data",
         [](Coff& c) {
             const std::uint32_t r = c.Append(std::string("\x20\0\0\0\0\0\0\0\x04\0", 10));
             Put32(c.bytes, c.Section(0) + 16, 0x20);
             Put32(c.bytes, c.Section(0) + 24, r);
             Put16(c.bytes, c.Section(0) + 32, 1);
         },
         "重定位地址超出节数据",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.bytes.size() - 10), 4};
         }},
        {"NRELOC_OVFL with fewer than 0xFFFF relocations",
         [](Coff& c) { Put32(c.bytes, c.Section(1) + 36, 0x01000000); }, "设置了 NRELOC_OVFL 但重定位数小于 0xFFFF",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Section(1) + 32), 2};
         }},
        {"relocation type unknown for AMD64",
         [](Coff& c) {
             const std::uint32_t r = c.Append(std::string("\0\0\0\0\0\0\0\0\x77\0", 10));
             Put32(c.bytes, c.Section(0) + 16, 0x10);
             Put32(c.bytes, c.Section(0) + 24, r);
             Put16(c.bytes, c.Section(0) + 32, 1);
         },
         "重定位类型未知",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.bytes.size() - 2), 2};
         }},
        {"string table size below 4 (0 is an empty one)", [](Coff& c) { Put32(c.bytes, c.Symbol(3), 2); },
         "字符串表的 Size 小于 4",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Symbol(3)), 4};
         }},
        {"section name not base 64", [](Coff& c) { std::memcpy(&c.bytes[c.Section(1)], "//AA*A\0\0", 8); },
         "节名的字符串表引用格式错误",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Section(1)), 8};
         }},
        {"section name with a letter after its digits",
         [](Coff& c) { std::memcpy(&c.bytes[c.Section(1)], "/4x\0\0\0\0\0", 8); }, "节名的字符串表引用格式错误",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Section(1)), 8};
         }},
        {"sections sharing one relocation table larger than the file",
         [](Coff& c) {
             const std::uint32_t r = c.Append(std::string(400, '\0'));
             for (int s = 0; s < 2; ++s) {
                 Put32(c.bytes, c.Section(s) + 16, 0x1000);
                 Put32(c.bytes, c.Section(s) + 24, r);
                 Put16(c.bytes, c.Section(s) + 32, 40);
             }
         },
         "超出文件所能容纳的记录未显示",
         [](const Coff& c) {
             return ByteRange{static_cast<std::uint32_t>(c.Section(1) + 24), 12};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Coff c({".text", ".data"}, {"a", "b", "c"});
        row.damage(c);
        const StructureModel m(Held(c.bytes));
        const Id problems = Top(m, "Problems");
        ASSERT_NE(problems, Id{});
        std::vector<ByteRange> ranges;  // of the problems with that label
        for (std::uint32_t r = 0; r < m.ChildCount(problems); ++r)
            if (const Id p = m.Child(problems, r); m.Label(p) == row.label) ranges.push_back(m.Range(p));
        EXPECT_NE(std::find(ranges.begin(), ranges.end(), row.range(c)), ranges.end()) << ranges.size();
        EXPECT_EQ(m.ProblemCount(), m.ChildCount(problems));
        // The walk of a damaged file stays within its nodes, and no node lies past its end.
        std::size_t nodes = 0;
        m.Walk([&](Id id, int) {
            ++nodes;
            (void)m.Value(id);
            EXPECT_LE(m.Range(id).End(), c.bytes.size()) << m.Label(id);
        });
        EXPECT_GT(nodes, 10u);
    }
}

// A file can be made to be wrong in every record: past 100,000 the problems are counted in one
// last entry instead of listed.
// A problem of a field the file ends inside concerns the part the file holds: no node lies past
// the end (a header cut in SizeOfOptionalHeader, as the fuzzer found it).
TEST(StructureModelTest, AProblemOfACutFieldLiesInsideTheFile) {
    const std::string bytes("\x64\x86\x18\x00\x00\x00\x00\x2a\x00\x2f\x00\x00\x00\x00\xfc\xf9\x43", 17);
    const StructureModel m(Held(bytes));
    const Id problems = Top(m, "Problems");
    ASSERT_NE(problems, Id{});
    bool optional = false;
    for (std::uint32_t r = 0; r < m.ChildCount(problems); ++r) {
        const Id p = m.Child(problems, r);
        EXPECT_LE(m.Range(p).End(), bytes.size()) << m.Label(p);
        if (m.Label(p) == "可选头大小不为零") {
            optional = true;
            EXPECT_EQ(m.Range(p), (ByteRange{16, 1}));
        }
    }
    EXPECT_TRUE(optional);
}

TEST(StructureModelTest, ProblemsPastTheMostListedAreCounted) {
    Coff c({".data"}, {"a"});
    std::string relocs(150000 * 10, '\0');
    for (std::size_t r = 0; r < 150000; ++r) Put32(relocs, r * 10 + 4, 99);  // no such symbol
    Put32(relocs, 0, 150001);  // the count, in the first relocation, itself included
    relocs.resize(150001 * 10);
    Put32(c.bytes, c.Section(0) + 16, 0x100);  // the relocations lie inside its (uninitialised) data
    Put32(c.bytes, c.Section(0) + 24, c.Append(relocs));
    Put16(c.bytes, c.Section(0) + 32, 0xFFFF);
    Put32(c.bytes, c.Section(0) + 36, 0x01000000);  // LNK_NRELOC_OVFL
    const StructureModel m(Held(c.bytes));
    ASSERT_EQ(m.ProblemCount(), 100001u);
    const Id last = m.Child(Top(m, "Problems"), 100000);
    EXPECT_EQ(m.Label(last), "更多问题未列出");
    EXPECT_EQ(m.Value(last), "还有 49999 个");  // the count record names no symbol
    const Id relocations = ChildLabelledAt(m, Top(m, "Section Data"), 0, "Relocations");
    EXPECT_EQ(m.ChildCount(relocations), 150001u);
    EXPECT_EQ(m.Value(relocations), "150000 个重定位（NRELOC_OVFL：Relocation Count 为 150001，含其自身）");
}

// Big-obj: a 56-byte header, 20-byte records with 32-bit section numbers, no damaged-header
// reading; short import objects: the import header and its two names.
TEST(StructureModelTest, BigObjAndImportObjects) {
    std::string big(56, '\0');
    Put16(big, 2, 0xFFFF);
    Put16(big, 4, 2);
    Put16(big, 6, 0x8664);
    const unsigned char classId[16] = {0xC7, 0xA1, 0xBA, 0xD1, 0xEE, 0xBA, 0xA9, 0x4B,
                                       0xAF, 0x20, 0xFA, 0xF6, 0x6A, 0xA4, 0xDC, 0xB8};
    std::memcpy(&big[12], classId, 16);
    Put32(big, 44, 1);
    big.resize(56 + 40);
    std::memcpy(&big[56], ".text", 5);
    Put32(big, 48, static_cast<std::uint32_t>(big.size()));
    Put32(big, 52, 2);
    const std::size_t sym = big.size();
    big.resize(sym + 40);
    std::memcpy(&big[sym], "main", 4);
    Put32(big, sym + 12, 1);  // a 32-bit section number
    big[sym + 18] = 2;        // StorageClass at 18 in a 20-byte record
    std::memcpy(&big[sym + 20], "next", 4);
    Put32(big, sym + 32, 0xFFFFFFFE);  // DEBUG
    big += std::string("\x04\0\0\0", 4);

    const StructureModel m(Held(big));
    EXPECT_EQ(m.Kind(), ObjectKind::BigObj);
    const Id header = m.Child(Id{}, 0);
    EXPECT_EQ(m.RawLabel(header), "Big-Obj Header");
    EXPECT_EQ(m.Range(header), (ByteRange{0, 56}));
    EXPECT_EQ(m.ChildCount(header), 13u);
    EXPECT_EQ(m.Range(Top(m, "Section Table")), (ByteRange{56, 40}));
    const Id symbols = Top(m, "Symbol Table");
    ASSERT_EQ(m.ChildCount(symbols), 2u);
    const Id main = m.Child(symbols, 0);
    EXPECT_EQ(m.Range(main), (ByteRange{static_cast<std::uint32_t>(sym), 20}));
    EXPECT_EQ(m.RawLabel(m.Child(main, 2)), "LONG SectionNumber");
    EXPECT_EQ(m.Range(m.Child(main, 2)), (ByteRange{static_cast<std::uint32_t>(sym + 12), 4}));
    EXPECT_EQ(m.Value(m.Child(main, 2)), "1 (.text)");
    EXPECT_EQ(m.Value(m.Child(main, 4)), "EXTERNAL (0x2)");
    EXPECT_EQ(m.Value(m.Child(m.Child(symbols, 1), 2)), "DEBUG (-2)");
    EXPECT_EQ(m.Value(m.Child(symbols, 1)), "next, DEBUG, NULL");  // a summary: the names alone
    EXPECT_EQ(m.ProblemCount(), 0u);
    // Its symbol table placed past the end: no record shown, and the pointer is the problem.
    std::string far = big;
    Put32(far, 48, 0xFFFFFFF0);
    const StructureModel f(Held(far));
    EXPECT_EQ(f.ChildCount(Top(f, "Symbol Table")), 0u);
    EXPECT_EQ(f.Range(Top(f, "Symbol Table")), (ByteRange{static_cast<std::uint32_t>(far.size()), 0}));
    const Id farProblem = f.Child(Top(f, "Problems"), 0);
    EXPECT_EQ(f.Label(farProblem), "符号表指针超出文件末尾");
    EXPECT_EQ(f.Range(farProblem), (ByteRange{48, 4}));
    EXPECT_EQ(f.Value(farProblem), "PointerToSymbolTable 0xFFFFFFF0，文件长度 " + std::to_string(far.size()));

    std::string imp(20, '\0');
    Put16(imp, 2, 0xFFFF);
    Put16(imp, 6, 0x14C);
    const std::string names = std::string("_MessageBoxA@16\0user32.dll\0", 27);
    Put32(imp, 12, static_cast<std::uint32_t>(names.size()));
    Put16(imp, 16, 7);
    Put16(imp, 18, 0x000C);  // CODE, NAME_UNDECORATE
    imp += names;
    const StructureModel i(Held(imp));
    EXPECT_EQ(i.Kind(), ObjectKind::Import);
    ASSERT_EQ(i.ChildCount(Id{}), 2u);
    EXPECT_EQ(i.RawLabel(i.Child(Id{}, 0)), "Import Header");
    EXPECT_EQ(i.ChildCount(i.Child(Id{}, 0)), 8u);
    EXPECT_EQ(i.Value(i.Child(Id{}, 0)), "I386, CODE, NAME_UNDECORATE");
    EXPECT_EQ(i.Value(i.Child(i.Child(Id{}, 0), 7)), "CODE, NAME_UNDECORATE (0xC)");
    const Id data = i.Child(Id{}, 1);
    EXPECT_EQ(i.RawLabel(data), "Import Data");
    EXPECT_EQ(i.Value(i.Child(data, 0)), "_MessageBoxA@16");
    EXPECT_EQ(i.Range(i.Child(data, 0)), (ByteRange{20, 16}));
    EXPECT_EQ(i.Value(i.Child(data, 1)), "user32.dll");
    EXPECT_EQ(i.Range(i.Child(data, 1)), (ByteRange{36, 11}));
    EXPECT_EQ(i.ProblemCount(), 0u);
    EXPECT_TRUE(i.UnclaimedRanges().empty());

    // Names that run to the end of the data without their zero byte.
    for (const auto& [names, which] : {std::pair{std::string("_MessageBoxA@16", 15), "Symbol Name"},
                                       std::pair{std::string("_MessageBoxA@16\0user32.dll", 26), "DLL Name"}}) {
        std::string open = imp.substr(0, 20) + names;
        Put32(open, 12, static_cast<std::uint32_t>(names.size()));
        const StructureModel o(Held(open));
        ASSERT_EQ(o.ProblemCount(), 1u);
        const Id problem = o.Child(Top(o, "Problems"), 0);
        EXPECT_EQ(o.Label(problem), "导入名称缺少结尾的零字节");
        EXPECT_EQ(o.Value(problem), which);
        EXPECT_EQ(o.Range(problem).End(), open.size());
    }

    // A decorated import name demangles as a symbol's does (llvm-undname's text).
    const StructureModel mangled(Held(ReadFileBytes(kFixtures + "/import_mangled.obj")));
    EXPECT_EQ(mangled.Value(mangled.Child(mangled.Child(Id{}, 1), 0)),
              "?read_block@marrow@@YAHPEAXH@Z (int __cdecl marrow::read_block(void *, int))");

    // Cut inside its header: the fields it holds whole, the names empty where the file ends, and
    // it says so.
    const std::string cut = imp.substr(0, 10);
    const StructureModel c(Held(cut));
    EXPECT_EQ(c.ChildCount(c.Child(Id{}, 0)), 4u);
    EXPECT_EQ(c.Range(c.Child(Id{}, 0)), (ByteRange{0, 10}));
    EXPECT_EQ(c.NodeAt(9), c.Child(Id{}, 0));  // in TimeDateStamp, which the file does not hold whole
    const Id cutData = c.Child(Id{}, 1);
    EXPECT_EQ(c.Range(c.Child(cutData, 0)), (ByteRange{10, 0}));
    EXPECT_EQ(c.Range(c.Child(cutData, 1)), (ByteRange{10, 0}));
    EXPECT_EQ(c.Label(c.Child(Top(c, "Problems"), 0)), "文件头超出文件末尾");
}

// The node labelled label among parent's children, or kRoot.
Id ChildLabelled(const StructureModel& m, Id parent, std::string_view label) {
    for (std::uint32_t r = 0; r < m.ChildCount(parent); ++r)
        if (m.RawLabel(m.Child(parent, r)) == label) return m.Child(parent, r);
    return Id{};
}

// A .drectve section's contents hold one node per directive, as the linker splits them: its
// bytes exactly, its name as written, its argument unquoted; the caret finds each one, and the
// separators between them are the contents'.
TEST(StructureModelTest, DirectivesAreNodesOfTheirSection) {
    const std::string bytes = ReadFileBytes(kFixtures + "/build_facts/crafted.obj");
    const StructureModel m(Held(bytes));
    const Id data = ChildLabelled(m, ChildLabelled(m, Top(m, "Section Data"), ".drectve"), "Raw Data");
    ASSERT_NE(data, Id{});
    const struct {
        const char *bytes, *label, *value;
    } expected[] = {
        {R"(/DEFAULTLIB:"with space.lib")", "/DEFAULTLIB", "with space.lib"},
        {"-defaultlib:plain", "-defaultlib", "plain"},
        {R"(/FailIfMismatch:"key=va""lue")", "/FailIfMismatch", R"(key=va"lue)"},
        {"/EXPORT:exp=internal,@7,NONAME,DATA", "/EXPORT", "exp=internal,@7,NONAME,DATA"},
        {R"("/INCLUDE:quoted whole")", "/INCLUDE", "quoted whole"},
        {"/MERGE:.rdata=.text", "/MERGE", ".rdata=.text"},
        {"/nodefaultlib", "/nodefaultlib", ""},
        {"/EDITANDCONTINUE", "/EDITANDCONTINUE", ""},
        {"-export:gnu_sym,data", "-export", "gnu_sym,data"},
        {R"(back\\\"slash)", "Directive", R"(back\\"slash)"},  // unquoted, its backslash escaped
        {"/FAILIFMISMATCH:novalue=", "/FAILIFMISMATCH", "novalue="},
    };
    ASSERT_EQ(m.ChildCount(data), std::size(expected));
    const ByteRange whole = m.Range(data);
    EXPECT_EQ(bytes.substr(whole.first, 4), "\xEF\xBB\xBF ");
    std::uint32_t next = whole.first + 4;  // after the byte order mark and a space
    for (std::uint32_t r = 0; r < std::size(expected); ++r) {
        const Id d = m.Child(data, r);
        SCOPED_TRACE(expected[r].label);
        EXPECT_EQ(m.Parent(d), data);
        EXPECT_EQ(m.Row(d), r);
        const ByteRange range = m.Range(d);
        EXPECT_GE(range.first, next);
        next = range.End();
        EXPECT_EQ(bytes.substr(range.first, range.length), expected[r].bytes);
        EXPECT_EQ(m.Label(d), expected[r].label);
        EXPECT_EQ(m.Value(d), expected[r].value);
        EXPECT_EQ(m.TypeName(d), "data");
        EXPECT_EQ(m.NodeAt(range.first), d);
        EXPECT_EQ(m.NodeAt(range.End() - 1), d);
        EXPECT_EQ(m.NodeAt(range.End()), data);  // the separator after it
    }
    EXPECT_EQ(m.Range(data).End() - next, 3u);  // the NUL padding

    // Sections of other names have no directives, whatever their contents.
    const Id text = ChildLabelled(m, ChildLabelled(m, Top(m, "Section Data"), ".text"), "Raw Data");
    EXPECT_EQ(m.ChildCount(text), 0u);
}

// The Value of an absolute @feat.00 reads as its flags, of @comp.id as the compiler; a symbol of
// that name that is not absolute reads in hex, as every other symbol's Value.
TEST(StructureModelTest, FeatAndCompilerSymbolValuesAreDecoded) {
    const StructureModel m(Held(ReadFileBytes(kFixtures + "/build_facts/crafted.obj")));
    const Id symbols = Top(m, "Symbol Table");
    EXPECT_EQ(m.Value(ChildLabelled(m, ChildLabelled(m, symbols, "@feat.00"), "DWORD Value")),
              "(0x80014991) SafeSEH | 0x10 | 0x80 | /GS | /guard:cf | /guard:ehcont | 0x10000 | 0x80000000");
    EXPECT_EQ(m.Value(ChildLabelled(m, ChildLabelled(m, symbols, "@comp.id"), "DWORD Value")),
              "内部版本号 30148，产品 ID 0x104 (0x10475C4)");
    EXPECT_EQ(m.Value(ChildLabelled(m, ChildLabelled(m, symbols, "crafted_function"), "DWORD Value")), "0x0");
    const std::string built = CoffBuilder().Section(".text").Symbol("@feat.00").Bytes();  // in section 0x2D2C
    const StructureModel b(Held(built));
    EXPECT_EQ(b.Value(ChildLabelled(b, ChildLabelled(b, Top(b, "Symbol Table"), "@feat.00"), "DWORD Value")),
              "0x2B2A2928");
}

}  // namespace
