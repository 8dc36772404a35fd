// The node list of an image as a tree source, for the tests that compare the two.
#pragma once

#include <vector>

#include "platform/text.h"
#include "platform/tree_source.h"
#include "tree/structure_nodes.h"

// The nodes of BuildStructureNodes as a TreeSource: node i of the list has the id i + 1, labels
// are decoded from code page 936, and no node has a value.
class NodeListSource final : public platform::TreeSource {
public:
    explicit NodeListSource(std::vector<StructureNode> nodes);

    std::uint32_t ChildCount(Id node) const override;
    Id Child(Id parent, std::uint32_t row) const override;
    Id Parent(Id node) const override;
    std::uint32_t Row(Id node) const override;
    std::string Label(Id node) const override;
    std::string Value(Id) const override { return {}; }
    platform::ByteRange Range(Id node) const override;

private:
    bool Has(Id node) const { return node != kRoot && node <= nodes_.size(); }
    const std::vector<Id>& ChildrenOf(Id node) const;

    std::vector<StructureNode> nodes_;
    std::vector<std::vector<Id>> children_;  // [0]: the top level; [i]: node i's
    std::vector<std::uint32_t> rows_;
};

inline NodeListSource::NodeListSource(std::vector<StructureNode> nodes)
    : nodes_(std::move(nodes)), children_(nodes_.size() + 1), rows_(nodes_.size()) {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        // A parent that does not come before its node would make a cycle: such a node is shown at the top.
        const int p = nodes_[i].parent;
        std::vector<Id>& siblings = children_[p >= 0 && static_cast<std::size_t>(p) < i ? p + 1 : 0];
        rows_[i] = static_cast<std::uint32_t>(siblings.size());
        siblings.push_back(i + 1);
    }
}

inline const std::vector<NodeListSource::Id>& NodeListSource::ChildrenOf(Id node) const {
    static const std::vector<Id> none;
    return node == kRoot ? children_[0] : Has(node) ? children_[node] : none;
}

inline std::uint32_t NodeListSource::ChildCount(Id node) const { return static_cast<std::uint32_t>(ChildrenOf(node).size()); }

inline NodeListSource::Id NodeListSource::Child(Id parent, std::uint32_t row) const {
    const std::vector<Id>& list = ChildrenOf(parent);
    return row < list.size() ? list[row] : kRoot;
}

inline NodeListSource::Id NodeListSource::Parent(Id node) const {
    if (!Has(node)) return kRoot;
    const int p = nodes_[node - 1].parent;
    return p >= 0 && static_cast<Id>(p) < node - 1 ? static_cast<Id>(p) + 1 : kRoot;
}

inline std::uint32_t NodeListSource::Row(Id node) const { return Has(node) ? rows_[node - 1] : 0; }

inline std::string NodeListSource::Label(Id node) const {
    return Has(node) ? platform::Cp936ToUtf8(nodes_[node - 1].label) : std::string();
}

inline platform::ByteRange NodeListSource::Range(Id node) const { return Has(node) ? nodes_[node - 1].range : platform::ByteRange{}; }
