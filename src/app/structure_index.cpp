/*
 * Answers questions about a byte offset by passing them to one shared StructureModel, and joins
 * the answers into the tooltip and the one-line place text. Rebuild picks that model and Clear
 * lets go of it; without one, lookups give kNone, zero or empty results. Ids belong to the current
 * model, so they should not be kept across a Rebuild.
 */
#include "app/structure_index.h"

#include <cstdio>

#include "model/coff_image.h"
#include "tree/structure_model.h"
#include "tree/tree_query.h"

void StructureIndex::Rebuild(const CoffImage& image, std::shared_ptr<const platform::TreeSource> shown) {
    // The cast gives null for a null shown or another kind of source, which also drops the
    // previous file's model.
    model_ = std::dynamic_pointer_cast<const StructureModel>(shown);
    if (!model_ && image.m_file.IsOpen()) model_ = std::make_shared<const StructureModel>(image.Shared());
}

void StructureIndex::Clear() { model_.reset(); }

StructureIndex::Id StructureIndex::NodeAt(std::uint32_t offset) const {
    return model_ ? model_->NodeAt(offset) : kNone;
}

std::string StructureIndex::Path(Id node) const {
    // kNone is the root's id, so the root itself has no path, value or range here.
    return model_ && node != kNone ? NodePath(*model_, node) : std::string();
}

std::string StructureIndex::Value(Id node) const {
    return model_ && node != kNone ? model_->Value(node) : std::string();
}

platform::ByteRange StructureIndex::Range(Id node) const {
    return model_ && node != kNone ? model_->Range(node) : platform::ByteRange{};
}

std::vector<platform::ByteRange> StructureIndex::UnclaimedRanges() const {
    return model_ ? model_->UnclaimedRanges() : std::vector<platform::ByteRange>{};
}

std::size_t StructureIndex::ProblemCount() const { return model_ ? model_->ProblemCount() : 0; }
std::string_view StructureIndex::NotCoffNote() const { return model_ ? model_->NotCoffNote() : std::string_view(); }

std::string StructureIndex::HoverText(std::uint32_t offset) const {
    const Id node = NodeAt(offset);
    // The empty path selects the text for unclaimed bytes, where nodeFirst goes unused.
    if (node == kNone) return HoverTextFor({}, {}, offset, offset);
    return HoverTextFor(Path(node), Value(node), offset, Range(node).first);
}

std::string StructureIndex::PlaceText(std::uint32_t offset) const {
    const Id node = NodeAt(offset);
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
    // nodeFirst must not exceed offset, as the subtraction is unsigned: offset 0x4C in a node
    // starting at 0x40 gives +0xC.
    std::snprintf(place, sizeof place, "偏移 0x%X（结构内 +0x%X）", offset, offset - nodeFirst);
    std::string text = path;
    if (!value.empty()) text += "\n值：" + value;
    return text + "\n" + place;
}
