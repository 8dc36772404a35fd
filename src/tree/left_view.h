// CLeftView: the left pane, a tree control showing the structure of the loaded object file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls.h"

struct CoffImage;
class StructureModel;
class FilteredSource;

// Commands of the tree's context menu (menu 131).
constexpr unsigned ID_TREE_COPY = 0x8110;
constexpr unsigned ID_TREE_COPY_JSON = 0x8111;
// Opens a thin archive's member file in the window, as 文件 > 打开 would (greyed on other nodes).
constexpr unsigned ID_TREE_OPEN_MEMBER_FILE = 0x8112;

// Shows the structure of an image and turns a picked node into a selection in the hex editor;
// marks the node under the hex editor's caret, filters, follows links and goes back and forward
// through the picks.
class CLeftView : public platform::TreeView {
public:
    // Two columns (结构, 值), the filter box and the tree's accessible name.
    void OnInitialUpdate() override;
    // The picked node's bytes become the hex editor's selection (pane (0, 1) of the splitter).
    void OnTreeSelChanged(platform::TreeItem newItem, long* result) override;

    // Follow the caret: marks the node holding the byte as current without selecting it
    // (ancestors opened, scrolled into view; no pick). Does nothing while following is off.
    void MarkNodeAt(std::uint32_t offset);
    // Selects the node holding the byte, which picks it; false when no node holds it.
    bool SelectNodeAt(std::uint32_t offset);
    void SetFollowCaret(bool on) { followCaret_ = on; }
    bool FollowsCaret() const { return followCaret_; }
    // The deepest node holding the byte (kRoot when none), and its labels from the top.
    platform::TreeSource::Id NodeAt(std::uint32_t offset) const;
    std::string PathOf(platform::TreeSource::Id node) const;

    // Back and forward through the picks, as a pick does (false when there is nowhere to go).
    bool GoBack();
    bool GoForward();
    bool CanGoBack() const { return at_ > 0; }
    bool CanGoForward() const { return at_ + 1 < history_.size(); }

    // Selects the structure a node's value names; false when it names none.
    bool FollowLink(platform::TreeItem item);

    // A node and its subtree as the context menu copies them: 复制 as indented lines, 复制为 JSON
    // as the document `--dump --json` writes, with the node as its only top-level node and the
    // open file's path (over the file's structure model; a node alone over another source).
    std::string CopyText(platform::TreeItem item) const;
    std::string CopyJson(platform::TreeItem item) const;
    // Ctrl+C in the tree: the picked node and its subtree as 复制 copies them.
    void CopyPicked();

    // Where the file a thin archive's "Member File" node names lies: its name, relative to the
    // archive's folder; none for any other node. The tree shows beside its value whether the
    // file is there and of the header's Size (a look at the file, never a read of it).
    std::optional<std::string> MemberFilePath(platform::TreeSource::Id node) const;

    // A filter walks the tree in slices between messages: FilterPending while it does.
    void OnFilterChanged(const std::string& utf8) override;
    void OnPostedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    bool FilterPending() const { return filtering_ != nullptr; }
    void OnItemActivated(platform::TreeItem item) override { FollowLink(item); }
    bool OnTreeKey(unsigned vk, bool alt) override;
    void OnItemContextMenu(platform::TreeItem item, platform::Point screen) override;
    bool OnCommand(unsigned id) override;

    // After a new tree (of the file at path, "" when it is none): no history, no mark; the filter
    // text applies to it.
    void SourceReplaced(std::string path = {});

private:
    const StructureModel* Model() const;  // the source when it is the file's structure model
    // What the tree shows when no filter is on, and what a filter walks: the source, or over a
    // thin archive the source with its member files looked at (memberFiles_).
    std::shared_ptr<const platform::TreeSource> Base() const;
    // The item of a node, clearing the filter when it hides the node.
    platform::TreeItem Reveal(platform::TreeSource::Id node);
    bool GoTo(std::size_t at);
    void PutOnClipboard(const std::string& utf8);
    void Say(const std::string& utf8);  // in status pane 0 of the main frame
    void ShowFiltered(const std::shared_ptr<const FilteredSource>& view, const std::string& text);
    // Shows the whole tree again, open where it was before the filter.
    void EndFilter();

    std::string filePath_;  // of the file the tree shows, for 复制为 JSON and the member files
    std::shared_ptr<const platform::TreeSource> memberFiles_;
    bool followCaret_ = true;
    bool navigating_ = false;  // a pick made by going back or forward
    std::vector<platform::TreeSource::Id> history_;
    std::size_t at_ = 0;
    platform::TreeItem menuItem_ = nullptr;  // the node the context menu was opened for
    std::shared_ptr<FilteredSource> filtering_;  // a filter walk under way
    const platform::TreeSource* filteringOn_ = nullptr;
    std::uintptr_t filterRun_ = 0;
    // The last filter shown (the tree holds it while it shows it) and its text.
    std::weak_ptr<const FilteredSource> shownFilter_;
    std::string shownFilterText_;
    // The nodes open when the filter began; none while no filter is shown.
    std::optional<std::vector<platform::TreeSource::Id>> openBeforeFilter_;
};

// Empties the tree and fills it again from the image's structure model (labels decoded from code
// page 936), with buttons and lines also at the top level; all nodes collapsed, none selected.
// The tree asks the model for the nodes it shows; the model reads the image's bytes, which must
// stay as they are while the tree shows it. Does nothing when the image holds no open file. path
// is the file's, as 复制为 JSON names it.
void BuildStructureTree(const CoffImage& image, platform::TreeView& tree, const std::string& path = {});
