// The node list of an image as a tree made on demand, for the tree control.
#pragma once

#include <vector>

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
    std::string Value(Id node) const override { return {}; }
    platform::ByteRange Range(Id node) const override;

private:
    bool Has(Id node) const { return node != kRoot && node <= nodes_.size(); }
    const std::vector<Id>& ChildrenOf(Id node) const;

    std::vector<StructureNode> nodes_;
    std::vector<std::vector<Id>> children_;  // [0]: the top level; [i]: node i's
    std::vector<std::uint32_t> rows_;
};
