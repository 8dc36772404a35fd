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
// The text with its ASCII letters in lower case: a needle for ContainsFolded.
std::string FoldAscii(std::string_view text);

// Which nodes of a source hold a text in their label or value, for FilteredSource. The answer
// of Matches is exact; the other two may only leave out nodes with no match in or below them.
class NodeMatcher {
public:
    using Id = platform::TreeSource::Id;
    virtual ~NodeMatcher() = default;
    virtual bool Matches(Id node) = 0;
    // False when no node below node matches (its own texts aside).
    virtual bool AnyBelow(Id /*node*/) { return true; }
    // The first row in [row, end) of parent's children (row < end) whose node matches or may
    // have a match below it; end when there is none.
    virtual std::uint32_t NextCandidate(Id /*parent*/, std::uint32_t row, std::uint32_t /*end*/) { return row; }
};

// Matches by the texts a function gives for a node, for any source.
class TextMatcher final : public NodeMatcher {
public:
    using Texts = std::function<void(Id node, std::string& label, std::string& value)>;
    TextMatcher(Texts texts, std::string_view text) : texts_(std::move(texts)), needle_(FoldAscii(text)) {}
    bool Matches(Id node) override;

private:
    Texts texts_;
    std::string needle_, label_, value_;
};

// The nodes of a source whose label or value contains a text (ASCII letters in either case),
// with their ancestors, as a source of its own: the same ids, places among kept siblings. Only
// the first maxMatches matches in display order are kept (a short text may match nearly every
// node of a big file); Truncated() tells whether more were left out. The walk over the base
// looks at nodesNow nodes at first and goes on with Resume; until it is done the source holds
// nothing. A matcher that knows the base may let the walk pass over nodes with no match.
class FilteredSource final : public platform::TreeSource {
public:
    // The texts of a node: its label and its value (by default base's Label and Value).
    using Texts = TextMatcher::Texts;
    static constexpr std::size_t kMaxMatches = 100000;
    static constexpr std::size_t kAll = static_cast<std::size_t>(-1);
    FilteredSource(std::shared_ptr<const platform::TreeSource> base, std::string_view text, Texts texts = {},
                   std::size_t maxMatches = kMaxMatches, std::size_t nodesNow = kAll);
    // The matcher decides which nodes match (for the text it was made for).
    FilteredSource(std::shared_ptr<const platform::TreeSource> base, std::unique_ptr<NodeMatcher> matcher,
                   std::size_t maxMatches = kMaxMatches, std::size_t nodesNow = kAll);
    // Looks at up to nodes more nodes (those passed over count); true when the walk is done.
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
        bool skip;  // nothing below matches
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
    std::unique_ptr<NodeMatcher> matcher_;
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
