#include "tree/structure_nodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/coff_image.h"
#include "tree/structure_model.h"

namespace {

using Id = platform::TreeSource::Id;

// Lists a node under parent, then its whole subtree, each node before its children.
void AddSubtree(const StructureModel& model, std::vector<StructureNode>& nodes, Id id, int parent) {
    const int index = static_cast<int>(nodes.size());
    nodes.push_back({parent, model.RawLabel(id), model.Range(id)});
    for (std::uint32_t row = 0, n = model.ChildCount(id); row < n; ++row) AddSubtree(model, nodes, model.Child(id, row), index);
}

int Add(const StructureModel& model, std::vector<StructureNode>& nodes, Id id, int parent) {
    nodes.push_back({parent, model.RawLabel(id), model.Range(id)});
    return static_cast<int>(nodes.size()) - 1;
}

}  // namespace

std::vector<StructureNode> BuildStructureNodes(const StructureModel& model) {
    using Kind = StructureModel::NodeKind;
    std::vector<StructureNode> nodes;
    const std::uint32_t tops = model.ChildCount(platform::TreeSource::kRoot);
    std::uint32_t next = 0;
    if (model.Kind() == ObjectKind::Coff || model.Kind() == ObjectKind::BigObj) {
        // The order the tree has always inserted its nodes in: the three tables, the header's
        // fields, every section node before any section's fields, every symbol record node before
        // any record's fields. What came later (the kind of an auxiliary record, the new tables)
        // follows, so each keeps its place among its siblings.
        Id top[3];
        for (int i = 0; i < 3; ++i) top[i] = model.Child(platform::TreeSource::kRoot, i), Add(model, nodes, top[i], -1);
        next = 3;
        for (std::uint32_t f = 0, n = model.ChildCount(top[0]); f < n; ++f) Add(model, nodes, model.Child(top[0], f), 0);

        std::vector<std::pair<Id, int>> records;  // a record's id and its node
        for (std::uint32_t s = 0, n = model.ChildCount(top[1]); s < n; ++s)
            records.push_back({model.Child(top[1], s), Add(model, nodes, model.Child(top[1], s), 1)});
        for (const auto& [id, index] : records)
            for (std::uint32_t f = 0, n = model.ChildCount(id); f < n; ++f) Add(model, nodes, model.Child(id, f), index);

        records.clear();
        for (std::uint32_t p = 0, n = model.ChildCount(top[2]); p < n; ++p) {
            const Id primary = model.Child(top[2], p);
            const int index = Add(model, nodes, primary, 2);
            records.push_back({primary, index});
            for (std::uint32_t c = 0, m = model.ChildCount(primary); c < m; ++c) {
                const Id aux = model.Child(primary, c);
                if (StructureModel::KindOf(aux) != Kind::Symbol) break;
                records.push_back({aux, Add(model, nodes, aux, index)});
            }
        }
        for (const auto& [id, index] : records)
            for (std::uint32_t c = 0, m = model.ChildCount(id); c < m; ++c)
                if (const Id child = model.Child(id, c); StructureModel::KindOf(child) == Kind::SymbolField) Add(model, nodes, child, index);
        for (const auto& [id, index] : records)
            for (std::uint32_t c = 0, m = model.ChildCount(id); c < m; ++c)
                if (const Id child = model.Child(id, c); StructureModel::KindOf(child) == Kind::AuxKind)
                    AddSubtree(model, nodes, child, index);
    }
    for (; next < tops; ++next) AddSubtree(model, nodes, model.Child(platform::TreeSource::kRoot, next), -1);
    return nodes;
}

std::vector<StructureNode> BuildStructureNodes(const CoffImage& image) {
    return BuildStructureNodes(StructureModel(image.Shared()));
}

std::vector<DisplayedNode> DisplayOrder(const std::vector<StructureNode>& nodes) {
    const int n = static_cast<int>(nodes.size());
    // Children as lists linked from the last one back, so that pushing them onto the stack in
    // that order pops them in insertion order. A parent index that does not come before its
    // node would make a cycle, so such a node is shown at the top level.
    std::vector<int> lastChild(n, -1), previousSibling(n, -1);
    std::vector<int> roots;
    for (int i = 0; i < n; ++i) {
        const int p = nodes[i].parent;
        if (p < 0 || p >= i) {
            roots.push_back(i);
            continue;
        }
        previousSibling[i] = lastChild[p];
        lastChild[p] = i;
    }
    std::vector<DisplayedNode> order;
    order.reserve(n);
    std::vector<DisplayedNode> stack;
    for (int r : roots) {
        stack.push_back({r, 0});
        while (!stack.empty()) {
            const DisplayedNode top = stack.back();
            stack.pop_back();
            order.push_back(top);
            for (int c = lastChild[top.index]; c >= 0; c = previousSibling[c]) stack.push_back({c, top.depth + 1});
        }
    }
    return order;
}
