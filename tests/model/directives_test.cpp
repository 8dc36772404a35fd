#include "model/directives.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// A directive as a row: its bytes in the data, its kind, its name and its argument.
struct Split {
    std::string bytes;
    DirectiveKind kind;
    std::string name, argument;
    bool operator==(const Split&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Split& s) {
    return out << "{" << s.bytes << ", " << static_cast<int>(s.kind) << ", " << s.name << ", " << s.argument << "}";
}

std::vector<Split> SplitOf(const std::string& data) {
    std::vector<Split> out;
    for (const Directive& d : SplitDirectives(data))
        out.push_back({data.substr(d.first, d.length), d.kind, std::string(d.Name()), std::string(d.Argument())});
    return out;
}

// The cases the Windows command-line rules decide; those marked so are what lld-link 14 reports
// for the same bytes (its errors name each token it does not take).
TEST(Directives, SplitAsTheLinkerReadsACommandLine) {
    using K = DirectiveKind;
    const struct {
        std::string data;
        std::vector<Split> expected;
    } cases[] = {
        {"", {}},
        {"  \t\r\n\0\0"s, {}},
        // clang's and MSVC's: a space first, quotes round the argument.
        {R"( /DEFAULTLIB:"LIBCMT" /FAILIFMISMATCH:"RuntimeLibrary=MT_StaticRelease")",
         {{R"(/DEFAULTLIB:"LIBCMT")", K::DefaultLib, "DEFAULTLIB", "LIBCMT"},
          {R"(/FAILIFMISMATCH:"RuntimeLibrary=MT_StaticRelease")", K::FailIfMismatch, "FAILIFMISMATCH",
           "RuntimeLibrary=MT_StaticRelease"}}},
        // GCC's, and names in any case.
        {" -export:\"gnu_data\",data -defaultlib:plain /NoDefaultLib:libc.lib\0\0\0"s,
         {{"-export:\"gnu_data\",data", K::Export, "export", "gnu_data,data"},
          {"-defaultlib:plain", K::DefaultLib, "defaultlib", "plain"},
          {"/NoDefaultLib:libc.lib", K::NoDefaultLib, "NoDefaultLib", "libc.lib"}}},
        // A quoted part keeps its spaces; quotes around the whole directive work too (lld-link).
        {R"(/DEFAULTLIB:"with space.lib" "/INCLUDE:quoted whole")",
         {{R"(/DEFAULTLIB:"with space.lib")", K::DefaultLib, "DEFAULTLIB", "with space.lib"},
          {R"("/INCLUDE:quoted whole")", K::Include, "INCLUDE", "quoted whole"}}},
        // Two quotes inside a quoted part are one (lld-link: key has value va"lue).
        {R"(/FailIfMismatch:"key=va""lue")",
         {{R"(/FailIfMismatch:"key=va""lue")", K::FailIfMismatch, "FailIfMismatch", R"(key=va"lue)"}}},
        // 2n+1 backslashes before a quote: n and the quote as text (lld-link: back\"slash);
        // 2n: n and the quote works; other backslashes are text.
        {R"(back\\\"slash /INCLUDE:a\\"b c" /INCLUDE:c:\dir\)",
         {{R"(back\\\"slash)", K::Other, "", ""},
          {R"(/INCLUDE:a\\"b c")", K::Include, "INCLUDE", R"(a\b c)"},
          {R"(/INCLUDE:c:\dir\)", K::Include, "INCLUDE", R"(c:\dir\)"}}},
        // A quote left open runs to the end, separators and NUL bytes included.
        {"/INCLUDE:\"open to\0the end"s,
         {{"/INCLUDE:\"open to\0the end"s, K::Include, "INCLUDE", "open to\0the end"s}}},
        // A byte order mark before the first directive is none of it (link.exe; lld-link 14 takes
        // it as a directive of its own).
        {"\xEF\xBB\xBF/DEFAULTLIB:x", {{"/DEFAULTLIB:x", K::DefaultLib, "DEFAULTLIB", "x"}}},
        // Without an argument, with an empty one, without a name; a known name with the wrong form.
        {"/EDITANDCONTINUE /THROWINGNEW /nodefaultlib /DEFAULTLIB: /DEFAULTLIB word /throwingnew:x",
         {{"/EDITANDCONTINUE", K::EditAndContinue, "EDITANDCONTINUE", ""},
          {"/THROWINGNEW", K::ThrowingNew, "THROWINGNEW", ""},
          {"/nodefaultlib", K::NoDefaultLib, "nodefaultlib", ""},
          {"/DEFAULTLIB:", K::DefaultLib, "DEFAULTLIB", ""},
          {"/DEFAULTLIB", K::Other, "DEFAULTLIB", ""},
          {"word", K::Other, "", ""},
          {"/throwingnew:x", K::Other, "throwingnew", "x"}}},
        {"/ALTERNATENAME:a=b /MERGE:.rdata=.text /SECTION:.shared,RWS /STACK:0x100000,4096 /HEAP:1 "
         "/MANIFESTDEPENDENCY:\"type='win32' name='x'\" /GUARDSYM:g /DISALLOWLIB:bad.lib -aligncomm:c,4 /unknown:1",
         {{"/ALTERNATENAME:a=b", K::AlternateName, "ALTERNATENAME", "a=b"},
          {"/MERGE:.rdata=.text", K::Merge, "MERGE", ".rdata=.text"},
          {"/SECTION:.shared,RWS", K::Section, "SECTION", ".shared,RWS"},
          {"/STACK:0x100000,4096", K::Stack, "STACK", "0x100000,4096"},
          {"/HEAP:1", K::Heap, "HEAP", "1"},
          {"/MANIFESTDEPENDENCY:\"type='win32' name='x'\"", K::ManifestDependency, "MANIFESTDEPENDENCY",
           "type='win32' name='x'"},
          {"/GUARDSYM:g", K::GuardSym, "GUARDSYM", "g"},
          {"/DISALLOWLIB:bad.lib", K::DisallowLib, "DISALLOWLIB", "bad.lib"},
          {"-aligncomm:c,4", K::AlignComm, "aligncomm", "c,4"},
          {"/unknown:1", K::Other, "unknown", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(SplitOf(c.data), c.expected);
        // The extents alone are the same, and reading one of them gives the same directive.
        const std::vector<DirectiveExtent> extents = DirectiveExtents(c.data);
        ASSERT_EQ(extents.size(), c.expected.size());
        for (std::size_t i = 0; i < extents.size(); ++i) {
            const Directive d = ReadDirective(c.data, extents[i]);
            EXPECT_EQ(c.data.substr(d.first, d.length), c.expected[i].bytes);
            EXPECT_EQ(d.Argument(), c.expected[i].argument);
        }
    }
}

// Texts are views into the data unless a quote came out of the middle of them.
TEST(Directives, TextsAreViewsUnlessUnquotingChangesThem) {
    const std::string data = R"(/DEFAULTLIB:plain /DEFAULTLIB:"quoted" /INCLUDE:back\slash)";
    const std::vector<Directive> d = SplitDirectives(data);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_FALSE(d[0].text.Copied());
    EXPECT_EQ(d[0].Argument().data(), data.data() + 12);
    EXPECT_TRUE(d[1].text.Copied());
    EXPECT_FALSE(d[2].text.Copied());
}

// The parts of the arguments that have a grammar, split where the linker splits them.
TEST(Directives, PairsAndExportsHaveTheirParts) {
    const struct {
        std::string data, key, value, attributes;
        bool valid;
    } cases[] = {
        {R"(/FAILIFMISMATCH:"RuntimeLibrary=MT_StaticRelease")", "RuntimeLibrary", "MT_StaticRelease", "", true},
        {"/FAILIFMISMATCH:a=b=c", "a", "b=c", "", true},  // at the first "="
        {"/FAILIFMISMATCH:novalue=", "novalue", "", "", false},
        {"/FAILIFMISMATCH:=value", "", "value", "", false},
        {"/FAILIFMISMATCH:nothing", "nothing", "", "", false},
        {"/ALTERNATENAME:__imp_f=__imp_g", "__imp_f", "__imp_g", "", true},
        {"/MERGE:.rdata=.text", ".rdata", ".text", "", true},
        {"/EXPORT:exp=internal,@7,NONAME,DATA", "exp", "internal", "@7,NONAME,DATA", false},
        {"/EXPORT:plain", "plain", "", "", false},
        {"-export:\"gnu_sym\",data", "gnu_sym", "", "data", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const std::vector<Directive> d = SplitDirectives(c.data);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].Key(), c.key);
        EXPECT_EQ(d[0].Value(), c.value);
        EXPECT_EQ(d[0].Attributes(), c.attributes);
        EXPECT_EQ(d[0].validPair, c.valid);
    }
}

}  // namespace
