// The JSON document beside the model it is written from and the bytes it reads: every node's
// field, type, raw number and link target, on every fixture and on damaged files.
#include "tree/tree_json.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../model/coff_builder.h"
#include "tree/structure_model.h"

namespace {

using Id = platform::TreeSource::Id;
using nlohmann::json;
using testing_coff::CoffBuilder;
using testing_coff::ReadFileBytes;

const std::string kFixtures = MARROWSCOPE_FIXTURES;

platform::SharedBytes Held(const std::string& bytes) {
    return platform::SharedBytes::Copy({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

json Document(const StructureModel& model, const std::string& path) {
    std::ostringstream out;
    WriteModelJson(model, path, out);
    return json::parse(out.str());
}

void Put(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// An anonymous header (Sig1 0, Sig2 0xFFFF, version 1) with a class id, then SizeOfData bytes.
std::string AnonymousObject(const unsigned char (&classId)[16], std::uint32_t sizeOfData, std::size_t data) {
    std::string bytes(32, '\0');
    Put(bytes, 2, 0xFFFF, 2);
    Put(bytes, 4, 1, 2);
    Put(bytes, 6, 0x8664, 2);
    std::memcpy(&bytes[12], classId, 16);
    Put(bytes, 28, sizeOfData, 4);
    return bytes + std::string(data, '\x5A');
}
constexpr unsigned char kClGlClassId[16] = {0x38, 0xFE, 0xB3, 0x0C, 0xA5, 0xD9, 0xAB, 0x4D,
                                            0xAC, 0x9B, 0xD6, 0xB6, 0x22, 0x26, 0x53, 0xC2};
constexpr unsigned char kOtherClassId[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

struct Input {
    std::string name, bytes;
    bool damaged;
};

// Every fixture, and files that are damaged in the ways that reach the most rows.
std::vector<Input> Inputs() {
    std::vector<Input> inputs;
    for (const std::string& dir : {kFixtures, std::string(MARROWSCOPE_GENERATED_FIXTURES)})
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".obj")
                inputs.push_back({entry.path().filename().string(), ReadFileBytes(entry.path().string()), false});
    const std::string sample = ReadFileBytes(kFixtures + "/sample.obj");
    std::string scrambled = sample;  // the symbol table and all after it overwritten with noise
    std::uint32_t random = 1;
    for (std::size_t i = 0x3C0; i < scrambled.size(); i += 3)
        scrambled[i] = static_cast<char>((random = random * 1103515245 + 12345) >> 16);
    inputs.push_back({"scrambled", scrambled, true});
    inputs.push_back({"cut in its sections", sample.substr(0, 300), true});
    inputs.push_back({"cut in its header", sample.substr(0, 11), true});
    inputs.push_back({"big-obj cut", ReadFileBytes(kFixtures + "/bigobj.obj").substr(0, 0x150), true});
    inputs.push_back({"import cut in its names", ReadFileBytes(kFixtures + "/import_short.obj").substr(0, 30), true});
    inputs.push_back({"/GL cut", AnonymousObject(kClGlClassId, 100, 20), true});
    inputs.push_back({"anonymous", AnonymousObject(kOtherClassId, 0, 8), true});
    inputs.push_back({"built", CoffBuilder().Section(".text").Symbol("main", 1).Aux("x").Gap(64).Bytes(), true});
    inputs.push_back({"text", "just some notes\n", true});
    return inputs;
}

// The JSON nodes in the order of the model's walk (a node, then its children).
void Preorder(const json& nodes, std::vector<const json*>& out) {
    for (const json& node : nodes) {
        out.push_back(&node);
        Preorder(node.at("children"), out);
    }
}

// The nodes of the document at the end of path (labels from the top) that start at offset.
void Resolve(const json& nodes, const json& path, std::size_t at, std::uint64_t offset, std::vector<const json*>& out) {
    if (at >= path.size()) return;
    for (const json& node : nodes) {
        if (node.at("label") != path[at]) continue;
        if (at + 1 < path.size()) {
            Resolve(node.at("children"), path, at + 1, offset, out);
        } else if (node.at("offset") == offset) {
            out.push_back(&node);
        }
    }
}

// The number of the file's bytes at [offset, offset + length), little-endian, the bytes past the
// end as zero; as two's complement for a signed type.
std::int64_t NumberAt(const std::string& file, std::uint64_t offset, std::uint64_t length, bool isSigned) {
    std::uint64_t v = 0;
    for (std::uint64_t i = 0; i < length; ++i)
        if (offset + i < file.size()) v |= std::uint64_t{static_cast<unsigned char>(file[offset + i])} << (8 * i);
    if (isSigned && length < 8 && (v >> (8 * length - 1)) & 1) v |= ~std::uint64_t{0} << (8 * length);
    return static_cast<std::int64_t>(v);
}

bool IsNumberType(const std::string& type) {
    return type.size() >= 2 && (type[0] == 'u' || type[0] == 'i') && std::isdigit(type[1]);
}

// Each node of the document is the model's node in the same place: its field the field the model
// says it shows, its raw the number the file's bytes hold there, its target a path that leads,
// within the same document, to the node the model links it to.
TEST(TreeJsonTest, EveryNodeHoldsWhatTheModelAndTheBytesSay) {
    std::size_t fields = 0, raws = 0, targets = 0;
    for (const Input& input : Inputs()) {
        SCOPED_TRACE(input.name);
        const StructureModel model(Held(input.bytes));
        const json doc = Document(model, input.name);
        std::vector<Id> ids;
        model.Walk([&](Id id, int) { ids.push_back(id); });
        std::vector<const json*> nodes;
        Preorder(doc.at("nodes"), nodes);
        ASSERT_EQ(nodes.size(), ids.size());
        std::unordered_map<Id, const json*> nodeOf;
        for (std::size_t i = 0; i < ids.size(); ++i) nodeOf[ids[i]] = nodes[i];

        for (std::size_t i = 0; i < ids.size(); ++i) {
            const Id id = ids[i];
            const json& node = *nodes[i];
            SCOPED_TRACE(node.at("label").get<std::string>());
            ASSERT_EQ(node.at("offset"), model.Range(id).first);
            ASSERT_EQ(node.at("length"), model.Range(id).length);
            const std::string type = node.at("type");
            EXPECT_EQ(type, model.TypeName(id));

            const RecordField* field = model.FieldOf(id);
            ASSERT_EQ(node.contains("field"), field != nullptr);
            if (field) {
                EXPECT_EQ(node.at("field"), field->name);
                ++fields;
            }
            ASSERT_EQ(node.contains("raw"), IsNumberType(type));
            if (node.contains("raw")) {
                EXPECT_EQ(node.at("raw"), NumberAt(input.bytes, node.at("offset"), node.at("length"), type[0] == 'i'));
                ++raws;
            }

            const Id target = model.LinkTarget(id);
            ASSERT_EQ(node.contains("target"), target != platform::TreeSource::kRoot);
            if (target == platform::TreeSource::kRoot) continue;
            ++targets;
            const json& to = node.at("target");
            EXPECT_EQ(to.at("offset"), model.Range(target).first);
            std::vector<const json*> found;
            Resolve(doc.at("nodes"), to.at("path"), 0, to.at("offset"), found);
            EXPECT_NE(std::find(found.begin(), found.end(), nodeOf.at(target)), found.end()) << to.dump();
            // In a file that is not damaged the path and the offset name one node.
            if (!input.damaged) {
                EXPECT_EQ(found.size(), 1u) << to.dump();
            }
        }
    }
    EXPECT_GT(fields, 1000u);
    EXPECT_GT(raws, 1000u);
    EXPECT_GT(targets, 200u);
}

// The type and field name of a node of each kind, as scripts find them.
TEST(TreeJsonTest, EachKindOfNodeHasItsTypeAndFieldName) {
    struct Row {
        const char* fixture;
        std::vector<std::string> path;  // labels from the top; "#n" takes the n-th child
        const char* type;
        const char* field;  // "" for none
    };
    const Row rows[] = {
        {"sample.obj", {"COFF Header"}, "record", ""},
        {"sample.obj", {"COFF Header", "WORD Machine"}, "u16", "Machine"},
        {"sample.obj", {"COFF Header", "DWORD TimeDateStamp"}, "u32", "TimeDateStamp"},
        {"sample.obj", {"Section Table"}, "table", ""},
        {"sample.obj", {"Section Table", ".text"}, "record", ""},
        {"sample.obj", {"Section Table", ".text", "BYTE[] Name"}, "text", "Name"},
        {"sample.obj", {"Section Table", ".text", "union Misc"}, "u32", "Misc"},
        {"sample.obj", {"Symbol Table", "#0", "SHORT SectionNumber"}, "i16", "SectionNumber"},
        {"sample.obj", {"Symbol Table", "#0", "BYTE StorageClass"}, "u8", "StorageClass"},
        {"sample.obj", {"Symbol Table", "#0", "#0"}, "record", ""},
        {"sample.obj", {"Symbol Table", "#0", "#0", "Section Definition"}, "record", ""},
        {"sample.obj", {"Symbol Table", "#0", "#0", "Section Definition", "DWORD Length"}, "u32", "Length"},
        {"sample.obj", {"Symbol Table", "#0", "#0", "Section Definition", "BYTE[] Unused"}, "bytes", "Unused"},
        {"sample.obj", {"Section Data"}, "group", ""},
        {"sample.obj", {"Section Data", ".text"}, "group", ""},
        {"sample.obj", {"Section Data", ".text", "Raw Data"}, "data", ""},
        {"sample.obj", {"Section Data", ".text", "Relocations"}, "table", ""},
        {"sample.obj", {"Section Data", ".text", "Relocations", "Relocation 0"}, "record", ""},
        {"sample.obj", {"Section Data", ".text", "Relocations", "Relocation 0", "WORD Type"}, "u16", "Type"},
        {"sample.obj", {"String Table"}, "table", ""},
        {"sample.obj", {"String Table", "DWORD Size"}, "u32", "Size"},
        {"sample.obj", {"String Table", "#1"}, "string", ""},
        {"bigobj.obj", {"Big-Obj Header", "BYTE[] ClassID"}, "guid", "ClassID"},
        {"bigobj.obj", {"Big-Obj Header", "WORD Sig2"}, "u16", "Sig2"},
        {"bigobj.obj", {"Symbol Table", "#0", "LONG SectionNumber"}, "i32", "SectionNumber"},
        {"bigobj.obj", {"Symbol Table", ".text", "#0", "Section Definition", "WORD HighNumber"}, "u16", "HighNumber"},
        {"import_short.obj", {"Import Data"}, "group", ""},
        {"import_short.obj", {"Import Data", "DLL Name"}, "string", ""},
        {"mingw_funcs.obj", {"Symbol Table", ".bf", "#0", "Begin/End Function", "#0"}, "bytes", "Unused1"},
        {"mingw_funcs.obj", {"Symbol Table", ".bf", "#0", "Begin/End Function", "#4"}, "bytes", "Unused3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.fixture) + " " + json(row.path).dump());
        const StructureModel model(Held(ReadFileBytes(kFixtures + "/" + row.fixture)));
        const json doc = Document(model, row.fixture);
        const json* node = nullptr;
        const json* nodes = &doc.at("nodes");
        for (const std::string& step : row.path) {
            node = nullptr;
            for (std::size_t k = 0; k < nodes->size(); ++k)
                if (step[0] == '#' ? k == std::stoul(step.substr(1)) : (*nodes)[k].at("label") == step) {
                    node = &(*nodes)[k];
                    break;
                }
            ASSERT_NE(node, nullptr) << step;
            nodes = &node->at("children");
        }
        EXPECT_EQ(node->at("type"), row.type);
        EXPECT_EQ(node->value("field", ""), row.field);
    }
    // A file with problems and unclaimed bytes.
    const StructureModel built(Held(CoffBuilder().Section(".text").Symbol("main").Gap(64).Bytes()));
    const json doc = Document(built, "built.obj");
    std::vector<std::string> seen;
    for (const json& top : doc.at("nodes")) {
        if (top.at("label") != "Problems" && top.at("label") != "Unclaimed Bytes") continue;
        seen.push_back(top.at("label"));
        EXPECT_EQ(top.at("type"), "group");
        EXPECT_EQ(top.at("children")[0].at("type"), top.at("label") == "Problems" ? "problem" : "data");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Unclaimed Bytes", "Problems"}));
}

// The document's head: what the file is, its size, its path as given and its count of problems.
TEST(TreeJsonTest, TheDocumentSaysWhatTheFileIs) {
    struct Row {
        const char* what;
        std::string bytes;
        const char* kind;
    };
    const Row rows[] = {
        {"a COFF object", ReadFileBytes(kFixtures + "/sample.obj"), "coff"},
        {"a big-obj object", ReadFileBytes(kFixtures + "/bigobj.obj"), "bigobj"},
        {"an import object", ReadFileBytes(kFixtures + "/import_short.obj"), "import"},
        {"a /GL object", AnonymousObject(kClGlClassId, 100, 100), "cl-gl"},
        {"another anonymous header", AnonymousObject(kOtherClassId, 0, 0), "anonymous"},
        {"text", "just some notes\n", "notcoff"},
        {"nothing", "", "notcoff"},
        {"a COFF object cut short", ReadFileBytes(kFixtures + "/sample.obj").substr(0, 300), "coff"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const StructureModel model(Held(row.bytes));
        const json doc = Document(model, "../objects/a b.obj");
        EXPECT_EQ(doc.at("format"), "marrowscope-tree");
        EXPECT_EQ(doc.at("version"), 1);
        EXPECT_EQ(doc.at("file"), "../objects/a b.obj");
        EXPECT_EQ(doc.at("size"), row.bytes.size());
        EXPECT_EQ(doc.at("kind"), row.kind);
        std::size_t problems = 0;
        for (const json& top : doc.at("nodes"))
            if (top.at("label") == "Problems") problems = top.at("children").size();
        EXPECT_EQ(doc.at("problems"), problems);
        EXPECT_EQ(problems, model.ProblemCount());
    }
}

// 复制为 JSON: the same document, with the node and its subtree as its only top-level node.
TEST(TreeJsonTest, ACopiedSubtreeIsTheDocumentWithThatNodeAlone) {
    const StructureModel model(Held(ReadFileBytes(kFixtures + "/sample.obj")));
    json whole = Document(model, "/tmp/sample.obj");
    const Id symbols = model.Child(platform::TreeSource::kRoot, 2);
    const Id field = model.Child(model.Child(symbols, 0), 1);
    for (const auto& [node, expected] :
         {std::pair{symbols, whole["nodes"][2]}, std::pair{field, whole["nodes"][2]["children"][0]["children"][1]}}) {
        json copied = json::parse(ModelSubtreeJson(model, "/tmp/sample.obj", node));
        ASSERT_EQ(copied["nodes"].size(), 1u);
        EXPECT_EQ(copied["nodes"][0], expected);
        copied["nodes"] = whole["nodes"];
        EXPECT_EQ(copied, whole);
    }
    EXPECT_EQ(json::parse(ModelSubtreeJson(model, "/tmp/sample.obj", platform::TreeSource::kRoot)), whole);
}

}  // namespace
