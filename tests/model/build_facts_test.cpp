// What each object was built with, against the compilers' objects, llvm-nm's symbol maps of the
// fixture archives and lld-link's /FAILIFMISMATCH report.
#include "model/build_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "coff_builder.h"
#include "model/archive.h"

namespace {

using namespace std::string_literals;
using testing_coff::ReadFileBytes;

const std::string kFixtures = MARROWSCOPE_FIXTURES;
const std::string kFacts = MARROWSCOPE_FIXTURES "/build_facts/";
const std::string kArchives = MARROWSCOPE_GENERATED_FIXTURES "/archives/";

std::span<const unsigned char> Bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::vector<std::string> Texts(const std::vector<LibraryFact>& libs) {
    std::vector<std::string> out;
    for (const LibraryFact& l : libs) out.emplace_back(l.name.View());
    return out;
}
std::vector<std::string> Pairs(const std::vector<MismatchFact>& pairs) {
    std::vector<std::string> out;
    for (const MismatchFact& p : pairs) out.push_back(std::string(p.key.View()) + "=" + std::string(p.value.View()));
    return out;
}
std::vector<std::string> Externals(const BuildFacts& f) {
    std::vector<std::string> out;
    for (const ExternalName& e : f.externals) out.push_back((e.prefixed ? "__imp_" : "") + std::string(e.name));
    return out;
}

// clang's objects: the libraries and pairs of MSVC's headers, each where its directive lies;
// @feat.00 with /guard:cf where it was asked for; the exported names.
TEST(BuildFacts, ReadsWhatTheCompilerWrote) {
    const std::string mt = ReadFileBytes(kFacts + "runtime_mt.obj");
    const BuildFacts f = ReadBuildFacts(Bytes(mt));
    EXPECT_EQ(f.kind, BuildKind::Object);
    EXPECT_EQ(f.machine, 0x8664);
    EXPECT_EQ(f.size, mt.size());
    EXPECT_EQ(Texts(f.defaultLibs), (std::vector<std::string>{"LIBCMT.lib", "OLDNAMES.lib"}));
    EXPECT_EQ(Pairs(f.mismatchPairs), (std::vector<std::string>{"RuntimeLibrary=MT_StaticRelease", "_MSC_VER=1900"}));
    for (const MismatchFact& p : f.mismatchPairs) {
        EXPECT_TRUE(p.valid);
        EXPECT_EQ(mt.substr(p.at.first, 17), "/FAILIFMISMATCH:\"");
        EXPECT_EQ(mt[p.at.End() - 1], '"');
        // The quotes round the whole argument leave its parts whole: views into the object.
        EXPECT_FALSE(p.key.Copied());
        EXPECT_FALSE(p.value.Copied());
    }
    EXPECT_EQ(mt.substr(f.defaultLibs[0].at.first, f.defaultLibs[0].at.length), "/DEFAULTLIB:LIBCMT.lib");
    ASSERT_TRUE(f.feat00.has_value());
    EXPECT_EQ(*f.feat00, 0u);
    EXPECT_FALSE(f.GuardCf());
    EXPECT_FALSE(f.compId.has_value());
    EXPECT_EQ(Externals(f), (std::vector<std::string>{"exported_function_mt", "exported_counter_mt"}));

    const std::string guard = ReadFileBytes(kFacts + "runtime_guard.obj");
    const BuildFacts g = ReadBuildFacts(Bytes(guard));
    EXPECT_TRUE(g.GuardCf());
    EXPECT_EQ(guard.substr(g.feat00At.first - 8, 8), "@feat.00");  // the Value field after the name

    // GCC's -export: directives are no libraries or pairs; its objects have no @feat.00.
    const std::string gnuBytes = ReadFileBytes(kFacts + "gnu_export.obj");  // the facts' names are views into it
    const BuildFacts gnu = ReadBuildFacts(Bytes(gnuBytes));
    EXPECT_TRUE(gnu.defaultLibs.empty());
    EXPECT_FALSE(gnu.feat00.has_value());
    EXPECT_EQ(Externals(gnu), (std::vector<std::string>{"gnu_function", "gnu_data"}));
}

// The assembled object: quoted and escaped directives, an invalid pair, @feat.00 with the bits
// nobody names, @comp.id, a common symbol.
TEST(BuildFacts, ReadsOddDirectivesAndTheSpecialSymbols) {
    const std::string bytes = ReadFileBytes(kFacts + "crafted.obj");
    const BuildFacts f = ReadBuildFacts(Bytes(bytes));
    EXPECT_EQ(Texts(f.defaultLibs), (std::vector<std::string>{"with space.lib", "plain"}));
    EXPECT_EQ(Pairs(f.mismatchPairs), (std::vector<std::string>{"key=va\"lue", "novalue="}));
    EXPECT_TRUE(f.mismatchPairs[0].valid);
    EXPECT_TRUE(f.mismatchPairs[0].value.Copied());  // va""lue has no view
    EXPECT_FALSE(f.mismatchPairs[1].valid);
    EXPECT_EQ(f.feat00, 0x80014991u);
    EXPECT_EQ(f.compId, 0x010475C4u);
    EXPECT_EQ(bytes.substr(f.compIdAt.first - 8, 8), "@comp.id");
    EXPECT_EQ(Externals(f), (std::vector<std::string>{"crafted_function", "common_block"}));
}

TEST(BuildFacts, KindsOfObjectAndWhatIsNone) {
    const struct {
        std::string bytes;
        BuildKind kind;
        std::uint16_t machine;
        std::vector<std::string> externals;
    } cases[] = {
        {ReadFileBytes(kFixtures + "/bigobj.obj"), BuildKind::BigObj, 0x8664, {"bump_counter", "bigobj_label"}},
        {ReadFileBytes(kFixtures + "/import_short.obj"),
         BuildKind::ShortImport,
         0x8664,
         {"__imp_marrow_read_block", "marrow_read_block"}},
        {ReadFileBytes(kFixtures + "/sample_i686.obj"), BuildKind::Object, 0x14C, {}},
        // A /GL object's header: its class id, then the compiler's data.
        {"\0\0\xFF\xFF\1\0\x64\x86\0\0\0\0\x38\xFE\xB3\x0C\xA5\xD9\xAB\x4D\xAC\x9B\xD6\xB6\x22\x26\x53\xC2"s +
             std::string(40, '\0'),
         BuildKind::LinkTimeCode,
         0x8664,
         {}},
        {"", BuildKind::NotObject, 0, {}},
        {"\x64\x86\1\0", BuildKind::NotObject, 0, {}},  // a header cut short
        {"!<arch>\n" + std::string(60, ' '), BuildKind::NotObject, 0, {}},
        {"\x7F"
         "ELF\2\1\1\0" +
             std::string(60, '\0'),
         BuildKind::NotObject,
         0,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const BuildFacts f = ReadBuildFacts(Bytes(c.bytes));
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.machine, c.machine);
        if (!c.externals.empty()) {
            EXPECT_EQ(Externals(f), c.externals);
        }
    }
    // A DATA import defines no thunk: only __imp_.
    std::string data = ReadFileBytes(kFixtures + "/import_short.obj");
    data[18] = static_cast<char>((data[18] & ~3) | 1);
    EXPECT_EQ(Externals(ReadBuildFacts(Bytes(data))), (std::vector<std::string>{"__imp_marrow_read_block"}));
}

// Cut anywhere, an object's facts are read as far as it goes, and nothing outside it.
TEST(BuildFacts, CutObjectsReadAsFarAsTheyGo) {
    for (const std::string& name : {"runtime_mt.obj"s, "crafted.obj"s}) {
        const std::string whole = ReadFileBytes(kFacts + name);
        for (std::size_t n = 0; n < whole.size(); ++n) {
            const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
            const BuildFacts f = ReadBuildFacts(cut);
            for (const LibraryFact& l : f.defaultLibs) ASSERT_LE(l.at.End(), n);
            for (const MismatchFact& p : f.mismatchPairs) ASSERT_LE(p.at.End(), n);
            if (f.feat00) {
                ASSERT_LE(f.feat00At.End(), n);
            }
        }
    }
}

// Each member's external names are the names the archive's symbol map gives it (llvm-nm
// --print-armap), on every fixture archive that holds its members.
TEST(BuildFacts, ExternalsAreTheSymbolMapsNames) {
    std::ifstream list(kArchives + "archives.list");
    int checked = 0;
    for (std::string name; std::getline(list, name);) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFileBytes(kArchives + name);
        const Archive archive = ReadArchive(Bytes(bytes));
        if (archive.kind != ArchiveKind::Regular) continue;
        std::map<std::string, std::multiset<std::string>> armap;
        std::ifstream in(kArchives + name + ".armap");
        std::string line;
        if (!std::getline(in, line) || line != "Archive map") continue;  // llvm-nm reads no BSD map
        while (std::getline(in, line) && !line.empty()) {
            const std::size_t at = line.rfind(" in ");
            armap[line.substr(at + 4)].insert(line.substr(0, at));
        }
        std::map<std::string, std::multiset<std::string>> ours;
        for (const ArchiveMember& m : archive.members) {
            if (m.form != MemberNameForm::Plain && m.form != MemberNameForm::Longname && m.form != MemberNameForm::Bsd)
                continue;
            const BuildFacts f = ReadBuildFacts(Bytes(bytes).subspan(m.data, m.size));
            for (const std::string& e : Externals(f)) ours[std::string(m.name)].insert(e);
        }
        EXPECT_EQ(ours, armap);
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

struct Member {
    std::string name, bytes;
    BuildFacts facts;
};
std::vector<Disagreement> Compare(std::vector<Member>& members) {
    std::vector<MemberFacts> list;
    for (Member& m : members) {
        m.facts = ReadBuildFacts(Bytes(m.bytes));
        list.push_back({m.name, &m.facts});
    }
    return CompareMembers(list);
}
Member Fixture(const std::string& path, std::string name = {}) {
    const std::string bytes = ReadFileBytes(path);
    return {name.empty() ? path.substr(path.rfind('/') + 1) : name, bytes, {}};
}

// The pair lld-link names for a /FAILIFMISMATCH key: the last member that gave the key its
// value, and the first that gives another.
std::pair<std::string, std::string> LldMismatch(const std::vector<std::string>& objects) {
#ifdef MARROWSCOPE_LLD_LINK
    std::string command = MARROWSCOPE_LLD_LINK " /dll /noentry /nodefaultlib /out:/dev/null";
    for (const std::string& o : objects) command += " " + o;
    command += " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    for (std::array<char, 512> buf; std::fgets(buf.data(), buf.size(), p);) out += buf.data();
    ::pclose(p);
    std::vector<std::string> files;
    for (std::size_t at = 0; (at = out.find(">>> ", at)) != std::string::npos; at += 4)
        files.push_back(out.substr(at + 4, out.find(" has value", at) - at - 4));
    if (files.size() == 2) return {files[0].substr(files[0].rfind('/') + 1), files[1].substr(files[1].rfind('/') + 1)};
#else
    (void)objects;
#endif
    return {};
}

TEST(BuildFacts, MembersThatDisagreeAreNamedAsLldLinkNamesThem) {
    // The members in link order, and the pair named: the last member with the first value,
    // and the first with another.
    const struct {
        std::vector<std::string> order;
        std::pair<std::string, std::string> expected;
    } cases[] = {
        {{"runtime_mt.obj", "runtime_md.obj"}, {"runtime_mt.obj", "runtime_md.obj"}},
        {{"runtime_mt.obj", "runtime_guard.obj", "runtime_md.obj"}, {"runtime_guard.obj", "runtime_md.obj"}},
        {{"runtime_md.obj", "runtime_mt.obj", "runtime_guard.obj"}, {"runtime_md.obj", "runtime_mt.obj"}},
    };
    for (const auto& [order, expected] : cases) {
        SCOPED_TRACE(order.size());
        std::vector<Member> members;
        std::vector<std::string> paths;
        for (const std::string& o : order) members.push_back(Fixture(kFacts + o)), paths.push_back(kFacts + o);
        std::vector<Disagreement> found = Compare(members);
        std::erase_if(found, [](const Disagreement& d) { return d.kind != DisagreementKind::FailIfMismatch; });
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].key, "RuntimeLibrary");
        const std::pair<std::string, std::string> named{members[found[0].other].name, members[found[0].member].name};
        EXPECT_EQ(named, expected);
        const std::pair<std::string, std::string> lld = LldMismatch(paths);
        if (!lld.first.empty()) {
            EXPECT_EQ(named, lld);
        }
        // The bytes are each member's directive.
        const Member& m = members[found[0].member];
        EXPECT_EQ(m.bytes.substr(found[0].at.first, 32), "/FAILIFMISMATCH:\"RuntimeLibrary=");
    }
#ifndef MARROWSCOPE_LLD_LINK
    GTEST_SKIP() << "lld-link not found: the pairs were checked against the expected ones only";
#endif
}

TEST(BuildFacts, OtherDisagreements) {
    std::vector<Member> members{
        Fixture(kFacts + "runtime_guard.obj"),    Fixture(kFacts + "runtime_mt.obj"),
        Fixture(kFixtures + "/sample_i686.obj"),  Fixture(kFacts + "crafted.obj"),
        Fixture(kFixtures + "/import_short.obj"), Fixture(kFacts + "runtime_mt.obj"),
    };
    members.push_back(
        {"gl.obj",
         "\0\0\xFF\xFF\1\0\x64\x86\0\0\0\0\x38\xFE\xB3\x0C\xA5\xD9\xAB\x4D\xAC\x9B\xD6\xB6\x22\x26\x53\xC2"s +
             std::string(40, '\0'),
         {}});
    using K = DisagreementKind;
    std::vector<std::tuple<K, std::uint32_t, std::uint32_t>> got;
    const std::vector<Disagreement> found = Compare(members);
    for (const Disagreement& d : found) got.emplace_back(d.kind, d.member, d.other);
    EXPECT_EQ(got, (std::vector<std::tuple<K, std::uint32_t, std::uint32_t>>{
                       {K::GuardCfMissing, 1, 0},
                       {K::MachineDiffers, 2, 0},
                       {K::GuardCfMissing, 2, 0},
                       {K::BadFailIfMismatch, 3, 3},
                       {K::DuplicateName, 5, 1},
                       {K::GuardCfMissing, 5, 0},
                       {K::LinkTimeCodeGeneration, 6, 6},
                   }));
    // The machines' fields, @feat.00's Value in each (none where the object has no @feat.00).
    const Disagreement& machine = found[1];
    EXPECT_EQ(machine.at, (platform::ByteRange{0, 2}));
    EXPECT_EQ(members[0].bytes.substr(found[0].otherAt.first - 8, 8), "@feat.00");
    EXPECT_EQ(members[1].bytes.substr(found[0].at.first - 8, 8), "@feat.00");
}

}  // namespace
