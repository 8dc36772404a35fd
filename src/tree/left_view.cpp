#include "tree/left_view.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "hexedit/hex_editor.h"
#include "model/coff_image.h"
#include "platform/text.h"
#include "platform/types.h"
#include "tree/structure_nodes.h"

void CLeftView::OnInitialUpdate() { platform::TreeView::OnInitialUpdate(); }

void CLeftView::OnTreeSelChanged(platform::TreeItem newItem, long* result) {
    platform::ByteRange range;  // an item that cannot be queried selects nothing at offset 0
    GetItemParam(newItem, range);

    auto* splitter = dynamic_cast<platform::Splitter*>(GetParent());
    auto* editor = splitter ? dynamic_cast<CHexEditor*>(splitter->GetPane(0, 1)) : nullptr;
    if (editor) {
        // The editor counts in int; a range a header places past 2 GiB (far beyond any file the
        // loader accepts) is held at INT_MAX rather than wrapped to a negative offset.
        const auto first = static_cast<int>(std::min<std::uint64_t>(range.first, INT_MAX));
        const auto end = static_cast<int>(std::min<std::uint64_t>(range.End(), INT_MAX));
        editor->SetSelection(first, end);
    }
    if (result) *result = 0;
}

void BuildStructureTree(const CoffImage& image, platform::TreeView& tree) {
    if (!image.m_file.IsOpen()) return;
    tree.DeleteAllItems();
    tree.ModifyStyle(0, platform::TVS_HASBUTTONS | platform::TVS_HASLINES | platform::TVS_LINESATROOT);

    const std::vector<StructureNode> nodes = BuildStructureNodes(image);
    std::vector<platform::TreeItem> items;
    items.reserve(nodes.size());
    for (const StructureNode& node : nodes) {
        platform::TreeItem parent =
            node.parent >= 0 && static_cast<std::size_t>(node.parent) < items.size() ? items[node.parent] : nullptr;
        items.push_back(tree.InsertItem(parent, platform::Cp936ToUtf8(node.label), node.range));
    }
}
