// What the tree pane asks of a tree made on demand, answered from its nodes alone: the node
// holding a byte, a filtered view, and a subtree as text or JSON.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/tree_source.h"

using NodeId = platform::TreeSource::Id;

// The deepest node whose range holds the byte at offset (the first such in display order);
// kRoot when none does. A walk of the whole tree, for sources that cannot say it faster.
NodeId FindNodeAt(const platform::TreeSource& source, std::uint32_t offset);

// Whether text contains needle, ignoring the case of ASCII letters; needle must be lower-case.
bool ContainsFolded(std::string_view text, std::string_view needle);

// The nodes of a source whose label or value contains a text (ASCII letters in either case),
// with their ancestors, as a source of its own: the same ids, places among kept siblings. Only
// the first maxMatches matches in display order are kept (a short text may match nearly every
// node of a big file); Truncated() tells whether more were left out. The walk over the base
// looks at nodesNow nodes at first and goes on with Resume; until it is done the source holds
// nothing.
class FilteredSource final : public platform::TreeSource {
public:
    // The texts of a node: its label and its value (by default base's Label and Value).
    using Texts = std::function<void(Id node, std::string& label, std::string& value)>;
    static constexpr std::size_t kMaxMatches = 100000;
    static constexpr std::size_t kAll = static_cast<std::size_t>(-1);
    FilteredSource(std::shared_ptr<const platform::TreeSource> base, std::string_view text, Texts texts = {},
                   std::size_t maxMatches = kMaxMatches, std::size_t nodesNow = kAll);
    // Looks at up to nodes more nodes; true when the walk is done.
    bool Resume(std::size_t nodes);
    bool Done() const { return stack_.empty(); }

    std::uint32_t ChildCount(Id node) const override;
    Id Child(Id parent, std::uint32_t row) const override;
    Id Parent(Id node) const override;
    std::uint32_t Row(Id node) const override;
    std::string Label(Id node) const override { return base_->Label(node); }
    std::string Value(Id node) const override { return base_->Value(node); }
    platform::ByteRange Range(Id node) const override { return base_->Range(node); }

    std::size_t MatchCount() const { return matches_; }
    bool Truncated() const { return truncated_; }
    std::size_t NodeCount() const { return entries_.size() - 1; }  // matches and their ancestors
    // The kept nodes that have kept children, top first.
    std::vector<Id> Parents() const;

private:
    struct Frame {
        Id id;
        std::uint32_t next, count;
        bool matched;
        std::size_t pending;
    };
    struct Entry {
        Id id;
        std::uint32_t parent;      // entry index
        std::uint32_t row;
        std::uint32_t firstChild;  // into children_
        std::uint32_t childCount;
    };
    const Entry* Find(Id node) const;
    void Adopt(std::uint32_t parent, std::size_t from);

    std::shared_ptr<const platform::TreeSource> base_;
    Texts texts_;
    std::string needle_;
    std::size_t maxMatches_;
    std::vector<Frame> stack_;
    std::vector<std::uint32_t> pending_;
    std::vector<Entry> entries_;      // [0]: the root
    std::vector<std::uint32_t> children_;  // entry indexes, siblings together
    std::unordered_map<Id, std::uint32_t> index_;
    std::size_t matches_ = 0;
    bool truncated_ = false;
};

// A node and its subtree, one node a line, two spaces per level below it: label, value, the
// offset as 0x and 8 upper-case hex digits and the length as 0x and upper-case hex, separated
// by tabs. Control characters in labels and values are written as \xNN.
std::string SubtreeText(const platform::TreeSource& source, NodeId node);

// A node and its subtree as JSON: {"label", "value", "offset", "length", "children": [...]}.
std::string SubtreeJson(const platform::TreeSource& source, NodeId node);

// The labels from the top down to node, joined by sep.
std::string NodePath(const platform::TreeSource& source, NodeId node, std::string_view sep = " \u203A ");
