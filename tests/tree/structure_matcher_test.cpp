#include "tree/structure_matcher.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "../model/coff_builder.h"
#include "tree/structure_model.h"
#include "tree/tree_query.h"

namespace {

using namespace std::string_literals;
using Id = platform::TreeSource::Id;
using testing_coff::CoffBuilder;
using testing_coff::ReadFileBytes;

std::span<const unsigned char> Span(const std::string& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// The bytes as the model holds them: a copy of its own.
platform::SharedBytes Held(const std::string& bytes) { return platform::SharedBytes::Copy(Span(bytes)); }

void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A file whose names are what the texts treat specially: GBK and bytes that are not, UTF-8,
// control characters, backslashes, all 8 bytes used, names in the string table (one pointed into
// the middle of a string), decorated names; relocations naming them, one of them the count of an
// overflowing table; and a cut-off tail.
std::string OddObject() {
    CoffBuilder b;
    b.Section(".te\\xt")
        .Section(
            "\x01"
            "ctl")
        .Section("\xD6\xD0\xCE\xC4")
        .Section(
            "\x81\x20"
            "bad")
        .Section("12345678");
    b.Symbol("a\\b")
        .Symbol(
            "\x7F"
            "del")
        .Symbol("\xD6\xD0", 1)
        .Aux(
            "\xD6\xD0\xCE\xC4"
            "aux");
    b.LongNameSymbol(4)
        .LongNameSymbol(9)
        .LongNameSymbol(21)
        .LongNameSymbol(30)
        .LongNameSymbol(0x999)
        .Symbol("_Z1fv")
        .Symbol("?g@@YAXXZ")
        .Symbol("caf\xC3\xA9")
        .LongNameSymbol(41);
    std::string bytes = b.Bytes();
    bytes.resize(bytes.size() - 4);  // the empty string table
    const std::string strings =
        "long\\name\0ctl\x02in\0\xD6\xD0\xCE\xC4wide\0?h@@YAHH@Z\0\xE5\x8F\x98\xE9\x87\x8F_x\0tail"s;
    // Symbol 0 in section 2, external, a function.
    const std::size_t symbols = 20 + 5 * 40;
    bytes[symbols + 12] = 2;
    bytes[symbols + 13] = 0;
    bytes[symbols + 14] = 0x20;
    bytes[symbols + 15] = 0;
    bytes[symbols + 16] = 2;
    const std::size_t table = bytes.size();
    bytes += std::string(4, '\0') + strings;
    Put32(bytes, table, static_cast<std::uint32_t>(4 + strings.size()));
    // Section 1's relocations: a count of 3 in the first, then two naming odd symbols.
    const std::size_t relocations = bytes.size();
    bytes += std::string(30, '\0');
    Put32(bytes, relocations, 3);
    Put32(bytes, relocations + 14, 0);
    Put32(bytes, relocations + 24, 6);
    bytes[relocations + 28] = 0x04;
    const std::size_t header = 20 + 40;
    Put32(bytes, header + 24, static_cast<std::uint32_t>(relocations));
    bytes[header + 32] = '\xFF';
    bytes[header + 33] = '\xFF';
    Put32(bytes, header + 36, 0x01000020);
    return bytes;
}

struct Object {
    std::string name, bytes;
};

std::vector<Object> Objects() {
    std::vector<Object> out;
    // The build-facts objects have directives of every form.
    for (const std::string dir : {MARROWSCOPE_FIXTURES, MARROWSCOPE_FIXTURES "/build_facts"})
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".obj")
                out.push_back({entry.path().filename().string(), ReadFileBytes(entry.path().string())});
    std::sort(out.begin(), out.end(), [](const Object& a, const Object& b) { return a.name < b.name; });
    const std::string odd = OddObject();
    out.push_back({"odd names", odd});
    out.push_back({"odd names, cut", odd.substr(0, odd.size() - 45)});
    return out;
}

// Field labels and their pieces, names, numbers, flag and type names, demangled text, the joints
// of joined texts, Chinese texts of the values, escapes, mixed case; empty and nothing.
const char* const kNeedles[] = {
    "DWORD Value",
    // Directives and the values of @feat.00 and @comp.id.
    "/DEFAULTLIB",
    "with space",
    "va\"lue",
    "-export",
    "Directive",
    "guard:cf",
    "| 0x10",
    "产品 ID",
    "numberof",
    "SHORT SectionNumber",
    "selection",
    "Relocation 1",
    "line",
    "(*)",
    "main",
    ".text",
    "greeting",
    "$XCU",
    "counter",
    "long_name",
    "marrow",
    "wide",
    "tail",
    "in",
    "0x",
    "0x0000",
    "0x00000000",
    "1a",
    "ff",
    "0",
    "12",
    "3",
    "-1",
    "/4",
    "/",
    "00 00",
    "CNT_CODE",
    "mem_read",
    " | ",
    "ALIGN_16BYTES (16)",
    "EXTERNAL",
    "static",
    "function",
    "NULL, FUNCTION",
    "REL32",
    "addr64",
    "AMD64",
    "UNDEFINED",
    "ABSOLUTE",
    // The numbers beside decoded values, and what runs across into them; the summaries, which
    // show the names alone.
    "0x8664",
    "(0x",
    "(0x2)",
    "AMD64 (",
    "64 (0x86",
    "none (0x0)",
    "utc (0x",
    "(0x60500020) CNT",
    "20) ",
    ") cnt_code | ",
    "ABSOLUTE (-1)",
    "UNDEFINED (0)",
    "(0)",
    "(-",
    "NULL (0x0)",
    "function (0x20)",
    "REL32 (0x4)",
    "ANY (0x2)",
    "SEARCH_ALIAS (",
    "UNDEFINED, EXTERNAL",
    "REL32 19",
    "AMD64, ",
    "relocations, ANY",
    "associative",
    "search_alias",
    "length",
    "relocations",
    "Accumulator<int>",
    "__cdecl",
    "void",
    "::",
    "f(",
    "g(void)",
    ", ",
    "(",
    ")",
    " (",
    "n, ",
    "1 (",
    "t)",
    " ",
    "\\",
    "\\x",
    "\\x01",
    "\\\\",
    "x7f",
    "节",
    "个节",
    "字节",
    "重定位",
    "计数",
    "中文",
    "café",
    "变量",
    "é",
    "\xEF\xBF\xBD",
    "，",
    "ReLoCaTiOn",
    "cOfF hEaDeR",
    "",
    "zz no such text",
};

// Whether the node's label or value holds the needle, as the tree shows them.
bool Reference(const StructureModel& m, Id node, const std::string& needle) {
    return ContainsFolded(m.Label(node), needle) || ContainsFolded(m.Value(node), needle);
}

// On every node of every object: Matches is the texts' answer, and a node with a match below it
// is never passed over.
TEST(StructureMatcher, AnswersAsTheTextsOnEveryNode) {
    for (const Object& object : Objects()) {
        const StructureModel m(Held(object.bytes));
        std::vector<Id> nodes;
        m.Walk([&](Id id, int) { nodes.push_back(id); });
        std::unordered_map<Id, std::size_t> at;
        for (std::size_t i = 0; i < nodes.size(); ++i) at[nodes[i]] = i;
        for (const char* text : kNeedles) {
            SCOPED_TRACE(object.name + " / " + text);
            const std::string needle = FoldAscii(text);
            StructureMatcher matcher(m, text);
            std::vector<char> hit(nodes.size()), below(nodes.size());
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                hit[i] = Reference(m, nodes[i], needle);
                ASSERT_EQ(matcher.Matches(nodes[i]), hit[i] != 0) << m.Label(nodes[i]) << " = " << m.Value(nodes[i]);
            }
            // Children come after their parent in display order.
            for (std::size_t i = nodes.size(); i-- > 0;) {
                const Id parent = m.Parent(nodes[i]);
                if (parent != platform::TreeSource::kRoot) below[at[parent]] |= hit[i] | below[i];
            }
            const auto any = [&](Id id) { return hit[at[id]] || below[at[id]]; };
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                if (below[i]) {
                    ASSERT_TRUE(matcher.AnyBelow(nodes[i])) << m.Label(nodes[i]);
                }
            }
            std::vector<Id> parents{platform::TreeSource::kRoot};
            for (Id node : nodes)
                if (m.ChildCount(node)) parents.push_back(node);
            for (Id parent : parents) {
                const std::uint32_t n = m.ChildCount(parent);
                for (std::uint32_t row = 0; row < n;) {
                    const std::uint32_t next = matcher.NextCandidate(parent, row, n);
                    ASSERT_GE(next, row);
                    ASSERT_LE(next, n);
                    for (; row < next; ++row) ASSERT_FALSE(any(m.Child(parent, row))) << m.Label(m.Child(parent, row));
                    ++row;
                }
            }
        }
    }
}

// The kept nodes of a filtered source in display order, with their depth.
std::vector<std::pair<Id, int>> Kept(const FilteredSource& f, Id node = platform::TreeSource::kRoot, int depth = 0) {
    std::vector<std::pair<Id, int>> out;
    for (std::uint32_t row = 0; row < f.ChildCount(node); ++row) {
        const Id child = f.Child(node, row);
        out.push_back({child, depth});
        for (const auto& k : Kept(f, child, depth + 1)) out.push_back(k);
    }
    return out;
}

void ExpectSameFilter(const FilteredSource& fast, const FilteredSource& texts) {
    EXPECT_EQ(Kept(fast), Kept(texts));
    EXPECT_EQ(fast.MatchCount(), texts.MatchCount());
    EXPECT_EQ(fast.Truncated(), texts.Truncated());
    EXPECT_EQ(fast.Parents(), texts.Parents());
}

// The filter made with the matcher keeps what the filter by texts keeps: the same nodes in the
// same places, the same count, the same cut when there are too many, walked in slices or at once.
TEST(StructureMatcher, FiltersAsTheTexts) {
    const std::vector<const char*> all(std::begin(kNeedles), std::end(kNeedles));
    std::vector<std::pair<Object, std::vector<const char*>>> objects;
    for (Object& o : Objects()) objects.push_back({std::move(o), all});
    // 70,000 relocations: one text more than the most kept, one in the overflowing table's count.
    const std::string generated = std::string(MARROWSCOPE_GENERATED_FIXTURES) + "/many_relocs.obj";
    if (std::filesystem::exists(generated))
        objects.push_back({{"many_relocs.obj", ReadFileBytes(generated)}, {"addr64", "70001 "}});
    // Libraries: their own parts and each member's tree.
    const std::string archives = std::string(MARROWSCOPE_GENERATED_FIXTURES) + "/archives/";
    for (const char* name : {"msvc.lib", "mixed.a", "import.lib", "thin.a", "arm64.lib"})
        objects.push_back({{name, ReadFileBytes(archives + name)}, all});
    for (const auto& [object, needles] : objects) {
        auto m = std::make_shared<const StructureModel>(Held(object.bytes));
        for (const char* text : needles) {
            SCOPED_TRACE(object.name + " / " + text);
            for (std::size_t most : {FilteredSource::kMaxMatches, std::size_t{7}}) {
                if (most == 7 && needles.size() < all.size()) continue;  // cut at the most already
                const FilteredSource texts(m, text, {}, most);
                ExpectSameFilter(FilteredSource(m, MakeStructureMatcher(*m, text), most), texts);
                FilteredSource sliced(m, MakeStructureMatcher(*m, text), most, 3);
                while (!sliced.Resume(5)) {}
                ExpectSameFilter(sliced, texts);
            }
        }
    }
}

}  // namespace
