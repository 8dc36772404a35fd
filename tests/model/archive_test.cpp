// The archive reader against llvm-ar and llvm-nm on archives the build makes with each archiver
// here, and on damaged archives built byte by byte.
#include "model/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "coff_builder.h"

namespace {

using testing_coff::ReadFileBytes;

// Runs ReadArchive over two kinds of input and checks its members, symbol tables and problem list.
// Archives on disk are compared with text files beside them: archives.list names the archives, and
// each has a .members and an .armap file holding the expected names and symbol map. The other
// archives are strings joined from Header, Member, Be32 and Le, so each offset can be worked out
// by hand and a reported problem checked to the byte. Bytes hands either kind to the reader as a
// span, and SymbolsOf and ArmapOf bring both symbol maps into one shape for comparison.
const std::string kArchives = MARROWSCOPE_GENERATED_FIXTURES "/archives/";

// The span owns nothing: the string must outlive it and whatever still points into its bytes.
std::span<const unsigned char> Bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// A file that cannot be opened gives an empty list, not an error, so a caller that needs lines has
// to check for them.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The "symbol in member" lines llvm-nm --print-armap gives before the first blank line.
std::vector<std::pair<std::string, std::string>> ArmapOf(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> map;
    const std::vector<std::string> lines = Lines(path);
    // An empty or missing file, or one with another first line, counts as no map and gives an
    // empty result.
    if (lines.empty() || lines[0] != "Archive map") return map;
    for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) {
        // The last " in " is taken as the separator, so a symbol name may itself contain those
        // four characters; a member name may not.
        const std::size_t in = lines[i].rfind(" in ");
        map.emplace_back(lines[i].substr(0, in), lines[i].substr(in + 4));
    }
    return map;
}

// Linker, symbol table and longnames members are left out, because the .members lists are compared
// with ordinary members only.
bool IsOrdinary(const ArchiveMember& m) {
    return m.form == MemberNameForm::Plain || m.form == MemberNameForm::Longname || m.form == MemberNameForm::Bsd;
}

// Keeps the table's own order, so comparing the result checks order as well as content. A symbol
// without a member index shows as "?", which makes the comparison fail instead of reading an empty
// optional.
std::vector<std::pair<std::string, std::string>> SymbolsOf(const Archive& a, const LinkerMember& lm) {
    std::vector<std::pair<std::string, std::string>> map;
    for (const ArchiveSymbol& s : lm.symbols)
        map.emplace_back(std::string(s.name), s.memberIndex ? std::string(a.members[*s.memberIndex].name) : "?");
    return map;
}

TEST(ArchiveTest, EveryFixtureArchiveReadsAsLlvmReadsIt) {
    const std::vector<std::string> archives = Lines(kArchives + "archives.list");
    // Without this an unreadable list would leave the loop with nothing to do and the test would
    // pass.
    ASSERT_GE(archives.size(), 6u);
    for (const std::string& name : archives) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFileBytes(kArchives + name);
        const Archive a = ReadArchive(Bytes(bytes));
        EXPECT_EQ(a.kind, name.starts_with("thin.") ? ArchiveKind::Thin : ArchiveKind::Regular);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(a.problems.empty()) << ArchiveProblemText(a.problems.front().kind) << " at "
                                        << a.problems.front().at;

        std::vector<std::string> names;
        for (const ArchiveMember& m : a.members) {
            if (!IsOrdinary(m)) continue;
            names.emplace_back(m.name);
            // Must hold before the substr below, which would quietly shorten a range running past
            // the end.
            EXPECT_LE(m.data + m.size, bytes.size());
            EXPECT_EQ(m.external, a.kind == ArchiveKind::Thin);
            if (m.external) {
                // A thin member's Size is that of the file it names, beside the archive.
                EXPECT_EQ(m.size, 0u);
                EXPECT_EQ(m.declaredSize, std::filesystem::file_size(kArchives + std::string(m.name)));
            } else {
                EXPECT_EQ(m.size, m.declaredSize);
                // Its data is the object it was made from.
                const std::string object = ReadFileBytes(kArchives + std::string(m.name));
                // Where no bytes can be read for the object, the content check is skipped; the
                // size checks above still apply.
                if (!object.empty()) {
                    EXPECT_EQ(bytes.substr(m.data, m.size), object) << m.name;
                }
            }
            if (m.padding) {
                // The padding byte lies just after the data and is not counted in the member's
                // size.
                EXPECT_EQ(*m.padding, m.data + m.size);
                EXPECT_EQ(bytes[*m.padding], '\n');
            }
        }
        EXPECT_EQ(names, Lines(kArchives + name + ".members"));

        const auto armap = ArmapOf(kArchives + name + ".armap");
        if (name == "bsd.a") {
            EXPECT_FALSE(a.firstLinker);
            continue;
        }
        // Fatal, since the lines below dereference firstLinker.
        ASSERT_TRUE(a.firstLinker);
        EXPECT_EQ(a.members[a.firstLinker->member].form,
                  name == "sym64.a" ? MemberNameForm::SymbolTable64 : MemberNameForm::SymbolTable);
        EXPECT_EQ(a.firstLinker->count, armap.size());
        EXPECT_EQ(SymbolsOf(a, *a.firstLinker), armap);

        // The archivers of LLVM 14 write no second linker member (MSVC's is built below).
        EXPECT_FALSE(a.secondLinker);
    }
}

// ---- Damaged archives ----------------------------------------------------------------------

std::string Field(std::string text, std::size_t width) {
    // Pads with spaces on the right, but also cuts: text longer than the field loses its end.
    text.resize(width, ' ');
    return text;
}
// The widths add up to 16 + 12 + 6 + 6 + 8 + 10 + 2 = 60 bytes, which puts Size at 48 and End at
// 58. The damage cases rely on both offsets. Size is passed as text so that a case can give one
// that is blank, wrong or not a number.
std::string Header(const std::string& name, const std::string& size, const std::string& end = "`\n") {
    return Field(name, 16) + Field("0", 12) + Field("0", 6) + Field("0", 6) + Field("644", 8) + Field(size, 10) + end;
}
std::string Member(const std::string& name, const std::string& data) {
    std::string m = Header(name, std::to_string(data.size())) + data;
    // Keeps the next header on an even offset. Size was written from the data alone, so it does
    // not count this byte.
    if (data.size() % 2) m += '\n';
    return m;
}
// Most significant byte first, as the first linker member stores its numbers: 78 becomes 00 00 00
// 4E.
std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Least significant byte first, for the second linker member: Le(2, 2) is 02 00. n may be at most
// 4, as shifting a 32-bit value by 32 or more is undefined.
std::string Le(std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
}

const std::string kSig = "!<arch>\n";
constexpr std::uint64_t kFirst = 8;  // the first member header
constexpr std::uint64_t kData = kFirst + 60;
// A first linker member of one symbol, then "a.o", is 8 + 60 + 10 (the count, the offset, "f\0")
// bytes in: the member header follows at 78.
const std::string kOneSymbol = Member("/", Be32(1) + Be32(78) + std::string("f\0", 2)) + Member("a.o/", "xyz");

// problems is in the order the reader reports them, and members counts linker and longnames
// members too.
struct DamageCase {
    const char* what;
    std::string bytes;
    std::vector<ArchiveProblem> problems;
    std::size_t members;
};

TEST(ArchiveTest, DamageIsReportedWhereItLies) {
    using K = ArchiveProblemKind;
    // In "first linker names cut" the data is 4 + 8 + 2 = 14 bytes, so the names end at kData +
    // 14. Offset 78 lies inside that data (68 to 82), hence no member, and only the one symbol
    // that got a name has its offset reported. In the second linker cases the empty first table
    // takes 60 + 4 = 64 bytes, so the second one's data starts at 8 + 64 + 60 = 132; its two
    // indices sit 12 and 14 bytes in, after the member count, one offset and the symbol count.
    const DamageCase cases[] = {
        {"no damage: a member with its padding byte", kSig + kOneSymbol, {}, 2},
        {"header cut short", kSig + Header("a.o/", "0").substr(0, 30), {{K::HeaderCut, kFirst}}, 0},
        {"End not `\\n", kSig + Header("a.o/", "0", "x\n"), {{K::BadEnd, kFirst + 58}}, 0},
        {"Size not a number", kSig + Header("a.o/", "12a"), {{K::SizeNotANumber, kFirst + 48}}, 0},
        {"Size blank", kSig + Header("a.o/", ""), {{K::SizeNotANumber, kFirst + 48}}, 0},
        {"Size past the end", kSig + Header("a.o/", "99999999") + "abcd", {{K::SizePastEnd, kFirst + 48}}, 1},
        {"longname with no longnames member", kSig + Member("/0", "x"), {{K::LongnameOutOfRange, kFirst}}, 1},
        {"longname offset past the longnames member",
         kSig + Member("//", "ab/\n") + Member("/4", "x"),
         {{K::LongnameOutOfRange, kData + 4}},
         2},
        {"BSD name longer than the data", kSig + Member("#1/50", "0123456789"), {{K::BsdNameTooLong, kFirst}}, 1},
        {"first linker count past its data",
         kSig + Member("/", Be32(1000) + Be32(0)),
         {{K::SymbolCountTooLarge, kData}, {K::SymbolNamesCut, kData + 8}},
         1},
        {"first linker names cut",
         kSig + Member("/", Be32(2) + Be32(78) + Be32(78) + std::string("f\0", 2)),
         {{K::SymbolNamesCut, kData + 14}, {K::OffsetNotAMember, kData + 4}},
         1},
        {"first linker names cut after a name without its zero",
         kSig + Member("/", Be32(3) + Be32(78) + Be32(78) + Be32(78) + std::string("f\0g", 3)),
         {{K::SymbolNamesCut, kData + 19}, {K::OffsetNotAMember, kData + 4}, {K::OffsetNotAMember, kData + 8}},
         1},
        {"first linker offset at no member header",
         kSig + Member("/", Be32(1) + Be32(79) + std::string("f\0", 2)) + Member("a.o/", "xyz"),
         {{K::OffsetNotAMember, kData + 4}},
         2},
        {"second linker index 0 and past its member count",
         kSig + Member("/", Be32(0)) +
             Member("/",
                    Le(1, 4) + Le(8 + 64 + 60 + 20, 4) + Le(2, 4) + Le(0, 2) + Le(2, 2) + std::string("f\0g\0", 4)) +
             Member("a.o/", "xyz"),
         {{K::MemberIndexOutOfRange, 8 + 64 + 60 + 12}, {K::MemberIndexOutOfRange, 8 + 64 + 60 + 14}},
         3},
        {"second linker member count past its data",
         kSig + Member("/", Be32(0)) + Member("/", Le(5000, 4)),
         {{K::SymbolCountTooLarge, 8 + 64 + 60}},
         2},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Archive a = ReadArchive(Bytes(c.bytes));
        EXPECT_EQ(a.kind, ArchiveKind::Regular);
        // Fatal, because the loop below indexes both lists by the same i.
        ASSERT_EQ(a.problems.size(), c.problems.size());
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_EQ(a.problems[i].kind, c.problems[i].kind) << ArchiveProblemText(a.problems[i].kind);
            EXPECT_EQ(a.problems[i].at, c.problems[i].at);
        }
        EXPECT_EQ(a.members.size(), c.members);
        // Holds for damaged members as well: the one whose Size says 99999999 is still listed,
        // with its size kept within the file.
        for (const ArchiveMember& m : a.members) EXPECT_LE(m.data + m.size, c.bytes.size());
    }
}

// MSVC's layout: both linker members, the second mapping sorted names to members by 1-based index.
TEST(ArchiveTest, SecondLinkerMemberMapsIndicesToMembers) {
    // The length is given because the text holds zero bytes; without it the string would stop at
    // "a_sym".
    const std::string names = std::string("a_sym\0b_sym\0", 12);
    const std::uint32_t firstSize = 4 + 8 + 12, secondSize = 4 + 8 + 4 + 4 + 12;
    // The table sizes are 24 and 32, both even, so no padding shifts what follows: aAt is 8 + 60 +
    // 24 + 60 + 32 = 184 and bAt is 184 + 62 = 246. Changing a name or count above means keeping
    // these sums in step.
    const std::uint32_t aAt = 8 + 60 + firstSize + 60 + secondSize, bAt = aAt + 60 + 2;
    // The symbols cross over, a_sym lying in b.o and b_sym in a.o, so a reader that paired names
    // with members in file order would fail.
    const std::string bytes = kSig + Member("/", Be32(2) + Be32(bAt) + Be32(aAt) + names) +
                              Member("/", Le(2, 4) + Le(aAt, 4) + Le(bAt, 4) + Le(2, 4) + Le(2, 2) + Le(1, 2) + names) +
                              Member("a.o/", "xy") + Member("b.o/", "z");
    const Archive a = ReadArchive(Bytes(bytes));
    EXPECT_TRUE(a.problems.empty());
    ASSERT_TRUE(a.firstLinker && a.secondLinker);
    using Map = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(SymbolsOf(a, *a.firstLinker), (Map{{"a_sym", "b.o"}, {"b_sym", "a.o"}}));
    EXPECT_EQ(SymbolsOf(a, *a.secondLinker), (Map{{"a_sym", "b.o"}, {"b_sym", "a.o"}}));
    EXPECT_EQ(a.secondLinker->memberCount, 2u);
    EXPECT_EQ(a.secondLinker->memberOffsets, (std::vector<std::uint64_t>{aAt, bAt}));
    EXPECT_EQ(a.secondLinker->symbols[0].index, 2u);
    // The second index follows the member count (4), two offsets (8), the symbol count (4) and the
    // first index (2).
    EXPECT_EQ(a.secondLinker->symbols[1].entryAt, a.members[1].data + 4 + 8 + 4 + 2);
}

TEST(ArchiveTest, NamesOfEveryForm) {
    // "a_long_name.obj/\n" is 17 bytes, so /17 points at the second name, which ends in a zero
    // byte instead of a slash and newline.
    const std::string bytes = kSig + Member("//", std::string("a_long_name.obj/\nmsvc_long_name.obj\0", 36)) +
                              Member("/0", "1") + Member("/17", "22") + Member("short.o/", "") +
                              Member("#1/8", std::string("bsd.o\0\0\0data", 12)) + Member("bsd_short.o", "");
    const Archive a = ReadArchive(Bytes(bytes));
    EXPECT_TRUE(a.problems.empty());
    std::vector<std::string> names;
    for (const ArchiveMember& m : a.members) names.emplace_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"//", "a_long_name.obj", "msvc_long_name.obj", "short.o", "bsd.o",
                                               "bsd_short.o"}));
    const ArchiveMember& bsd = a.members[4];
    EXPECT_EQ(bytes.substr(bsd.data, bsd.size), "data");
    // The member holds 12 bytes, but the first 8 are its zero-padded name, so both sizes count
    // only the 4 that remain.
    EXPECT_EQ(bsd.declaredSize, 4u);
    // One byte of data is odd and gets a padding byte right after it; the two bytes of the next
    // member need none.
    EXPECT_EQ(a.members[1].padding, a.members[1].data + 1);
    EXPECT_FALSE(a.members[2].padding);
}

TEST(ArchiveTest, SignaturesAndNumbers) {
    EXPECT_EQ(ArchiveKindOf(Bytes("!<arch>\n")), ArchiveKind::Regular);
    EXPECT_EQ(ArchiveKindOf(Bytes("!<thin>\nrest")), ArchiveKind::Thin);
    for (const char* other : {"", "!<arch>", "!<arch>\r", "!<bigaf>\n", "MZ"}) {
        EXPECT_EQ(ArchiveKindOf(Bytes(other)), ArchiveKind::None) << other;
        // The temporary string ends with this statement, so afterwards only the emptiness of the
        // lists may be looked at.
        const Archive a = ReadArchive(Bytes(other));
        EXPECT_TRUE(a.members.empty() && a.problems.empty());
    }
    // The second argument is the base, and trailing spaces are accepted: octal 644 is 420.
    EXPECT_EQ(ArchiveNumber("644     ", 8), 0644u);
    EXPECT_EQ(ArchiveNumber("1118      "), 1118u);
    // Refused are blank fields, a leading space, a gap between digits, a sign, and a value too
    // large for 64 bits.
    for (const char* bad : {"", "   ", " 1", "1 2", "-1", "99999999999999999999999"})
        EXPECT_FALSE(ArchiveNumber(bad)) << bad;
    EXPECT_FALSE(ArchiveNumber("8", 8));
}

}  // namespace
