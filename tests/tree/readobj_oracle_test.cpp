// llvm-readobj as an independent oracle: on every fixture, what it says about the header,
// sections, symbols, auxiliary records and relocations must appear in the model's values, the
// numbers it gives beside its names and flags among them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "../model/coff_builder.h"
#include "tree/structure_model.h"

namespace {

using Id = platform::TreeSource::Id;
const std::string kFixtures = MARROWSCOPE_FIXTURES;

// How many of each kind of record were compared, so that a parse that finds nothing fails.
struct Compared {
    std::size_t symbols = 0, auxRecords = 0, relocations = 0;
} compared;

// readobj's output as nested blocks: "Name {" or "Name [" opens one ("Characteristics [ (0x20)"
// one named "Characteristics (0x20)"), "Key: value" is a field, any other line inside a block (a
// flag) is a field with an empty key.
struct Block {
    std::string name;
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<Block> children;
    std::string Field(std::string_view key) const {
        for (const auto& [k, v] : fields)
            if (k == key) return v;
        ADD_FAILURE() << "no field " << key << " in " << name;
        return {};
    }
    const Block* Child(std::string_view prefix) const {
        for (const Block& b : children)
            if (b.name.rfind(prefix, 0) == 0) return &b;
        return nullptr;
    }
};

std::string Trim(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    return s;
}

Block Parse(const std::string& text) {
    Block root;
    std::vector<Block*> open{&root};
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
        if (line.empty()) continue;
        if (line == "}" || line == "]") {
            if (open.size() > 1) open.pop_back();
        } else if (line.back() == '{' || line.back() == '[' || line.find(" [ (") != std::string::npos) {
            const std::size_t bracket = line.find_first_of("{[");
            std::string name = Trim(line.substr(0, bracket));
            if (const std::size_t number = line.find(" [ ("); number != std::string::npos)
                name += line.substr(number + 2);
            open.back()->children.push_back({name, {}, {}});
            open.push_back(&open.back()->children.back());
        } else if (const std::size_t colon = line.find(": "); colon != std::string::npos && line.rfind("0x", 0) != 0) {
            open.back()->fields.emplace_back(line.substr(0, colon), line.substr(colon + 2));
        } else {
            open.back()->fields.emplace_back("", line);
        }
    }
    return root;
}

std::string Readobj(const std::string& path) {
    for (const char* tool : {"/usr/bin/llvm-readobj", "/usr/bin/llvm-readobj-14", "/usr/lib/llvm-14/bin/llvm-readobj"}) {
        if (::access(tool, X_OK) != 0) continue;
        const std::string command =
            std::string(tool) + " --file-headers --sections --symbols --relocations --expand-relocs '" + path + "'";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        std::string out;
        char buf[4096];
        while (const std::size_t n = std::fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
        return out;
    }
    return {};
}

// "Static (0x3)" -> "Static"; "IMAGE_SYM_DEBUG (-2)" -> "IMAGE_SYM_DEBUG".
std::string Before(const std::string& s, std::string_view sep = " (") { return s.substr(0, s.find(sep)); }
// The number in "name (12)" or "Any (0x2)", or the whole text's.
long long Number(const std::string& s) {
    const std::size_t open = s.rfind('(');
    const std::string digits = open == std::string::npos ? s : s.substr(open + 1, s.rfind(')') - open - 1);
    return std::stoll(digits, nullptr, 0);
}
// The number a value of ours came from: a set of flags has it first, "(0x60500020) CNT_CODE | ...",
// a name after it, "AMD64 (0x8664)"; a value without a name ("0", "0x1A") is its number.
long long RawOf(const std::string& value) {
    if (value.rfind("(0x", 0) == 0) return std::stoll(value.substr(1), nullptr, 0);
    return Number(value);
}
// The flags readobj lists in a "Characteristics [ (0x...)" block, each in our text by its name
// without the family's prefix ("IMAGE_SCN_ALIGN_16BYTES (0x500000)" is our "ALIGN_16BYTES (16)").
void ExpectFlags(const std::string& ours, const Block& flags, std::string_view prefix) {
    EXPECT_EQ(RawOf(ours), Number(flags.name)) << ours;
    for (const auto& [key, flag] : flags.fields) {
        const std::string name = Before(flag);
        EXPECT_EQ(name.substr(0, prefix.size()), prefix);
        EXPECT_NE(ours.find(" " + name.substr(prefix.size())), std::string::npos) << flag << " in " << ours;
    }
}
// A constant's spelling without case and underscores: readobj's "WeakExternal" is our "WEAK_EXTERNAL".
std::string Folded(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '_'), s.end());
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

Id ChildLabelled(const StructureModel& m, Id parent, std::string_view label) {
    for (std::uint32_t r = 0; r < m.ChildCount(parent); ++r)
        if (m.RawLabel(m.Child(parent, r)) == label) return m.Child(parent, r);
    return Id{};
}

// The value of the field labelled label under node.
std::string FieldValue(const StructureModel& m, Id node, std::string_view label) {
    const Id field = ChildLabelled(m, node, label);
    EXPECT_NE(field, Id{}) << label << " under " << m.RawLabel(node);
    return field ? m.Value(field) : std::string();
}

void CheckHeader(const StructureModel& m, const Block& header) {
    const Id ours = m.Child(Id{}, 0);
    const bool big = m.Kind() == ObjectKind::BigObj;
    // "IMAGE_FILE_MACHINE_AMD64 (0x8664)": the name and the number.
    EXPECT_EQ("IMAGE_FILE_MACHINE_" + FieldValue(m, ours, "WORD Machine"), header.Field("Machine"));
    EXPECT_EQ(FieldValue(m, ours, big ? "DWORD NumberOfSections" : "WORD NumberOfSections"), header.Field("SectionCount"));
    EXPECT_EQ(FieldValue(m, ours, "DWORD NumberOfSymbols"), header.Field("SymbolCount"));
    // "1970-01-01 00:00:00 (0x0)", which we call none; any other second is the same date.
    const std::string stamp = FieldValue(m, ours, "DWORD TimeDateStamp"), theirs = header.Field("TimeDateStamp");
    EXPECT_EQ(RawOf(stamp), Number(theirs));
    if (RawOf(stamp) != 0) {
        EXPECT_EQ(Before(stamp, " UTC"), Before(theirs));
    }
    if (!big) {
        ASSERT_NE(header.Child("Characteristics"), nullptr);
        ExpectFlags(FieldValue(m, ours, "WORD Characteristics"), *header.Child("Characteristics"), "IMAGE_FILE_");
    }
}

void CheckSections(const StructureModel& m, const Block& sections) {
    const Id table = ChildLabelled(m, Id{}, "Section Table");
    ASSERT_EQ(m.ChildCount(table), sections.children.size());
    for (std::uint32_t i = 0; i < sections.children.size(); ++i) {
        const Block& s = sections.children[i];
        const Id ours = m.Child(table, i);
        SCOPED_TRACE(s.Field("Name"));
        EXPECT_EQ(m.Value(ours), Before(s.Field("Name")));
        EXPECT_EQ(std::stoll(FieldValue(m, ours, "DWORD SizeOfRawData"), nullptr, 0), std::stoll(s.Field("RawDataSize")));
        EXPECT_EQ(FieldValue(m, ours, "WORD NumberOfRelocations"), s.Field("RelocationCount"));
        ASSERT_NE(s.Child("Characteristics"), nullptr);
        ExpectFlags(FieldValue(m, ours, "DWORD Characteristics"), *s.Child("Characteristics"), "IMAGE_SCN_");
    }
}

void CheckAux(const StructureModel& m, Id record, const Block& aux) {
    const Id kind = m.ChildCount(record) == 7 ? m.Child(record, 6) : Id{};
    ASSERT_NE(kind, Id{}) << aux.name;
    ++compared.auxRecords;
    if (aux.name == "AuxSectionDef") {
        // GNU as writes a function definition for a static function, which readobj shows as a
        // section definition: only a section definition of ours is compared.
        if (m.RawLabel(kind) != "Section Definition") return;
        EXPECT_EQ(FieldValue(m, kind, "DWORD Length"), aux.Field("Length"));
        EXPECT_EQ(FieldValue(m, kind, "WORD NumberOfRelocations"), aux.Field("RelocationCount"));
        EXPECT_EQ(FieldValue(m, kind, "WORD NumberOfLinenumbers"), aux.Field("LineNumberCount"));
        EXPECT_EQ(std::stoll(FieldValue(m, kind, "DWORD CheckSum"), nullptr, 0), std::stoll(aux.Field("Checksum"), nullptr, 0));
        EXPECT_EQ(Number(FieldValue(m, kind, "WORD Number").substr(0, FieldValue(m, kind, "WORD Number").find(' '))),
                  std::stoll(aux.Field("Number")));
        // "Any (0x2)" with its number, or "0x0" without a name.
        EXPECT_EQ(Folded(FieldValue(m, kind, "BYTE Selection")), Folded(aux.Field("Selection")));
    } else if (aux.name == "AuxWeakExternal") {
        EXPECT_EQ(m.RawLabel(kind), "Weak External");
        const std::string linked = aux.Field("Linked");
        EXPECT_EQ(FieldValue(m, kind, "DWORD TagIndex"), std::to_string(Number(linked)) + " (" + Before(linked) + ")");
        // readobj's "Alias (0x3)" is the constant IMAGE_WEAK_EXTERN_SEARCH_ALIAS, 3.
        const std::string search = Folded(FieldValue(m, kind, "DWORD Characteristics"));
        EXPECT_TRUE(search.ends_with(Folded(aux.Field("Search")))) << search;
    } else if (aux.name == "AuxFileRecord") {
        EXPECT_EQ(m.RawLabel(kind), "File");
        // Where GNU as put a long name in the string table, readobj shows the record's raw bytes
        // (four zeros and the offset); the model test of the names fixtures checks that form.
        if (const std::string name = aux.Field("FileName"); name[0] != '\0') {
            EXPECT_EQ(m.Value(kind), name);
        }
    } else if (aux.name == "AuxFunctionDef") {
        EXPECT_EQ(m.RawLabel(kind), "Function Definition");
        EXPECT_EQ(FieldValue(m, kind, "DWORD TotalSize"), aux.Field("TotalSize"));
    }
}

void CheckSymbols(const StructureModel& m, const Block& symbols) {
    const Id table = ChildLabelled(m, Id{}, "Symbol Table");
    ASSERT_EQ(m.ChildCount(table), symbols.children.size());
    for (std::uint32_t i = 0; i < symbols.children.size(); ++i) {
        const Block& s = symbols.children[i];
        const Id ours = m.Child(table, i);
        const std::uint32_t aux = static_cast<std::uint32_t>(std::stoul(s.Field("AuxSymbolCount")));
        ASSERT_EQ(m.ChildCount(ours), aux + 6);
        const Id fields = m.Child(ours, aux);  // the first field node, after the auxiliary records
        const std::string name = s.Field("Name");
        SCOPED_TRACE(name);
        ++compared.symbols;
        EXPECT_EQ(m.Label(ours), name);
        EXPECT_EQ(m.Value(fields).substr(0, name.size()), name);  // a demangled form may follow
        const std::string section = s.Field("Section");
        const std::string ourSection = m.Value(m.Child(ours, aux + 2));
        if (Number(section) > 0) {
            EXPECT_EQ(ourSection, std::to_string(Number(section)) + " (" + Before(section) + ")");
        } else {
            EXPECT_EQ("IMAGE_SYM_" + ourSection, section);  // "IMAGE_SYM_UNDEFINED (0)"
        }
        // The Type word holds the base type in bits 0-3, the complex type in bits 4-5.
        const long long type = RawOf(m.Value(m.Child(ours, aux + 3)));
        EXPECT_EQ(type & 0xF, Number(s.Field("BaseType")));
        EXPECT_EQ(type >> 4 & 3, Number(s.Field("ComplexType")));
        EXPECT_EQ(Folded(m.Value(m.Child(ours, aux + 4))), Folded(s.Field("StorageClass")));  // "Static (0x3)"
        EXPECT_EQ(m.Value(m.Child(ours, aux + 5)), s.Field("AuxSymbolCount"));
        for (std::uint32_t k = 0; k < s.children.size() && k < aux; ++k) CheckAux(m, m.Child(ours, k), s.children[k]);
    }
}

void CheckRelocations(const StructureModel& m, const Block& relocations) {
    const Id data = ChildLabelled(m, Id{}, "Section Data");
    for (const Block& section : relocations.children) {
        // "Section (1) .text"
        const std::uint32_t number = static_cast<std::uint32_t>(std::stoul(section.name.substr(section.name.find('(') + 1)));
        SCOPED_TRACE(section.name);
        Id ours{};
        for (std::uint32_t r = 0; r < m.ChildCount(data); ++r)
            if (m.LinkTarget(m.Child(data, r)) == m.Child(ChildLabelled(m, Id{}, "Section Table"), number - 1)) ours = m.Child(data, r);
        ASSERT_NE(ours, Id{});
        const Id list = ChildLabelled(m, ours, "Relocations");
        // A count past 65,535 is kept in a first record of its own, which readobj does not list:
        // the relocations are numbered and counted after it, as readobj (and the linker) do.
        const std::size_t count = section.children.size();
        const std::uint32_t skip = m.ChildCount(list) == count + 1 ? 1 : 0;
        ASSERT_EQ(m.ChildCount(list), count + skip);
        if (skip) {
            EXPECT_EQ(m.RawLabel(m.Child(list, 0)), "Relocation Count");
        }
        EXPECT_EQ(m.Value(list).substr(0, m.Value(list).find(' ')), std::to_string(count));
        for (std::uint32_t k = 0; k < count; ++k) {
            // Offset: 0x2D, Type: IMAGE_REL_AMD64_REL32 (4), Symbol: counter, SymbolIndex: 19
            const Block& theirs = section.children[k];
            const Id reloc = m.Child(list, k + skip);
            EXPECT_EQ(m.RawLabel(reloc), "Relocation " + std::to_string(k));
            ++compared.relocations;
            EXPECT_EQ(std::stoll(m.Value(m.Child(reloc, 0)), nullptr, 0),
                      std::stoll(theirs.Field("Offset"), nullptr, 0));
            const std::string type = m.Value(m.Child(reloc, 2));
            EXPECT_EQ("IMAGE_REL_" + Before(type), Before(theirs.Field("Type")));
            EXPECT_EQ(RawOf(type), Number(theirs.Field("Type")));
            EXPECT_EQ(m.Value(m.Child(reloc, 1)), theirs.Field("SymbolIndex") + " (" + theirs.Field("Symbol") + ")");
        }
    }
}

TEST(ReadobjOracleTest, ItsValuesAppearInOursOnEveryFixture) {
    std::size_t checked = 0;
    std::vector<std::filesystem::path> paths;
    for (const std::string& dir : {kFixtures, std::string(MARROWSCOPE_GENERATED_FIXTURES)})
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".obj") paths.push_back(entry.path());
    for (const auto& path : paths) {
        const std::filesystem::directory_entry entry(path);
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = Readobj(entry.path().string());
        if (text.empty()) GTEST_SKIP() << "llvm-readobj is not installed";
        const std::string bytes = testing_coff::ReadFileBytes(entry.path().string());
        const StructureModel m(
            platform::SharedBytes::Copy({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}));
        const Block root = Parse(text);
        if (m.Kind() == ObjectKind::Import) continue;  // readobj shows an import object's names only
        ASSERT_NE(root.Child("ImageFileHeader"), nullptr);
        CheckHeader(m, *root.Child("ImageFileHeader"));
        CheckSections(m, *root.Child("Sections"));
        CheckSymbols(m, *root.Child("Symbols"));
        CheckRelocations(m, *root.Child("Relocations"));
        ++checked;
    }
    EXPECT_GE(checked, 11u);
    EXPECT_GT(compared.symbols, 50u);
    EXPECT_GT(compared.auxRecords, 20u);
    EXPECT_GT(compared.relocations, 20u);
}

}  // namespace
