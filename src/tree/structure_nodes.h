// The structure tree of a loaded object file as a plain list of nodes, computed without a window.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

struct CoffImage;
class StructureModel;

// One node of the structure tree.
struct StructureNode {
    int parent = -1;          // index of the parent in the list; -1 for the three top-level nodes
    std::string label;        // raw code page 936 bytes, as the file holds them for names
    platform::ByteRange range;  // the node's bytes in the file
    friend bool operator==(const StructureNode&, const StructureNode&) = default;
};

// The nodes of the image's structure model (every byte of the file it holds), in insertion
// order: a node's parent always comes before it, and siblings appear in the order they are
// listed (each is the last child of its parent when inserted):
//   0 "COFF Header" (0, 20), 1 "Section Table" (20, sections × 40),
//   2 "Symbol Table" (PointerToSymbolTable, NumberOfSymbols × 18);
//   the 7 FileHeaderFields under 0; one node per section header under 1, labelled with its Name;
//   the 10 SectionHeaderFields under each section node; one node per symbol record (a primary
//   record under 2, labelled with its ShortName; an auxiliary record under the last primary one,
//   labelled "(*)" and its first bytes); the 6 SymbolRecordFields under each record's node;
//   then each auxiliary record's kind node with its fields, then the other top-level nodes
//   ("Section Data", "String Table", "Unclaimed Bytes", "Problems") each with its subtree.
// Labels are the raw code page 936 bytes (names up to the first zero, at most 8). Offsets and
// lengths are the true 32-bit values; one that does not fit 32 bits is held at 0xFFFFFFFF.
// Big-obj files keep that order; import objects and other anonymous headers list their nodes
// each before its children.
std::vector<StructureNode> BuildStructureNodes(const CoffImage& image);
std::vector<StructureNode> BuildStructureNodes(const StructureModel& model);

// A node and how deep it sits (0 for the top level).
struct DisplayedNode {
    int index = 0;
    int depth = 0;
    friend bool operator==(const DisplayedNode&, const DisplayedNode&) = default;
};

// The order a fully expanded tree shows the nodes in: each node, then its children in order.
std::vector<DisplayedNode> DisplayOrder(const std::vector<StructureNode>& nodes);
