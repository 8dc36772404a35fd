#include "tree/structure_nodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/coff_image.h"
#include "model/field_tables.h"

namespace {

constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;

platform::ByteRange MakeRange(std::uint64_t first, std::uint64_t length) {
    return {static_cast<std::uint32_t>(std::min(first, kMax32)),
            static_cast<std::uint32_t>(std::min(length, kMax32))};
}

std::string ShortText(const std::uint8_t (&name)[8]) {
    const auto* p = reinterpret_cast<const char*>(name);
    return std::string(p, ::strnlen(p, sizeof name));
}

template <int N>
void AddFields(std::vector<StructureNode>& nodes, int parent, std::uint64_t offset,
               const FieldDescriptor (&fields)[N]) {
    for (const FieldDescriptor& field : fields) {
        const int size = FieldTypeSize(field);
        nodes.push_back({parent, std::string(FieldText(field)), MakeRange(offset, size)});
        offset += size;
    }
}

}  // namespace

std::vector<StructureNode> BuildStructureNodes(const CoffImage& image) {
    const CoffFileHeader& header = image.m_fileHeader;
    const int sections = SectionCount(image);
    const int symbols = SymbolCount(image);
    const std::uint64_t symbolTable = header.PointerToSymbolTable;

    std::vector<StructureNode> nodes;
    nodes.reserve(10 + 11 * static_cast<std::size_t>(sections) + 7 * static_cast<std::size_t>(symbols));
    constexpr int kHeaderNode = 0, kSectionTableNode = 1, kSymbolTableNode = 2;
    nodes.push_back({-1, "COFF Header", MakeRange(0, sizeof(CoffFileHeader))});
    nodes.push_back({-1, "Section Table",
                     MakeRange(sizeof(CoffFileHeader), std::uint64_t{header.NumberOfSections} * sizeof(CoffSectionHeader))});
    nodes.push_back({-1, "Symbol Table",
                     MakeRange(symbolTable, std::uint64_t{header.NumberOfSymbols} * sizeof(CoffSymbolRecord))});

    AddFields(nodes, kHeaderNode, 0, FileHeaderFields);

    std::vector<int> recordNode(static_cast<std::size_t>(std::max(sections, symbols)));
    auto sectionOffset = [](int i) { return sizeof(CoffFileHeader) + std::uint64_t(i) * sizeof(CoffSectionHeader); };
    for (int i = 0; i < sections; ++i) {
        recordNode[i] = static_cast<int>(nodes.size());
        nodes.push_back({kSectionTableNode, ShortText(image.m_sections[i].Name),
                         MakeRange(sectionOffset(i), sizeof(CoffSectionHeader))});
    }
    for (int i = 0; i < sections; ++i) AddFields(nodes, recordNode[i], sectionOffset(i), SectionHeaderFields);

    auto symbolOffset = [&](int i) { return symbolTable + std::uint64_t(i) * sizeof(CoffSymbolRecord); };
    int owner = kSymbolTableNode;
    int auxExpected = 0;
    for (int i = 0; i < symbols; ++i) {
        const CoffSymbolRecord& record = image.m_symbols[i];
        recordNode[i] = static_cast<int>(nodes.size());
        const platform::ByteRange range = MakeRange(symbolOffset(i), sizeof(CoffSymbolRecord));
        if (auxExpected == 0) {
            nodes.push_back({kSymbolTableNode, ShortText(record.ShortName), range});
            owner = recordNode[i];
            auxExpected = record.NumberOfAuxSymbols;
        } else {
            // An auxiliary record is shown by its own first bytes, whatever they mean.
            nodes.push_back({owner, "(*)" + ShortText(record.ShortName), range});
            --auxExpected;
        }
    }
    for (int i = 0; i < symbols; ++i) AddFields(nodes, recordNode[i], symbolOffset(i), SymbolRecordFields);
    return nodes;
}

std::vector<DisplayedNode> DisplayOrder(const std::vector<StructureNode>& nodes) {
    const int n = static_cast<int>(nodes.size());
    // Children as lists linked from the last one back, so that pushing them onto the stack in
    // that order pops them in insertion order. A parent index that does not come before its
    // node would make a cycle, so such a node is shown at the top level.
    std::vector<int> lastChild(n, -1), previousSibling(n, -1);
    std::vector<int> roots;
    for (int i = 0; i < n; ++i) {
        const int p = nodes[i].parent;
        if (p < 0 || p >= i) {
            roots.push_back(i);
            continue;
        }
        previousSibling[i] = lastChild[p];
        lastChild[p] = i;
    }
    std::vector<DisplayedNode> order;
    order.reserve(n);
    std::vector<DisplayedNode> stack;
    for (int r : roots) {
        stack.push_back({r, 0});
        while (!stack.empty()) {
            const DisplayedNode top = stack.back();
            stack.pop_back();
            order.push_back(top);
            for (int c = lastChild[top.index]; c >= 0; c = previousSibling[c]) stack.push_back({c, top.depth + 1});
        }
    }
    return order;
}
