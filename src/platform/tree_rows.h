// The rows a tree control shows: its nodes in walk order, skipping what lies under closed nodes.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tree_source.h"

namespace platform {

// Maps the rows of a tree shown with some nodes open to nodes and back. Only the open nodes are
// stored, each with the number of rows it shows below it, so that opening or closing a node with
// a million children costs no more than one with two. A node stays open while a closed ancestor
// hides it, and shows its rows again when that ancestor opens.
class TreeRows {
public:
    using Id = TreeSource::Id;
    // A block of rows that appeared or went: the first of them and how many.
    struct Block {
        std::uint64_t first = 0;
        std::uint64_t count = 0;
    };

    // Everything closed; source (not owned) must outlive this or be replaced by Reset.
    explicit TreeRows(const TreeSource* source = nullptr);
    // Shows source with the nodes of open (any order, repeats allowed) open; ids the source does
    // not hold are left out.
    void Reset(const TreeSource* source, const std::vector<Id>& open = {});

    std::uint64_t Count() const { return Rows(TreeSource::kRoot); }
    Id IdAt(std::uint64_t row) const;  // kRoot past the last row
    // The row of id, or -1 when it is not shown (a closed ancestor, or not a node of the source).
    std::int64_t RowOf(Id id) const;
    int Depth(Id id) const;  // 0 for a top-level node
    bool IsOpen(Id id) const { return id != TreeSource::kRoot && open_.count(id) != 0; }
    bool IsShown(Id id) const;

    // Opens or closes id (ids the source does not hold are ignored). The block is the rows that
    // appeared (opening) or went (closing); empty when id is hidden or nothing changed.
    Block Open(Id id);
    Block Close(Id id);
    // The rows a shown id shows below itself while open (would show, were it opened): what
    // closing (opening) it removes (adds). kRoot: all rows. Empty when id is hidden.
    Block Below(Id id) const;
    // The source gained a last child of parent (rows of the children of parent are counted anew).
    void ChildAdded(Id parent);

private:
    struct Kid {
        std::uint32_t row;  // among its siblings
        Id id;
    };
    // An open node (or the root): the rows it shows below itself and its open children in row order.
    struct Node {
        std::uint64_t rows = 0;
        std::vector<Kid> kids;
        // before[i]: rows the open kids ahead of kids[i] show below themselves; rebuilt when stale.
        mutable std::vector<std::uint64_t> before;
        mutable bool stale = true;
    };

    std::uint64_t Rows(Id id) const;
    const Node* Find(Id id) const;
    void Prefix(const Node& node) const;
    // Adds delta to the rows of parent and its open ancestors, up to the first closed one.
    void Propagate(Id parent, std::int64_t delta);
    void Link(Id id);
    void Unlink(Id id);

    const TreeSource* source_;
    std::unordered_map<Id, Node> open_;  // the open nodes and the root
    // Open nodes under a closed parent, by parent: linked into it when it opens.
    std::unordered_map<Id, std::vector<Kid>> waiting_;
};

}  // namespace platform
