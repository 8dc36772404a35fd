// The structures of the open file as the window looks them up by byte: the node that holds a
// byte, its path from the top, its value and range, the bytes no structure claims, and how many
// problems the file has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/tree_source.h"
#include "platform/types.h"

struct CoffImage;
class StructureModel;

class StructureIndex {
public:
    using Id = platform::TreeSource::Id;
    static constexpr Id kNone = platform::TreeSource::kRoot;

    // Looks the structures of image up through shown, the model the tree shows, when it is one;
    // else through a model of its own over the image's bytes (nothing when it holds no file).
    // Either model holds the bytes it reads.
    void Rebuild(const CoffImage& image, std::shared_ptr<const platform::TreeSource> shown);
    void Clear();
    // The deepest node whose range holds offset; kNone when no node does.
    Id NodeAt(std::uint32_t offset) const;
    // The labels from the top down to node, joined by " › " (UTF-8).
    std::string Path(Id node) const;
    std::string Value(Id node) const;
    platform::ByteRange Range(Id node) const;
    std::vector<platform::ByteRange> UnclaimedRanges() const;
    std::size_t ProblemCount() const;
    std::string_view NotCoffNote() const;  // StructureModel::NotCoffNote
    // The tooltip of the byte at offset: its node's path, value and the byte's place in it.
    std::string HoverText(std::uint32_t offset) const;
    // Where the byte lies, in a line: its node's path and value ("" when no node holds it).
    std::string PlaceText(std::uint32_t offset) const;

private:
    std::shared_ptr<const StructureModel> model_;
};

// The tooltip text: the path on the first line, the value (when there is one) on the second,
// then the byte's file offset and its offset inside the node. An empty path: no node holds it.
std::string HoverTextFor(const std::string& path, const std::string& value, std::uint32_t offset,
                         std::uint32_t nodeFirst);
