// The structure model on arbitrary bytes: every node's parent and row lead back to it, no node
// lies past the end of the bytes, values are made without reading past them, values and labels
// are well-formed UTF-8, the node under each byte holds it, every link names a real node, and the
// JSON document of the whole tree parses back to the text dump's lines.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../tests/tree/json_lines.h"
#include "check.h"
#include "tree/dump.h"
#include "tree/structure_model.h"
#include "utf8.h"

namespace {

using Id = platform::TreeSource::Id;

using fuzz_check::Check;

// The nodes of a tree can run to millions (a header may announce them); these many are enough
// to cover every kind.
constexpr std::size_t kMaxNodes = 4000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const StructureModel model(platform::SharedBytes::Copy({data, size}));
    std::size_t nodes = 0;
    std::vector<Id> stack{platform::TreeSource::kRoot};
    while (!stack.empty() && nodes < kMaxNodes) {
        const Id parent = stack.back();
        stack.pop_back();
        const std::uint32_t n = model.ChildCount(parent);
        for (std::uint32_t row = 0; row < n && nodes < kMaxNodes; ++row, ++nodes) {
            const Id child = model.Child(parent, row);
            Check(model.Parent(child) == parent, "Parent does not lead back");
            Check(model.Row(child) == row, "Row does not lead back");
            Check(fuzz_text::IsUtf8(model.Label(child)), "a label that is not UTF-8");
            Check(fuzz_text::IsUtf8(model.Value(child)), "a value that is not UTF-8");
            Check(model.Range(child).End() <= size, "a node past the end of the file");
            const Id link = model.LinkTarget(child);
            if (link != platform::TreeSource::kRoot) {
                const Id up = model.Parent(link);
                Check(model.Child(up, model.Row(link)) == link, "a link to no node");
            }
            stack.push_back(child);
        }
    }
    for (std::uint32_t offset = 0; offset < size && offset < 1024; ++offset) {
        const Id at = model.NodeAt(offset);
        const platform::ByteRange r = model.Range(at);
        Check(at != platform::TreeSource::kRoot && offset >= r.first && offset < r.End(),
              "NodeAt names a node that does not hold the byte");
    }
    std::uint64_t unclaimed = 0;
    for (const platform::ByteRange& r : model.UnclaimedRanges()) {
        Check(r.End() <= size && r.first >= unclaimed, "unclaimed ranges out of order or past the end");
        unclaimed = r.End();
    }

    // The whole tree as text and as JSON, when it is small enough to write twice.
    if (nodes < kMaxNodes) {
        std::ostringstream text, json;
        WriteModelDump(model, text, true);
        WriteModelJson(model, "fuzz.obj", json);
        const nlohmann::json doc = nlohmann::json::parse(json.str());
        Check(testing_dump::JsonDocumentLines(doc) == text.str(), "the JSON does not give back the text dump");
    }
    return 0;
}
