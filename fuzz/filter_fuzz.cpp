// The tree's filter on arbitrary bytes and texts: the structure model's matcher keeps exactly
// the nodes that matching every node's label and value texts keeps, in the same places, with the
// same count and the same cut when there are too many. Input: the object's bytes, then the text,
// then the text's length as one byte (so that an object's own last bytes, its names, make texts).
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "check.h"
#include "tree/structure_matcher.h"
#include "tree/structure_model.h"
#include "tree/tree_query.h"

namespace {

using Id = platform::TreeSource::Id;

using fuzz_check::Check;

// Every kept node with its parent and place, in display order.
std::vector<std::tuple<Id, Id, std::uint32_t>> Kept(const FilteredSource& filtered) {
    std::vector<std::tuple<Id, Id, std::uint32_t>> out;
    std::vector<Id> stack{platform::TreeSource::kRoot};
    while (!stack.empty()) {
        const Id node = stack.back();
        stack.pop_back();
        if (node != platform::TreeSource::kRoot) out.emplace_back(node, filtered.Parent(node), filtered.Row(node));
        for (std::uint32_t row = filtered.ChildCount(node); row-- > 0;) stack.push_back(filtered.Child(node, row));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size - 1 < data[size - 1]) return 0;
    const std::size_t objectSize = size - 1 - data[size - 1];
    const std::string text(reinterpret_cast<const char*>(data + objectSize), data[size - 1]);
    auto model = std::make_shared<const StructureModel>(platform::SharedBytes::Copy({data, objectSize}));
    // Small objects only: the reference reads every node's texts.
    std::size_t nodes = 0;
    model->Walk([&](Id, int) { ++nodes; });
    if (nodes > 20000) return 0;
    for (std::size_t most : {FilteredSource::kMaxMatches, std::size_t{3}}) {
        const FilteredSource texts(model, text, {}, most);
        const FilteredSource fast(model, MakeStructureMatcher(*model, text), most);
        Check(fast.MatchCount() == texts.MatchCount(), "another count of matches");
        Check(fast.Truncated() == texts.Truncated(), "another cut");
        Check(Kept(fast) == Kept(texts), "other nodes kept");
    }
    return 0;
}
