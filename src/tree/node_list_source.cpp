/*
 * Turns a flat list, in which each node gives its parent's index, into child lists and row numbers
 * once, in the constructor; the queries then look these up, and an unknown id gets an empty, zero
 * or root answer.
 */
#include "tree/node_list_source.h"

#include "platform/text.h"

NodeListSource::NodeListSource(std::vector<StructureNode> nodes)
    : nodes_(std::move(nodes)), children_(nodes_.size() + 1), rows_(nodes_.size()) {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        // A parent that does not come before its node would make a cycle: such a node is shown at the top.
        const int p = nodes_[i].parent;
        // Node 4 with parent 1 goes into children_[2], the list of id 2; with parent -1 or 4 it
        // goes into children_[0].
        std::vector<Id>& siblings = children_[p >= 0 && static_cast<std::size_t>(p) < i ? p + 1 : 0];
        rows_[i] = static_cast<std::uint32_t>(siblings.size());
        siblings.push_back(i + 1);
    }
}

const std::vector<NodeListSource::Id>& NodeListSource::ChildrenOf(Id node) const {
    // Static, so that the reference returned for an unknown id outlives the call.
    static const std::vector<Id> none;
    return node == kRoot ? children_[0] : Has(node) ? children_[node] : none;
}

std::uint32_t NodeListSource::ChildCount(Id node) const { return static_cast<std::uint32_t>(ChildrenOf(node).size()); }

NodeListSource::Id NodeListSource::Child(Id parent, std::uint32_t row) const {
    const std::vector<Id>& list = ChildrenOf(parent);
    return row < list.size() ? list[row] : kRoot;
}

NodeListSource::Id NodeListSource::Parent(Id node) const {
    if (!Has(node)) return kRoot;
    const int p = nodes_[node - 1].parent;
    // Must agree with the constructor's test, so that a node listed at the top also reports kRoot
    // here.
    return p >= 0 && static_cast<Id>(p) < node - 1 ? static_cast<Id>(p) + 1 : kRoot;
}

std::uint32_t NodeListSource::Row(Id node) const { return Has(node) ? rows_[node - 1] : 0; }

std::string NodeListSource::Label(Id node) const {
    return Has(node) ? platform::Cp936ToUtf8(nodes_[node - 1].label) : std::string();
}

platform::ByteRange NodeListSource::Range(Id node) const { return Has(node) ? nodes_[node - 1].range : platform::ByteRange{}; }
