#include "tree/tree_query.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"

namespace {

using platform::TreeSource;

constexpr char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Holds(const platform::ByteRange& range, std::uint32_t offset) {
    return offset >= range.first && offset < range.End();
}

// The text with control characters as \xNN, so that one node stays on one line.
void AppendPrintable(std::string& out, std::string_view text) {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            platform::AppendEscapedByte(out, b);
        } else {
            out += c;
        }
    }
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04X", b);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

}  // namespace

NodeId FindNodeAt(const TreeSource& source, std::uint32_t offset) {
    // A child need not lie inside its parent (auxiliary records hang under their primary
    // record), so every node is looked at.
    NodeId found = TreeSource::kRoot;
    int foundDepth = -1;
    struct Frame {
        NodeId id;
        int depth;
    };
    std::vector<Frame> stack{{TreeSource::kRoot, -1}};
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        if (f.id != TreeSource::kRoot && f.depth > foundDepth && Holds(source.Range(f.id), offset)) {
            found = f.id;
            foundDepth = f.depth;
        }
        for (std::uint32_t row = source.ChildCount(f.id); row-- > 0;) stack.push_back({source.Child(f.id, row), f.depth + 1});
    }
    return found;
}

bool ContainsFolded(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > text.size()) return false;
    const char first = needle[0];
    const std::size_t last = text.size() - needle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (Fold(text[i]) != first) continue;
        std::size_t k = 1;
        while (k < needle.size() && Fold(text[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

std::string FoldAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Fold);
    return out;
}

bool TextMatcher::Matches(Id node) {
    texts_(node, label_, value_);
    return ContainsFolded(label_, needle_) || ContainsFolded(value_, needle_);
}

namespace {
TextMatcher::Texts SourceTexts(const TreeSource& source) {
    return [&source](TreeSource::Id id, std::string& label, std::string& value) {
        label = source.Label(id);
        value = source.Value(id);
    };
}
}  // namespace

FilteredSource::FilteredSource(std::shared_ptr<const TreeSource> base, std::string_view text, Texts texts,
                               std::size_t maxMatches, std::size_t nodesNow)
    : FilteredSource(base, std::make_unique<TextMatcher>(texts ? std::move(texts) : SourceTexts(*base), text),
                     maxMatches, nodesNow) {}

FilteredSource::FilteredSource(std::shared_ptr<const TreeSource> base, std::unique_ptr<NodeMatcher> matcher,
                               std::size_t maxMatches, std::size_t nodesNow)
    : base_(std::move(base)), matcher_(std::move(matcher)), maxMatches_(maxMatches) {
    entries_.push_back({kRoot, 0, 0, 0, 0});
    stack_.push_back({kRoot, 0, base_->ChildCount(kRoot), false, false, 0});
    Resume(nodesNow);
}

void FilteredSource::Adopt(std::uint32_t parent, std::size_t from) {
    entries_[parent].firstChild = static_cast<std::uint32_t>(children_.size());
    entries_[parent].childCount = static_cast<std::uint32_t>(pending_.size() - from);
    for (std::size_t k = from; k < pending_.size(); ++k) {
        entries_[pending_[k]].parent = parent;
        entries_[pending_[k]].row = static_cast<std::uint32_t>(k - from);
        children_.push_back(pending_[k]);
    }
    pending_.resize(from);
}

bool FilteredSource::Resume(std::size_t nodes) {
    if (stack_.empty()) return true;
    // A walk in display order; a node is kept, once its children are done, when it matches or a
    // child was kept. Kept children wait in pending_, those of one parent together.
    for (std::size_t looked = 0; stack_.size() > 1 || stack_.back().next < stack_.back().count;) {
        Frame& top = stack_.back();
        if (top.next == top.count) {
            const Frame done = top;
            stack_.pop_back();
            if (!done.matched && pending_.size() == done.pending) continue;
            const auto entry = static_cast<std::uint32_t>(entries_.size());
            entries_.push_back({done.id, 0, 0, 0, 0});
            index_.emplace(done.id, entry);
            Adopt(entry, done.pending);
            pending_.push_back(entry);
            continue;
        }
        if (truncated_) {
            top.next = top.count;
            continue;
        }
        if (looked == nodes) return false;
        if (top.skip) {
            top.next = top.count;
            continue;
        }
        // Rows the matcher passes over count as looked at, so that a slice stays a slice.
        const std::size_t room = nodes - looked;
        const std::uint32_t end =
            room >= top.count - top.next ? top.count : top.next + static_cast<std::uint32_t>(room);
        const std::uint32_t row = matcher_->NextCandidate(top.id, top.next, end);
        looked += row - top.next;
        top.next = row;
        if (row == end) continue;
        ++looked;
        const Id child = base_->Child(top.id, top.next++);
        const bool matched = matcher_->Matches(child);
        if (matched && matches_ == maxMatches_) {
            // One match more than are kept: the rest is left out, the nodes on the way kept as they are.
            truncated_ = true;
            continue;
        }
        if (matched) ++matches_;
        const std::uint32_t count = base_->ChildCount(child);
        stack_.push_back({child, 0, count, matched, count && !matcher_->AnyBelow(child), pending_.size()});
    }
    Adopt(0, 0);
    stack_.clear();
    matcher_.reset();  // what it keeps to match quickly is no longer needed
    return true;
}

const FilteredSource::Entry* FilteredSource::Find(Id node) const {
    if (node == kRoot) return &entries_[0];
    const auto it = index_.find(node);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

std::uint32_t FilteredSource::ChildCount(Id node) const {
    const Entry* e = Find(node);
    return e ? e->childCount : 0;
}

FilteredSource::Id FilteredSource::Child(Id parent, std::uint32_t row) const {
    const Entry* e = Find(parent);
    return e && row < e->childCount ? entries_[children_[e->firstChild + row]].id : kRoot;
}

FilteredSource::Id FilteredSource::Parent(Id node) const {
    const Entry* e = node == kRoot ? nullptr : Find(node);
    return e ? entries_[e->parent].id : kRoot;
}

std::uint32_t FilteredSource::Row(Id node) const {
    const Entry* e = node == kRoot ? nullptr : Find(node);
    return e ? e->row : 0;
}

std::vector<FilteredSource::Id> FilteredSource::Parents() const {
    std::vector<Id> out;
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const Entry& e = entries_[stack.back()];
        stack.pop_back();
        if (!e.childCount) continue;
        if (e.id != kRoot) out.push_back(e.id);
        for (std::uint32_t k = e.childCount; k-- > 0;) stack.push_back(children_[e.firstChild + k]);
    }
    return out;
}

std::string SubtreeText(const TreeSource& source, NodeId node) {
    std::string out;
    struct Frame {
        NodeId id;
        int depth;
    };
    std::vector<Frame> stack{{node, 0}};
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        out.append(2 * static_cast<std::size_t>(f.depth), ' ');
        AppendPrintable(out, source.Label(f.id));
        out += '\t';
        AppendPrintable(out, source.Value(f.id));
        const platform::ByteRange r = source.Range(f.id);
        char numbers[32];
        std::snprintf(numbers, sizeof numbers, "\t0x%08X\t0x%X\n", static_cast<unsigned>(r.first),
                      static_cast<unsigned>(r.length));
        out += numbers;
        for (std::uint32_t row = source.ChildCount(f.id); row-- > 0;) stack.push_back({source.Child(f.id, row), f.depth + 1});
    }
    return out;
}

std::string SubtreeJson(const TreeSource& source, NodeId node) {
    std::string out;
    // Each frame is a node whose children are being written.
    struct Frame {
        NodeId id;
        std::uint32_t next, count;
    };
    std::vector<Frame> stack;
    auto open = [&](NodeId id) {
        const platform::ByteRange r = source.Range(id);
        out += "{\"label\":";
        AppendJsonString(out, source.Label(id));
        out += ",\"value\":";
        AppendJsonString(out, source.Value(id));
        out += ",\"offset\":" + std::to_string(r.first) + ",\"length\":" + std::to_string(r.length) + ",\"children\":[";
        stack.push_back({id, 0, source.ChildCount(id)});
    };
    open(node);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.count) {
            out += "]}";
            stack.pop_back();
            continue;
        }
        if (top.next) out += ',';
        open(source.Child(top.id, top.next++));
    }
    return out;
}

std::string NodePath(const TreeSource& source, NodeId node, std::string_view sep) {
    std::vector<NodeId> path;
    for (NodeId n = node; n != TreeSource::kRoot; n = source.Parent(n)) path.push_back(n);
    std::string out;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (it != path.rbegin()) out += sep;
        out += source.Label(*it);
    }
    return out;
}
