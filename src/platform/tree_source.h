// The nodes of a tree made on demand, as the tree control asks for them.
#pragma once

#include <cstdint>
#include <string>

#include "types.h"

namespace platform {

// The nodes of a tree made on demand: the tree control asks only for what it shows.
// A node is named by a 64-bit id chosen by the source; 0 is the invisible root.
class TreeSource {
public:
    using Id = std::uint64_t;
    static constexpr Id kRoot = 0;
    virtual ~TreeSource() = default;
    virtual std::uint32_t ChildCount(Id node) const = 0;
    virtual Id Child(Id parent, std::uint32_t row) const = 0;  // row < ChildCount(parent)
    virtual Id Parent(Id node) const = 0;                      // kRoot for a top-level node
    virtual std::uint32_t Row(Id node) const = 0;              // place among its siblings
    virtual std::string Label(Id node) const = 0;              // UTF-8
    virtual std::string Value(Id node) const = 0;              // UTF-8, "" for none
    virtual ByteRange Range(Id node) const = 0;
};

}  // namespace platform
