// The tree of an archive: every fixture archive the build makes with the archivers here, each
// member's subtree against the tree of the member opened alone, and damaged archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../model/coff_builder.h"
#include "tree/structure_matcher.h"
#include "tree/structure_model.h"
#include "tree/tree_query.h"

namespace {

using Id = platform::TreeSource::Id;
using platform::ByteRange;
using testing_coff::ReadFileBytes;

const std::string kArchives = MARROWSCOPE_GENERATED_FIXTURES "/archives/";

std::span<const unsigned char> Span(const std::string& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}
platform::SharedBytes Held(const std::string& bytes) { return platform::SharedBytes::Copy(Span(bytes)); }

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Id Top(const StructureModel& m, std::string_view label) {
    for (std::uint32_t r = 0; r < m.ChildCount(Id{}); ++r)
        if (m.RawLabel(m.Child(Id{}, r)) == label) return m.Child(Id{}, r);
    return Id{};
}

std::string Hex(std::uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

// A member header of Name and Size (the other fields blank), as an archive's bytes hold it.
std::string MemberHeader(std::string name, std::size_t size) {
    name.resize(48, ' ');
    std::string digits = std::to_string(size);
    digits.resize(10, ' ');
    return name + digits + "`\n";
}
std::string BigEndian32(std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::vector<std::string> TopLabels(const StructureModel& m) {
    std::vector<std::string> labels;
    for (std::uint32_t r = 0; r < m.ChildCount(Id{}); ++r) labels.push_back(m.Label(m.Child(Id{}, r)));
    return labels;
}

// Every node below parent in display order, checking that Parent and Row lead back.
void Walk(const StructureModel& m, Id parent, int depth, const std::function<void(Id, int)>& visit) {
    for (std::uint32_t r = 0, n = m.ChildCount(parent); r < n; ++r) {
        const Id child = m.Child(parent, r);
        ASSERT_EQ(m.Parent(child), parent) << m.Label(child);
        ASSERT_EQ(m.Row(child), r) << m.Label(child);
        visit(child, depth);
        Walk(m, child, depth + 1, visit);
    }
}

// A node as a line: what it says and where it lies (shifted by shift), and where it links.
std::string Line(const StructureModel& m, Id node, std::uint64_t shift) {
    const ByteRange r = m.Range(node);
    std::string line = m.Label(node) + "|" + m.Value(node) + "|" + std::to_string(r.first - shift) + "+" +
                       std::to_string(r.length) + "|" + std::string(m.TypeName(node));
    if (const auto n = m.RawNumber(node)) line += "|" + std::to_string(*n);
    if (const Id link = m.LinkTarget(node))
        line += "|-> " + m.Label(link) + "@" + std::to_string(m.Range(link).first - shift);
    return line;
}

void Lines(const StructureModel& m, Id parent, std::uint32_t from, std::uint32_t count, std::uint64_t shift,
           std::vector<std::string>& out) {
    for (std::uint32_t r = from; r < from + count; ++r) {
        const Id node = m.Child(parent, r);
        out.push_back(Line(m, node, shift));
        Lines(m, node, 0, m.ChildCount(node), shift, out);
    }
}

// Parent and Row agree with Child everywhere, every byte lies in a node, and NodeAt finds the
// deepest of them (the summary points at the members' bytes but holds none of its own).
void ExpectCoveredByteForByte(const StructureModel& m, std::size_t size) {
    std::vector<int> deepest(size, -1);
    const Id aside = Top(m, "Members Summary");
    Walk(m, Id{}, 0, [&](Id id, int depth) {
        Id top = id;
        while (m.Parent(top) != Id{}) top = m.Parent(top);
        if (top == aside) return;
        const ByteRange r = m.Range(id);
        for (std::uint64_t b = r.first; b < std::min<std::uint64_t>(r.End(), size); ++b)
            deepest[b] = std::max(deepest[b], depth);
    });
    for (std::uint32_t b = 0; b < size; ++b) {
        ASSERT_GE(deepest[b], 0) << "byte " << b;
        const Id at = m.NodeAt(b);
        const ByteRange r = m.Range(at);
        ASSERT_TRUE(b >= r.first && b < r.End()) << "byte " << b << ": " << m.Label(at);
        int depth = -1;
        for (Id p = at; p != Id{}; p = m.Parent(p)) ++depth;
        ASSERT_EQ(depth, deepest[b]) << "byte " << b << ": " << m.Label(at);
    }
}

// What a command prints on its standard output.
std::string Output(const std::string& command) {
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    for (char buf[512]; std::fgets(buf, sizeof buf, p);) out += buf;
    ::pclose(p);
    return out;
}

// Each archive: Parent and Row agree with Child everywhere; every byte lies in a node and NodeAt
// finds the deepest; the members are llvm-ar's, in its order; each object member's nodes below
// its header are those of the member opened alone, offsets shifted by where its data starts;
// each linker member's entry links to the member llvm-nm names.
TEST(ArchiveTreeTest, EveryFixtureArchiveAndEachMemberAsItReadsAlone) {
    const std::vector<std::string> archives = Lines(kArchives + "archives.list");
    ASSERT_GE(archives.size(), 9u);
    std::size_t compared = 0;
    for (const std::string& name : archives) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFileBytes(kArchives + name);
        const StructureModel m(Held(bytes));
        ASSERT_TRUE(m.IsArchive());
        ExpectCoveredByteForByte(m, bytes.size());
        EXPECT_EQ(m.ProblemCount(), 0u);
        EXPECT_TRUE(m.UnclaimedRanges().empty());

        const std::vector<std::string> tops = TopLabels(m);
        EXPECT_EQ(tops.front(), "Archive Signature");
        EXPECT_EQ(tops.back(), "Members Summary");
        EXPECT_EQ(std::count(tops.begin(), tops.end(), "Members"), 1);
        EXPECT_EQ(std::count(tops.begin(), tops.end(), "First Linker Member"), name == "bsd.a" ? 0 : 1);

        const Id members = Top(m, "Members");
        std::vector<std::string> names;
        for (std::uint32_t r = 0; r < m.ChildCount(members); ++r) names.push_back(m.Label(m.Child(members, r)));
        EXPECT_EQ(names, Lines(kArchives + name + ".members"));

        const Archive& a = *m.ArchiveParts();
        for (std::uint32_t r = 0; r < m.ChildCount(members); ++r) {
            const Id member = m.Child(members, r);
            const std::uint32_t index = *m.MemberOf(member);
            const ArchiveMember& am = a.members[index];
            EXPECT_EQ(m.MemberNode(index), member);
            EXPECT_EQ(m.Label(m.Child(member, 0)), "Member Header");
            if (am.external) {
                EXPECT_EQ(m.Label(m.Child(member, 1)), "Member File");
                continue;
            }
            const std::string data = bytes.substr(am.data, am.size);
            const StructureModel alone(Held(data));
            std::vector<std::string> inArchive, byItself;
            if (data == "not an object\n") {
                EXPECT_EQ(m.Label(m.Child(member, 1)), "Member Data");
                continue;
            }
            const std::uint32_t tops = alone.ChildCount(Id{});
            ASSERT_EQ(m.ChildCount(member), 1 + tops + (am.padding ? 1 : 0)) << am.name;
            Lines(m, member, 1, tops, am.data, inArchive);
            Lines(alone, Id{}, 0, tops, 0, byItself);
            EXPECT_EQ(inArchive, byItself) << am.name;
            ++compared;
            // The caret's node inside the member is the one the member alone gives.
            for (std::uint32_t b = 0; b < data.size(); b += 7)
                ASSERT_EQ(Line(m, m.NodeAt(static_cast<std::uint32_t>(am.data + b)), am.data),
                          Line(alone, alone.NodeAt(b), 0));
        }

        // Each symbol of the map links to the member llvm-nm says defines it.
        const Id first = Top(m, "First Linker Member");
        if (!first) continue;
        std::vector<std::string> armap, linked;
        for (const std::string& line : Lines(kArchives + name + ".armap")) {
            if (line.empty()) break;
            if (line != "Archive map") armap.push_back(line);
        }
        for (std::uint32_t r = 0; r < m.ChildCount(first); ++r) {
            const Id table = m.Child(first, r);
            if (m.Label(table) != "Offsets") continue;
            for (std::uint32_t e = 0; e < m.ChildCount(table); ++e) {
                const Id entry = m.Child(table, e);
                linked.push_back(m.Label(entry) + " in " + m.Label(m.LinkTarget(entry)));
            }
        }
        EXPECT_EQ(linked, armap);
    }
    EXPECT_GE(compared, 25u);
}

// The members that disagree are named, with the bytes concerned, and the mismatch is the one
// lld-link reports linking the whole library; the libraries the tools made otherwise agree.
TEST(ArchiveTreeTest, MembersThatDisagreeAreNamedAsTheLinkerNamesThem) {
    const std::map<std::string, std::vector<std::string>> expected = {
        {"mismatch.lib",
         {"成员没有 /guard:cf，而其他成员有|runtime_mt.obj (runtime_guard.obj 有)",
          "成员没有 /guard:cf，而其他成员有|runtime_md.obj (runtime_guard.obj 有)",
          "/FAILIFMISMATCH 不一致 (LNK2038)|'RuntimeLibrary'：runtime_guard.obj 为 MT_StaticRelease，runtime_md.obj 为 "
          "MD_DynamicRelease"}},
        {"machines.a", {"成员的机器与第一个成员不同|sample_arm64.obj 为 ARM64，sample.obj 为 AMD64"}},
        {"twice.a", {"成员名重复|第 2 个与第 1 个成员"}},
    };
    for (const std::string& name : Lines(kArchives + "archives.list")) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFileBytes(kArchives + name);
        const StructureModel m(Held(bytes));
        const Id summary = Top(m, "Members Summary");
        ASSERT_NE(summary, Id{});
        const Id disagreements = m.Child(summary, 0);
        ASSERT_EQ(m.Label(disagreements), "Disagreements");
        std::vector<std::string> found;
        for (std::uint32_t r = 0; r < m.ChildCount(disagreements); ++r) {
            const Id d = m.Child(disagreements, r);
            EXPECT_EQ(m.TypeName(d), "problem");
            found.push_back(m.Label(d) + "|" + m.Value(d));
            // Each links to its member, and its bytes lie in that member.
            const ByteRange member = m.Range(m.LinkTarget(d)), at = m.Range(d);
            EXPECT_TRUE(at.first >= member.first && at.End() <= member.End()) << found.back();
        }
        const auto it = expected.find(name);
        EXPECT_EQ(found, it == expected.end() ? std::vector<std::string>{} : it->second);
        // A row per member, linking to it.
        EXPECT_EQ(m.ChildCount(summary), 1 + m.ChildCount(Top(m, "Members")));
    }
    // The directive at fault is the one lld-link names last, its value the one it gives.
    const StructureModel m(Held(ReadFileBytes(kArchives + "mismatch.lib")));
    const Id mismatch = m.Child(m.Child(Top(m, "Members Summary"), 0), 2);
    const ByteRange at = m.Range(mismatch);
    EXPECT_EQ(ReadFileBytes(kArchives + "mismatch.lib").substr(at.first, at.length),
              "/FAILIFMISMATCH:\"RuntimeLibrary=MD_DynamicRelease\"");
#ifdef MARROWSCOPE_LLD_LINK
    const std::string command = std::string(MARROWSCOPE_LLD_LINK) +
                                " /dll /noentry /nodefaultlib /out:/dev/null /wholearchive:" + kArchives +
                                "mismatch.lib 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    for (char buf[512]; std::fgets(buf, sizeof buf, p);) out += buf;
    ::pclose(p);
    // ">>> mismatch.lib(runtime_guard.obj) has value MT_StaticRelease", twice.
    std::string said = "'RuntimeLibrary'：";
    for (std::size_t a = out.find("lib("), k = 0; a != std::string::npos && k < 2; a = out.find("lib(", a + 1), ++k) {
        const std::size_t close = out.find(')', a), value = out.find("has value ", a) + 10;
        said += (k ? "，" : "") + out.substr(a + 4, close - a - 4) + " 为 " +
                out.substr(value, out.find('\n', value) - value);
    }
    EXPECT_NE(out.find("mismatch detected for 'RuntimeLibrary'"), std::string::npos) << out;
    EXPECT_EQ(m.Value(mismatch), said);
#else
    GTEST_SKIP() << "lld-link not found: the mismatch was checked against the expected text only";
#endif
}

// Each member llvm-readobj --file-headers reads, in its order: its name and machine (an import
// member's kind), as the member's tree in the archive gives them.
TEST(ArchiveTreeTest, MembersAndTheirMachinesAsLlvmReadobjReadsThem) {
    for (const std::string& name : Lines(kArchives + "archives.list")) {
        if (name.starts_with("thin.")) continue;  // the members' trees are the files'
        SCOPED_TRACE(name);
        std::vector<std::string> readobj, ours;
        std::string member;
        std::istringstream out(
            Output("cd " + kArchives + " && " MARROWSCOPE_LLVM_READOBJ " --file-headers " + name + " 2>/dev/null"));
        for (std::string line; std::getline(out, line);) {
            if (line.starts_with("File: ")) {
                member = line.substr(6);
                if (const std::size_t open = member.find('('); open != std::string::npos)
                    member = member.substr(open + 1, member.size() - open - 2);
            } else if (line == "Format: COFF-import-file") {
                readobj.push_back(member + " import");
            } else if (const std::size_t hex = line.find("Machine: IMAGE_FILE_MACHINE_"); hex != std::string::npos) {
                readobj.push_back(member + " " +
                                  std::to_string(std::stoul(line.substr(line.rfind("(0x") + 1), nullptr, 16)));
            }
        }
        const StructureModel m(Held(ReadFileBytes(kArchives + name)));
        const Id members = Top(m, "Members");
        for (std::uint32_t r = 0; r < m.ChildCount(members); ++r) {
            const Id node = m.Child(members, r);
            if (m.ChildCount(node) < 2 || m.Label(m.Child(node, 1)) == "Member Data") continue;
            const Id header = m.Child(node, 1);
            if (m.Label(header) == "Import Header") {
                ours.push_back(m.Label(node) + " import");
                continue;
            }
            for (std::uint32_t f = 0; f < m.ChildCount(header); ++f)
                if (m.Label(m.Child(header, f)) == "WORD Machine")
                    ours.push_back(m.Label(node) + " " + std::to_string(*m.RawNumber(m.Child(header, f))));
        }
        EXPECT_FALSE(readobj.empty());
        EXPECT_EQ(ours, readobj);
    }
}

// MSVC's library layout, as lib.exe writes it: the first linker member, the second (a member
// count and offsets, a symbol count, 1-based indices, the names in order), the longnames member.
TEST(ArchiveTreeTest, TheSecondLinkerMemberAsLibExeWritesIt) {
    const std::string object = ReadFileBytes(kArchives + "tiny.obj");
    const auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string names = std::string("add\0", 4) + std::string("two\0", 4);
    const std::string longnames = std::string("a_member_with_a_long_name.obj\0", 30);
    // The members' offsets, known once the linker members' sizes are.
    const std::size_t firstSize = 4 + 2 * 4 + names.size(), secondSize = 4 + 2 * 4 + 4 + 2 * 2 + names.size();
    const auto even = [](std::size_t n) { return n + n % 2; };
    const std::size_t firstAt = 8, secondAt = firstAt + 60 + even(firstSize), longAt = secondAt + 60 + even(secondSize);
    const std::size_t aAt = longAt + 60 + even(longnames.size()), bAt = aAt + 60 + even(object.size());
    std::string bytes = "!<arch>\n";
    bytes += MemberHeader("/", firstSize) + BigEndian32(2) + BigEndian32(static_cast<std::uint32_t>(aAt)) +
             BigEndian32(static_cast<std::uint32_t>(bAt)) + names;
    if (bytes.size() % 2) bytes += '\n';
    bytes += MemberHeader("/", secondSize) + le32(2) + le32(static_cast<std::uint32_t>(aAt)) +
             le32(static_cast<std::uint32_t>(bAt)) + le32(2) + std::string("\1\0\2\0", 4) + names;
    if (bytes.size() % 2) bytes += '\n';
    bytes += MemberHeader("//", longnames.size()) + longnames;
    if (bytes.size() % 2) bytes += '\n';
    ASSERT_EQ(bytes.size(), aAt);
    bytes += MemberHeader("/0", object.size()) + object;
    if (bytes.size() % 2) bytes += '\n';
    ASSERT_EQ(bytes.size(), bAt);
    bytes += MemberHeader("tiny.obj/", object.size()) + object;

    const StructureModel m(Held(bytes));
    EXPECT_EQ(TopLabels(m),
              (std::vector<std::string>{"Archive Signature", "First Linker Member", "Second Linker Member",
                                        "Longnames Member", "Members", "Members Summary"}));
    ExpectCoveredByteForByte(m, bytes.size());
    EXPECT_EQ(m.ProblemCount(), 0u);
    const Id second = Top(m, "Second Linker Member");
    std::vector<std::string> parts;
    std::vector<std::string> lines;
    for (std::uint32_t r = 0; r < m.ChildCount(second); ++r) parts.push_back(m.Label(m.Child(second, r)));
    EXPECT_EQ(parts, (std::vector<std::string>{"Member Header", "Number of Members", "Offsets", "Number of Symbols",
                                               "Indices", "String Table"}));
    Lines(m, second, 1, m.ChildCount(second) - 1, 0, lines);
    const std::string a = std::to_string(aAt + 60 + 0), b = std::to_string(bAt);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Number of Members|2|" + std::to_string(secondAt + 60) + "+4|data",
                         "Offsets|2 项|" + std::to_string(secondAt + 64) + "+8|table",
                         "a_member_with_a_long_name.obj|" + Hex(aAt) + "|" + std::to_string(secondAt + 64) +
                             "+4|data|-> a_member_with_a_long_name.obj@" + std::to_string(aAt),
                         "tiny.obj|" + Hex(bAt) + "|" + std::to_string(secondAt + 68) + "+4|data|-> tiny.obj@" + b,
                         "Number of Symbols|2|" + std::to_string(secondAt + 72) + "+4|data",
                         "Indices|2 项|" + std::to_string(secondAt + 76) + "+4|table",
                         "add|1 (a_member_with_a_long_name.obj)|" + std::to_string(secondAt + 76) +
                             "+2|data|-> a_member_with_a_long_name.obj@" + std::to_string(aAt),
                         "two|2 (tiny.obj)|" + std::to_string(secondAt + 78) + "+2|data|-> tiny.obj@" + b,
                         "String Table|2 项|" + std::to_string(secondAt + 80) + "+8|table",
                         "add|a_member_with_a_long_name.obj|" + std::to_string(secondAt + 80) +
                             "+4|data|-> a_member_with_a_long_name.obj@" + std::to_string(aAt),
                         "two|tiny.obj|" + std::to_string(secondAt + 84) + "+4|data|-> tiny.obj@" + b,
                     }));
    (void)a;
}

// More members than the model keeps open at once: ids taken before a member's model went out
// of use still name the same nodes once it is made again.
TEST(ArchiveTreeTest, MemberTreesAreMadeAgainWithTheSameIds) {
    const std::string object = ReadFileBytes(kArchives + "tiny.obj");
    ASSERT_FALSE(object.empty());
    std::string bytes = "!<arch>\n";
    for (int i = 0; i < 300; ++i) {
        std::string header = std::to_string(i) + ".obj/";
        header.resize(48, ' ');
        std::string size = std::to_string(object.size());
        size.resize(10, ' ');
        bytes += header + size + "`\n" + object;
        if (bytes.size() % 2) bytes += '\n';
    }
    const StructureModel m(Held(bytes));
    const Id members = Top(m, "Members");
    ASSERT_EQ(m.ChildCount(members), 300u);
    std::vector<std::pair<Id, std::string>> seen;
    for (std::uint32_t r = 0; r < 300; ++r) {
        const Id member = m.Child(members, r);
        const Id symbols = m.Child(member, 3);  // the header, COFF Header, Section Table, Symbol Table
        const Id symbol = m.Child(symbols, 1);
        seen.emplace_back(symbol, Line(m, symbol, 0));
    }
    for (const auto& [id, line] : seen) EXPECT_EQ(Line(m, id, 0), line);
    EXPECT_NE(seen[0].first, seen[299].first);
    EXPECT_EQ(m.Label(m.Parent(m.Parent(seen[0].first))), "0.obj");

    // The filter looks ahead over the members on several threads, and keeps what the texts keep.
    const auto shared = std::make_shared<const StructureModel>(Held(bytes));
    for (const char* text : {"299.obj", "add", "IMAGE_SCN_CNT_CODE", "nowhere"}) {
        SCOPED_TRACE(text);
        const FilteredSource fast(shared, MakeStructureMatcher(*shared, text)), texts(shared, text);
        EXPECT_EQ(fast.MatchCount(), texts.MatchCount());
        EXPECT_EQ(fast.Parents(), texts.Parents());
    }
}

// A library of thousands of members with its symbol map: the filter looks ahead over the members,
// the map's entries and the summary's rows on several threads, and keeps what the texts keep.
TEST(ArchiveTreeTest, TheFilterOverAManyMemberLibraryKeepsWhatTheTextsKeep) {
    const std::string object = ReadFileBytes(kArchives + "tiny.obj");
    ASSERT_EQ(object.size() % 2, 0u);
    constexpr std::uint32_t kMembers = 2100;
    // Every member defines "add": the map names it once for each.
    const std::size_t mapSize = 4 + 8 * std::size_t{kMembers};
    const std::size_t first = 8 + 60 + mapSize;
    std::string bytes = "!<arch>\n" + MemberHeader("/", mapSize) + BigEndian32(kMembers);
    for (std::uint32_t i = 0; i < kMembers; ++i)
        bytes += BigEndian32(static_cast<std::uint32_t>(first + i * (60 + object.size())));
    for (std::uint32_t i = 0; i < kMembers; ++i) bytes += std::string("add\0", 4);
    for (std::uint32_t i = 0; i < kMembers; ++i)
        bytes += MemberHeader(std::to_string(i) + ".obj/", object.size()) + object;
    const auto m = std::make_shared<const StructureModel>(Held(bytes));
    ASSERT_EQ(m->ChildCount(Top(*m, "Members")), kMembers);
    EXPECT_EQ(m->ChildCount(m->Child(Top(*m, "Members Summary"), 0)), 0u);  // the map and the members agree
    for (const char* text : {"2099.obj", "add", "0x", "nowhere"}) {
        SCOPED_TRACE(text);
        const FilteredSource fast(m, MakeStructureMatcher(*m, text)), texts(m, text);
        EXPECT_EQ(fast.MatchCount(), texts.MatchCount());
        EXPECT_EQ(fast.Truncated(), texts.Truncated());
        EXPECT_EQ(fast.Parents(), texts.Parents());
    }
}

// A damaged archive says what is wrong where, keeps the members before the fault and shows
// the rest as unclaimed bytes.
TEST(ArchiveTreeTest, DamagedArchivesSayWhatIsWrong) {
    const auto header = [](std::string name, std::string size, std::string end = "`\n") {
        name.resize(48, ' ');
        size.resize(10, ' ');
        return name + size + end;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* problem;
        std::uint32_t at, length;
        std::size_t members;
    } cases[] = {
        {"header cut short", "!<arch>\n" + header("a/", "2") + "ab" + header("b/", "2").substr(0, 30),
         "成员头超出文件末尾", 70, 30, 1},
        {"size not a number", "!<arch>\n" + header("a/", "2") + "ab" + header("b/", "x") + "cd",
         "成员头的 Size 不是十进制数", 118, 10, 1},
        {"size past the end", "!<arch>\n" + header("a/", "200") + "ab", "成员的 Size 超出文件末尾", 56, 10, 1},
        {"bad end", "!<arch>\n" + header("a/", "2", "xx") + "ab", "成员头的 End 不是 \"`\\n\"", 66, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StructureModel m(Held(c.bytes));
        const Id problems = Top(m, "Problems");
        ASSERT_NE(problems, Id{});
        const Id problem = m.Child(problems, 0);
        EXPECT_EQ(m.Label(problem), c.problem);
        EXPECT_EQ(m.Range(problem), (ByteRange{c.at, c.length}));
        const Id members = Top(m, "Members");
        EXPECT_EQ(members ? m.ChildCount(members) : 0u, c.members);
        // Every node lies inside the file, and every byte has one.
        Walk(m, Id{}, 0, [&](Id id, int) { EXPECT_LE(m.Range(id).End(), c.bytes.size()) << m.Label(id); });
        for (std::uint32_t b = 0; b < c.bytes.size(); ++b) EXPECT_NE(m.NodeAt(b), Id{}) << b;
    }
    // A Size the file cannot hold says so, a BSD name's bytes or not.
    for (const std::string& bytes :
         {"!<arch>\n" + header("a/", "200") + "ab", "!<arch>\n" + header("#1/4", "200") + "abcdxy"}) {
        const StructureModel m(Held(bytes));
        const Id fields = m.Child(m.Child(Top(m, "Members"), 0), 0);
        EXPECT_EQ(m.Value(m.Child(fields, ArchiveMemberHeader::Size)), "200 (超出文件末尾)") << bytes;
    }
}

// A member whose ids count past what its records would suggest (a .drectve of many directives in
// an object without symbols) still reads as it does alone: each id comes back whole.
TEST(ArchiveTreeTest, EveryNodeOfAMemberComesBackWhole) {
    std::string object(60, '\0');
    const auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) object[at + i] = static_cast<char>(v >> (8 * i));
    };
    std::string directives;
    for (int i = 0; i < 40; ++i) directives += " /INCLUDE:symbol_" + std::to_string(i);
    put(0, 0x8664, 2);
    put(2, 1, 2);
    object.replace(20, 8, ".drectve");
    put(20 + 16, static_cast<std::uint32_t>(directives.size()), 4);
    put(20 + 20, 60, 4);
    put(20 + 36, 0x00100A00, 4);
    object += directives;
    std::string header = "directives.obj/";
    header.resize(48, ' ');
    std::string size = std::to_string(object.size());
    size.resize(10, ' ');
    const std::string bytes = "!<arch>\n" + header + size + "`\n" + object;
    const StructureModel m(Held(bytes)), alone(Held(object));
    const Id member = m.Child(Top(m, "Members"), 0);
    std::vector<std::string> inArchive, byItself;
    Lines(m, member, 1, alone.ChildCount(Id{}), 68, inArchive);
    Lines(alone, Id{}, 0, alone.ChildCount(Id{}), 0, byItself);
    EXPECT_EQ(inArchive, byItself);
    EXPECT_GE(inArchive.size(), 40u);
    ExpectCoveredByteForByte(m, bytes.size());
}

// A closed library's bytes are let go: no member model the threads asked for keeps them.
TEST(ArchiveTreeTest, ALibraryLetsGoOfItsBytesWhenClosed) {
    const std::string bytes = ReadFileBytes(kArchives + "msvc.lib");
    auto owner = std::make_shared<std::string>(bytes);
    const std::weak_ptr<std::string> watch = owner;
    {
        const platform::SharedBytes held(owner, Span(*owner));
        owner.reset();
        auto m = std::make_shared<const StructureModel>(held);
        const Id members = Top(*m, "Members");
        // This thread asks about a member's tree, and so does the filter's look ahead.
        EXPECT_NE(m->Label(m->Child(m->Child(members, 0), 1)), "");
        FilteredSource filtered(m, MakeStructureMatcher(*m, "add"));
        EXPECT_GT(filtered.MatchCount(), 0u);
    }
    EXPECT_TRUE(watch.expired());
}

TEST(ArchiveTreeTest, MemberIdsPackEveryWidth) {
    using member_id::Widths;
    for (const Widths w : {Widths{1, 0, 1}, Widths{17, 11, 20}, Widths{20, 12, 16}, Widths{2, 22, 24}}) {
        ASSERT_TRUE(member_id::Fits(w));
        const std::uint64_t member = (std::uint64_t{1} << w.member) - 2;
        const Id inner =
            node_id::Make(NodeKind::Relocation, (std::uint64_t{1} << w.a) - 1, (std::uint64_t{1} << w.b) - 1, 15);
        const Id packed = member_id::Pack(w, member, inner);
        EXPECT_EQ(node_id::KindOf(packed), NodeKind::InMember);
        EXPECT_EQ(member_id::MemberOf(w.member, packed), member);
        EXPECT_EQ(member_id::Unpack(w, packed), inner);
    }
    EXPECT_FALSE(member_id::Fits(Widths{20, 16, 13}));
}

}  // namespace
