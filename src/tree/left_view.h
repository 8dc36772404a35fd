// CLeftView: the left pane, a tree control showing the structure of the loaded object file.
#pragma once

#include "platform/controls.h"

struct CoffImage;

// Shows the node list of an image and turns a picked node into a selection in the hex editor.
class CLeftView : public platform::TreeView {
public:
    void OnInitialUpdate() override;
    // The picked node's bytes become the hex editor's selection (pane (0, 1) of the splitter).
    void OnTreeSelChanged(platform::TreeItem newItem, long* result) override;
};

// Empties the tree and fills it again from the image (labels decoded from code page 936), with
// buttons and lines also at the top level; all nodes collapsed, none selected. Does nothing
// when the image holds no open file.
void BuildStructureTree(const CoffImage& image, platform::TreeView& tree);
