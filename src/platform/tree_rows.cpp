#include "tree_rows.h"

#include <algorithm>

#include "controls.h"

namespace platform {

namespace {

// The first kid at or after row.
template <class Kids>
auto KidAt(Kids& kids, std::uint32_t row) {
    return std::lower_bound(kids.begin(), kids.end(), row,
                            [](const auto& kid, std::uint32_t r) { return kid.row < r; });
}

}  // namespace

TreeRows::TreeRows(const TreeSource* source) { Reset(source); }

void TreeRows::Reset(const TreeSource* source, const std::vector<Id>& open) {
    source_ = source;
    open_.clear();
    waiting_.clear();
    open_[TreeSource::kRoot].rows = source ? source->ChildCount(TreeSource::kRoot) : 0;
    if (!source) return;
    // Built in one go: every node counts its children, then the deepest first add what they show
    // to their parents, so each parent is complete before it is added to its own.
    std::vector<std::pair<int, Id>> byDepth;
    byDepth.reserve(open.size());
    for (Id id : open) {
        if (id == TreeSource::kRoot || open_.count(id) || !SourceHolds(*source, id)) continue;
        open_[id].rows = source->ChildCount(id);
        byDepth.emplace_back(Depth(id), id);
    }
    std::sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, id] : byDepth) {
        const Id parent = source->Parent(id);
        const Kid kid{source->Row(id), id};
        auto up = open_.find(parent);
        if (up == open_.end()) {
            waiting_[parent].push_back(kid);
            continue;
        }
        up->second.kids.push_back(kid);
        up->second.rows += open_[id].rows;
    }
    const auto byRow = [](const Kid& a, const Kid& b) { return a.row < b.row; };
    for (auto& [id, node] : open_) std::sort(node.kids.begin(), node.kids.end(), byRow);
    for (auto& [id, kids] : waiting_) std::sort(kids.begin(), kids.end(), byRow);
}

const TreeRows::Node* TreeRows::Find(Id id) const {
    const auto it = open_.find(id);
    return it == open_.end() ? nullptr : &it->second;
}

std::uint64_t TreeRows::Rows(Id id) const {
    const Node* node = Find(id);
    return node ? node->rows : 0;
}

void TreeRows::Prefix(const Node& node) const {
    if (!node.stale) return;
    node.before.resize(node.kids.size());
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < node.kids.size(); ++i) {
        node.before[i] = sum;
        sum += Rows(node.kids[i].id);
    }
    node.stale = false;
}

TreeRows::Id TreeRows::IdAt(std::uint64_t row) const {
    if (!source_ || row >= Count()) return TreeSource::kRoot;
    Id at = TreeSource::kRoot;
    for (;;) {
        const Node& node = *Find(at);
        Prefix(node);
        // Kid i stands at row kids[i].row + before[i] of its parent's block: find the last at or
        // before the row sought.
        std::size_t lo = 0, hi = node.kids.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (node.kids[mid].row + node.before[mid] <= row) lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == 0) return source_->Child(at, static_cast<std::uint32_t>(row));
        const Kid& kid = node.kids[lo - 1];
        const std::uint64_t place = kid.row + node.before[lo - 1];
        if (row == place) return kid.id;
        const std::uint64_t inside = Rows(kid.id);
        if (row - place - 1 < inside) {
            at = kid.id;
            row -= place + 1;
            continue;
        }
        return source_->Child(at, static_cast<std::uint32_t>(row - node.before[lo - 1] - inside));
    }
}

std::int64_t TreeRows::RowOf(Id id) const {
    if (!source_ || !SourceHolds(*source_, id)) return -1;
    std::uint64_t row = 0;
    for (Id at = id; at != TreeSource::kRoot;) {
        const Id parent = source_->Parent(at);
        const Node* node = Find(parent);
        if (!node) return -1;
        Prefix(*node);
        const std::uint32_t r = source_->Row(at);
        const auto kid = KidAt(node->kids, r);
        const std::size_t i = static_cast<std::size_t>(kid - node->kids.begin());
        // What the open kids ahead of this one show below themselves.
        const std::uint64_t ahead = i < node->kids.size() ? node->before[i]
                                    : i == 0              ? 0
                                                          : node->before[i - 1] + Rows(node->kids[i - 1].id);
        row += r + ahead + (parent != TreeSource::kRoot ? 1 : 0);
        at = parent;
    }
    return static_cast<std::int64_t>(row);
}

int TreeRows::Depth(Id id) const {
    int depth = 0;
    if (!source_) return depth;
    for (Id at = source_->Parent(id); at != TreeSource::kRoot; at = source_->Parent(at)) ++depth;
    return depth;
}

bool TreeRows::IsShown(Id id) const { return RowOf(id) >= 0; }

void TreeRows::Propagate(Id parent, std::int64_t delta) {
    for (Id at = parent;; at = source_->Parent(at)) {
        const auto it = open_.find(at);
        if (it == open_.end()) return;
        it->second.rows = static_cast<std::uint64_t>(static_cast<std::int64_t>(it->second.rows) + delta);
        it->second.stale = true;  // one of its kids changed what it shows
        if (at == TreeSource::kRoot) return;
    }
}

void TreeRows::Link(Id id) {
    const Id parent = source_->Parent(id);
    const Kid kid{source_->Row(id), id};
    const auto up = open_.find(parent);
    std::vector<Kid>& kids = up != open_.end() ? up->second.kids : waiting_[parent];
    if (up != open_.end()) up->second.stale = true;
    kids.insert(KidAt(kids, kid.row), kid);
}

void TreeRows::Unlink(Id id) {
    const Id parent = source_->Parent(id);
    const auto up = open_.find(parent);
    if (up != open_.end()) {
        auto& kids = up->second.kids;
        const auto at = KidAt(kids, source_->Row(id));
        if (at != kids.end() && at->id == id) kids.erase(at);
        up->second.stale = true;
        return;
    }
    const auto wait = waiting_.find(parent);
    if (wait == waiting_.end()) return;
    const auto at = KidAt(wait->second, source_->Row(id));
    if (at != wait->second.end() && at->id == id) wait->second.erase(at);
    if (wait->second.empty()) waiting_.erase(wait);
}

TreeRows::Block TreeRows::Open(Id id) {
    if (!source_ || id == TreeSource::kRoot || open_.count(id) || !SourceHolds(*source_, id)) return {};
    Node& node = open_[id];
    node.rows = source_->ChildCount(id);
    if (const auto wait = waiting_.find(id); wait != waiting_.end()) {
        node.kids = std::move(wait->second);
        waiting_.erase(wait);
        for (const Kid& kid : node.kids) node.rows += Rows(kid.id);
    }
    Link(id);
    Propagate(source_->Parent(id), static_cast<std::int64_t>(node.rows));
    const std::int64_t at = RowOf(id);
    if (at < 0) return {};
    return {static_cast<std::uint64_t>(at) + 1, node.rows};
}

TreeRows::Block TreeRows::Close(Id id) {
    const auto it = id == TreeSource::kRoot ? open_.end() : open_.find(id);
    if (it == open_.end()) return {};
    const std::int64_t at = RowOf(id);
    const std::uint64_t rows = it->second.rows;
    Unlink(id);
    Propagate(source_->Parent(id), -static_cast<std::int64_t>(rows));
    if (!it->second.kids.empty()) waiting_[id] = std::move(it->second.kids);
    open_.erase(it);
    if (at < 0) return {};
    return {static_cast<std::uint64_t>(at) + 1, rows};
}

TreeRows::Block TreeRows::Below(Id id) const {
    if (id == TreeSource::kRoot) return {0, Count()};
    const std::int64_t at = RowOf(id);
    if (at < 0) return {};
    std::uint64_t rows = Rows(id);
    if (!IsOpen(id)) {
        rows = source_->ChildCount(id);
        if (const auto wait = waiting_.find(id); wait != waiting_.end())
            for (const Kid& kid : wait->second) rows += Rows(kid.id);
    }
    return {static_cast<std::uint64_t>(at) + 1, rows};
}

void TreeRows::ChildAdded(Id parent) {
    if (source_) Propagate(parent, 1);
}

}  // namespace platform
