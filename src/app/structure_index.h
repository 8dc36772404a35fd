// The structures of the open file as the window looks them up by byte: the node that holds a
// byte, its path from the top, its value and range, the bytes no structure claims, and how many
// problems the file has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"
#include "tree/structure_nodes.h"

struct CoffImage;

class StructureIndex {
public:
    static constexpr int kNone = -1;

    // Takes the structures of image (nothing when it holds no open file).
    void Rebuild(const CoffImage& image);
    // The deepest node whose range holds offset; kNone when no node does.
    int NodeAt(std::uint32_t offset) const;
    // The labels from the top down to node, joined by " › " (UTF-8).
    std::string Path(int node) const;
    std::string Value(int node) const;
    platform::ByteRange Range(int node) const;
    std::vector<platform::ByteRange> UnclaimedRanges() const;
    std::size_t ProblemCount() const;
    // The tooltip of the byte at offset: its node's path, value and the byte's place in it.
    std::string HoverText(std::uint32_t offset) const;
    // Where the byte lies, in a line: its node's path and value ("" when no node holds it).
    std::string PlaceText(std::uint32_t offset) const;

private:
    std::vector<StructureNode> nodes_;
    std::vector<int> depth_;
};

// The tooltip text: the path on the first line, the value (when there is one) on the second,
// then the byte's file offset and its offset inside the node. An empty path: no node holds it.
std::string HoverTextFor(const std::string& path, const std::string& value, std::uint32_t offset,
                         std::uint32_t nodeFirst);
