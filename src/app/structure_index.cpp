#include "app/structure_index.h"

#include <cstdio>

#include "model/coff_image.h"
#include "platform/text.h"

void StructureIndex::Rebuild(const CoffImage& image) {
    nodes_.clear();
    depth_.clear();
    if (!image.m_file.IsOpen()) return;
    nodes_ = BuildStructureNodes(image);
    depth_.reserve(nodes_.size());
    for (const StructureNode& n : nodes_) depth_.push_back(n.parent >= 0 ? depth_[n.parent] + 1 : 0);
}

int StructureIndex::NodeAt(std::uint32_t offset) const {
    int best = kNone;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const platform::ByteRange& r = nodes_[i].range;
        if (offset < r.first || offset >= r.End()) continue;
        if (best == kNone || depth_[i] > depth_[best]) best = static_cast<int>(i);
    }
    return best;
}

std::string StructureIndex::Path(int node) const {
    std::string path;
    for (int n = node; n >= 0 && static_cast<std::size_t>(n) < nodes_.size(); n = nodes_[n].parent) {
        const std::string label = platform::Cp936ToUtf8(nodes_[n].label);
        path = path.empty() ? label : label + " › " + path;
    }
    return path;
}

std::string StructureIndex::Value(int) const { return {}; }

platform::ByteRange StructureIndex::Range(int node) const {
    return node >= 0 && static_cast<std::size_t>(node) < nodes_.size() ? nodes_[node].range : platform::ByteRange{};
}

std::vector<platform::ByteRange> StructureIndex::UnclaimedRanges() const { return {}; }

std::size_t StructureIndex::ProblemCount() const { return 0; }

std::string StructureIndex::HoverText(std::uint32_t offset) const {
    const int node = NodeAt(offset);
    if (node == kNone) return HoverTextFor({}, {}, offset, offset);
    return HoverTextFor(Path(node), Value(node), offset, Range(node).first);
}

std::string StructureIndex::PlaceText(std::uint32_t offset) const {
    const int node = NodeAt(offset);
    if (node == kNone) return {};
    const std::string value = Value(node);
    return value.empty() ? Path(node) : Path(node) + "，值 " + value;
}

std::string HoverTextFor(const std::string& path, const std::string& value, std::uint32_t offset,
                         std::uint32_t nodeFirst) {
    char place[96];
    if (path.empty()) {
        std::snprintf(place, sizeof place, "偏移 0x%X（不属于任何结构）", offset);
        return place;
    }
    std::snprintf(place, sizeof place, "偏移 0x%X（结构内 +0x%X）", offset, offset - nodeFirst);
    std::string text = path;
    if (!value.empty()) text += "\n值：" + value;
    return text + "\n" + place;
}
