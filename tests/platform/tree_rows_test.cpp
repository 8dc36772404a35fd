// The rows of a tree with some nodes open, checked against a walk of the whole tree after every
// step: each row's node, each node's row, and the blocks of rows that opening and closing report.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "platform/tree_rows.h"
#include "platform/tree_source.h"

namespace {

using platform::TreeRows;
using platform::TreeSource;
using Id = TreeSource::Id;

// A tree grown a node at a time: node n is the n-th added, the last child of its parent.
class ListedTree final : public TreeSource {
public:
    explicit ListedTree(const std::vector<Id>& parents = {}) {
        for (Id p : parents) Add(p);
    }
    Id Add(Id parent) {
        const Id id = parent_.size();
        parent_.push_back(parent);
        kids_.emplace_back();
        kids_[parent].push_back(id);
        return id;
    }
    Id Size() const { return parent_.size() - 1; }
    // Ids it does not hold have no children and stand past the last top-level node.
    std::uint32_t ChildCount(Id node) const override {
        return node < kids_.size() ? static_cast<std::uint32_t>(kids_[node].size()) : 0;
    }
    Id Child(Id parent, std::uint32_t row) const override { return kids_[parent][row]; }
    Id Parent(Id node) const override { return node < parent_.size() ? parent_[node] : kRoot; }
    std::uint32_t Row(Id node) const override {
        if (node >= parent_.size()) return ChildCount(kRoot);
        const auto& siblings = kids_[parent_[node]];
        return static_cast<std::uint32_t>(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
    }
    std::string Label(Id) const override { return {}; }
    std::string Value(Id) const override { return {}; }
    platform::ByteRange Range(Id) const override { return {}; }

private:
    std::vector<Id> parent_{TreeSource::kRoot};
    std::vector<std::vector<Id>> kids_{1};
};

std::vector<Id> Walk(const ListedTree& tree, const std::set<Id>& open, Id at = TreeSource::kRoot) {
    std::vector<Id> rows;
    for (std::uint32_t r = 0; r < tree.ChildCount(at); ++r) {
        const Id kid = tree.Child(at, r);
        rows.push_back(kid);
        if (open.count(kid)) {
            const std::vector<Id> below = Walk(tree, open, kid);
            rows.insert(rows.end(), below.begin(), below.end());
        }
    }
    return rows;
}

void ExpectSame(const TreeRows& rows, const ListedTree& tree, const std::set<Id>& open, const std::string& step) {
    const std::vector<Id> walk = Walk(tree, open);
    ASSERT_EQ(rows.Count(), walk.size()) << step;
    for (std::size_t r = 0; r < walk.size(); ++r) ASSERT_EQ(rows.IdAt(r), walk[r]) << step << " row " << r;
    EXPECT_EQ(rows.IdAt(walk.size()), TreeSource::kRoot) << step;
    for (Id id = 1; id <= tree.Size(); ++id) {
        const auto at = std::find(walk.begin(), walk.end(), id);
        const std::int64_t expected = at == walk.end() ? -1 : at - walk.begin();
        ASSERT_EQ(rows.RowOf(id), expected) << step << " node " << id;
        ASSERT_EQ(rows.IsOpen(id), open.count(id) != 0) << step << " node " << id;
    }
}

// What a step should report: the rows that appeared or went, as the walks before and after show.
TreeRows::Block Changed(const std::vector<Id>& before, const std::vector<Id>& after) {
    const std::vector<Id>& longer = before.size() > after.size() ? before : after;
    const std::vector<Id>& shorter = before.size() > after.size() ? after : before;
    if (longer.size() == shorter.size()) return {};
    std::size_t first = 0;
    while (first < shorter.size() && shorter[first] == longer[first]) ++first;
    return {first, longer.size() - shorter.size()};
}

//          1            5        9
//        / | \         / \       |
//       2  3  4       6   7      10
//          |              |
//          11            8
const std::vector<Id> kParents = {0, 1, 1, 1, 0, 5, 5, 7, 0, 9, 3};

TEST(TreeRowsTest, OpeningAndClosingMatchAWalkOfTheTree) {
    const ListedTree tree(kParents);
    struct Step {
        bool open;
        Id id;
    };
    // Opening under a closed parent shows nothing until the parent opens; a closed node keeps
    // the open nodes under it open; repeats and the root change nothing.
    const std::vector<Step> steps = {
        {true, 3},  {true, 1},  {true, 7}, {true, 5},  {true, 9},  {false, 1}, {true, 11}, {true, 1},
        {true, 1},  {false, 5}, {true, 5}, {false, 7}, {true, 0},  {false, 0}, {false, 2}, {true, 2},
        {false, 3}, {false, 9}, {true, 8}, {true, 7},  {false, 1}, {false, 5}, {true, 99},
    };
    TreeRows rows(&tree);
    std::set<Id> open;
    ExpectSame(rows, tree, open, "closed");
    for (const Step& s : steps) {
        const std::string name = (s.open ? "open " : "close ") + std::to_string(s.id);
        const std::vector<Id> before = Walk(tree, open);
        const TreeRows::Block below = rows.Below(s.id);
        const TreeRows::Block block = s.open ? rows.Open(s.id) : rows.Close(s.id);
        if (s.id >= 1 && s.id <= tree.Size() && s.open) open.insert(s.id);
        if (!s.open) open.erase(s.id);
        const TreeRows::Block expected = Changed(before, Walk(tree, open));
        EXPECT_EQ(block.count, expected.count) << name;
        if (expected.count) {
            EXPECT_EQ(block.first, expected.first) << name;
            // Told beforehand, as an item model must announce the rows it adds or removes.
            EXPECT_EQ(below.first, block.first) << name;
            EXPECT_EQ(below.count, block.count) << name;
        }
        ExpectSame(rows, tree, open, name);
    }
}

// A reset takes the open nodes at once, in any order, and leaves out what the source lacks.
TEST(TreeRowsTest, ResetOpensAllGivenNodesAtOnce) {
    const ListedTree tree(kParents);
    TreeRows rows;
    EXPECT_EQ(rows.Count(), 0u);
    EXPECT_EQ(rows.IdAt(0), TreeSource::kRoot);
    EXPECT_EQ(rows.RowOf(1), -1);
    const std::vector<std::vector<Id>> cases = {{}, {8, 7, 5, 11, 3, 1}, {11, 7, 99, 0, 7}, {5, 9, 1}, {7, 8}};
    for (const auto& ids : cases) {
        rows.Reset(&tree, ids);
        std::set<Id> open;
        std::copy_if(ids.begin(), ids.end(), std::inserter(open, open.end()),
                     [&](Id id) { return id >= 1 && id <= tree.Size(); });
        ExpectSame(rows, tree, open, "reset " + std::to_string(ids.size()));
        EXPECT_EQ(rows.Depth(8), 2);
        EXPECT_EQ(rows.Depth(1), 0);
    }
}

TEST(TreeRowsTest, AChildAddedToTheSourceIsCounted) {
    ListedTree tree({0, 1});
    TreeRows rows(&tree);
    rows.Open(1);
    std::set<Id> open{1};
    for (Id parent : {Id{1}, Id{0}, Id{2}, Id{1}}) {
        tree.Add(parent);
        rows.ChildAdded(parent);
        ExpectSame(rows, tree, open, "added under " + std::to_string(parent));
    }
    rows.Open(2);
    open.insert(2);
    ExpectSame(rows, tree, open, "opened 2");
}

// Random trees and steps, many nodes open at once, as a filter leaves them.
TEST(TreeRowsTest, RandomStepsMatchAWalkOfTheTree) {
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        std::vector<Id> parents;
        for (Id id = 1; id <= 120; ++id)
            parents.push_back(std::uniform_int_distribution<Id>(0, id / 3)(random) * (id % 7 != 0));
        const ListedTree tree(parents);
        TreeRows rows(&tree);
        std::set<Id> open;
        for (int step = 0; step < 60; ++step) {
            const Id id = std::uniform_int_distribution<Id>(1, tree.Size())(random);
            const bool opening = std::bernoulli_distribution(0.7)(random);
            const std::vector<Id> before = Walk(tree, open);
            const TreeRows::Block block = opening ? rows.Open(id) : rows.Close(id);
            if (opening) open.insert(id);
            if (!opening) open.erase(id);
            const TreeRows::Block expected = Changed(before, Walk(tree, open));
            ASSERT_EQ(block.count, expected.count) << round << ":" << step;
            if (expected.count) {
                ASSERT_EQ(block.first, expected.first) << round << ":" << step;
            }
        }
        ExpectSame(rows, tree, open, "round " + std::to_string(round));
        rows.Reset(&tree, std::vector<Id>(open.begin(), open.end()));
        ExpectSame(rows, tree, open, "reset, round " + std::to_string(round));
    }
}

}  // namespace
