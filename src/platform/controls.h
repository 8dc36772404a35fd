// The framework windows the application is built from: frame, status bar, static splitter,
// tree view and dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdi.h"
#include "resources.h"
#include "tree_source.h"
#include "types.h"
#include "window.h"

namespace platform {

class StatusBar;

// A top-level frame with a menu bar, an accelerator table and a title.
class FrameWindow : public Window {
public:
    WindowKind Kind() const override { return WindowKind::Frame; }

    // Loads the frame from resource id: title from string id (text before any '\n'), menu id,
    // accelerator table id; PreCreateWindow gets style; then OnCreate (whose base calls
    // OnCreateClient); then every descendant gets OnInitialUpdate. Returns false on failure.
    bool LoadFrame(unsigned resourceId, std::uint32_t style, Window* parent = nullptr);
    // The base fills cs for an overlapped frame (style as asked, default position and size).
    bool PreCreateWindow(CreateStruct& cs) override;
    // The base calls OnCreateClient, posts the idle prompt for pane 0 and lays the frame out;
    // -1 when OnCreateClient fails.
    int OnCreate(CreateStruct& cs) override;
    virtual bool OnCreateClient(CreateStruct& /*cs*/) { return true; }
    // Commands from the menu bar and accelerators: the base hands them to the active view,
    // then to this frame (OnCommand), then to the application. Returns true when handled.
    bool OnCmdMsg(unsigned id) override;
    virtual bool OnCmdUpdate(unsigned id, bool* enabled);
    // Whether a checkable menu command shows its check mark now.
    virtual bool IsCommandChecked(unsigned /*id*/) { return false; }
    // The status bar that shows menu prompts: the base gives the bar made for this frame with id
    // AFX_IDW_STATUS_BAR (StatusBar::CreateBar) while its window lasts; nullptr when none.
    virtual StatusBar* GetMessageBar();
    // The base lays the frame out: the status bar (AFX_IDW_STATUS_BAR) along the bottom, the
    // child AFX_IDW_PANE_FIRST over the rest.
    void OnSize(unsigned kind, int cx, int cy) override;
    void RecalcLayout();
    // Deletes this object after its window is destroyed when m_bAutoDelete (the way a main
    // frame made with new goes away; a frame owned elsewhere leaves it false).
    void PostNcDestroy() override;
    bool m_bAutoDelete = false;
    Window* GetActiveView() const { return activeView_; }
    void SetActiveView(Window* view) { activeView_ = view; }
    // Keys reach TranslateAccelerator before the focus window. True when the key is in the
    // table: it is then consumed, and its command runs (through OnCmdMsg) only when OnCmdUpdate
    // does not say it is disabled. Modifiers must match the entry exactly.
    bool TranslateAccelerator(unsigned vk, bool shift, bool control, bool alt);
    void CenterWindow();
    // The title shown in the caption.
    void SetTitle(const std::string& utf8) { SetWindowText(utf8); }
    std::string GetTitle() const { return GetWindowText(); }
    const MenuData* Menu() const { return menu_; }
    unsigned ResourceId() const { return resourceId_; }
    // The prompt for a highlighted menu command (string id = command, text before '\n'),
    // shown in pane 0 of the message bar; ShowIdlePrompt() puts back AFX_IDS_IDLEMESSAGE.
    void ShowMenuPrompt(unsigned command);
    void ShowIdlePrompt();

protected:
    void NoteViewActivated(Window& view) final { activeView_ = &view; }
    void NoteDescendantGone(Window& window) final;
    // The main frame going ends the program.
    void NoteDestroyed() final;

private:
    friend class StatusBar;  // a bar made for this frame becomes its message bar
    unsigned resourceId_ = 0;
    const MenuData* menu_ = nullptr;
    const std::vector<AccelData>* accel_ = nullptr;
    Window* activeView_ = nullptr;
    StatusBar* messageBar_ = nullptr;
};

// The application's main window, once it has one.
FrameWindow* GetMainFrame();
void SetMainFrame(FrameWindow* frame);

// Pane styles.
constexpr unsigned SBPS_NORMAL = 0x0000;
constexpr unsigned SBPS_NOBORDERS = 0x0100;
constexpr unsigned SBPS_STRETCH = 0x0800;
constexpr unsigned SBPS_DISABLED = 0x04000000;

// A status bar of panes; pane texts stay until replaced.
class StatusBar : public Window {
public:
    WindowKind Kind() const override { return WindowKind::StatusBar; }
    // Made with id AFX_IDW_STATUS_BAR, the bar is the one frame's GetMessageBar gives.
    bool CreateBar(FrameWindow* frame, std::uint32_t style, unsigned id);
    // Pane i gets ids[i], its string resource as first text and that text's width; an
    // ID_SEPARATOR pane stretches over the free width without border.
    bool SetIndicators(const unsigned* ids, int count);
    int GetCount() const { return static_cast<int>(panes_.size()); }
    bool SetPaneText(int index, const std::string& utf8, bool update = true);
    std::string GetPaneText(int index) const;
    void SetPaneInfo(int index, unsigned id, unsigned style, int width);
    void GetPaneInfo(int index, unsigned& id, unsigned& style, int& width) const;
    // Width of text in pixels in the bar's font.
    int TextWidth(const std::string& utf8) const;
    // Panes ID_INDICATOR_CAPS / NUM / SCRL get SBPS_DISABLED (text not shown) while their lock
    // is off, as the key state's toggle bit tells. Runs after SetIndicators and after each key.
    void UpdateKeyIndicators();
    // A text row and its border.
    int BarHeight() const override;

    struct Pane {
        unsigned id = 0;
        unsigned style = 0;
        int width = 0;
        std::string text;
    };
    const std::vector<Pane>& Panes() const { return panes_; }

private:
    std::vector<Pane> panes_;
};

// A static splitter of rows x columns; the last column takes the width the others leave.
class Splitter : public Window {
public:
    WindowKind Kind() const override { return WindowKind::Splitter; }
    bool CreateStatic(Window* parent, int rows, int cols,
                      std::uint32_t style = WS_CHILD | WS_VISIBLE, unsigned id = AFX_IDW_PANE_FIRST);
    // Creates pane (row, col) from a factory, with WS_CHILD | WS_VISIBLE, id
    // AFX_IDW_PANE_FIRST + row * 16 + col and the initial size; the splitter owns it.
    bool CreateView(int row, int col, std::function<std::unique_ptr<Window>()> factory, Size size,
                    void* context = nullptr);
    Window* GetPane(int row, int col) const;
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    // Column widths as laid out (the bar between them can be dragged).
    int GetColumnWidth(int col) const;
    void SetColumnWidth(int col, int width);
    bool CyclesPanes() const override { return true; }
    void ActivateNext(bool previous) override;
    // Lays the panes out: column widths as set, kSplitterBar pixels between columns, the last
    // column taking what is left; every row equally high.
    void RecalcLayout();
    void OnSize(unsigned kind, int cx, int cy) override;
    static constexpr int kSplitterBar = 6;

private:
    int rows_ = 0;
    int cols_ = 0;
    std::vector<std::unique_ptr<Window>> panes_;
    std::vector<int> colWidths_;
};

// Whether source holds node (kRoot never): the place its parent and row name is the node itself.
bool SourceHolds(const TreeSource& source, TreeSource::Id node);

// Items of a tree control; nullptr is "none" (and the root as a parent).
struct TreeItemRecord;
using TreeItem = TreeItemRecord*;

// A view presenting a tree control. Items carry a byte range as their parameter. The control
// shows either the items inserted one by one or a TreeSource, which it asks only for the nodes
// it shows; a handle (TreeItem) is made for a node when one is first asked for.
class TreeView : public Window {
public:
    TreeView();
    ~TreeView() override;
    WindowKind Kind() const override { return WindowKind::Tree; }

    bool DeleteAllItems();
    // Inserts as the last child of parent (nullptr: top level); label in UTF-8. A tree showing a
    // source takes no items (nullptr).
    TreeItem InsertItem(TreeItem parent, const std::string& label, const ByteRange& param);
    // False when item is not (or no longer) an item of this tree; param is then untouched.
    bool GetItemParam(TreeItem item, ByteRange& param) const;
    std::string GetItemText(TreeItem item) const;
    std::string GetItemValue(TreeItem item) const;  // "" for none
    TreeItem GetRootItem() const;  // the first top-level item
    TreeItem GetChildItem(TreeItem item) const;
    TreeItem GetNextSiblingItem(TreeItem item) const;
    TreeItem GetParentItem(TreeItem item) const;
    TreeItem GetSelectedItem() const;
    bool IsExpanded(TreeItem item) const;
    void Expand(TreeItem item, bool expand);
    // Selects item as the user would: the selection-changed notification follows.
    bool SelectItem(TreeItem item);
    // Every item of the tree (a walk of the whole tree when it shows a source).
    std::size_t GetCount() const;

    // --- on-demand nodes ----------------------------------------------------------------------
    // Shows source in place of the items, as a rebuild leaves the tree: nothing expanded,
    // selected or marked, earlier handles gone, the filter text kept. nullptr: empty again.
    void SetSource(std::shared_ptr<const TreeSource> source);
    // Shows another view of the same nodes (the same ids, for instance only some of them): the
    // selection, the mark and the expansions stay. nullptr: the source itself again.
    void SetView(std::shared_ptr<const TreeSource> view);
    // The same, with exactly the nodes open shows open (ids the view does not hold are kept for later).
    void SetView(std::shared_ptr<const TreeSource> view, const std::vector<TreeSource::Id>& open);
    const std::shared_ptr<const TreeSource>& Source() const;  // the source set; nullptr for inserted items
    const TreeSource& Shown() const;   // the nodes shown now: the view, the source or the items
    // The handle of a node of the shown tree (nullptr for kRoot or a node it does not hold),
    // and the node of a handle (kRoot when item is not an item of this tree).
    TreeItem ItemOf(TreeSource::Id id);
    TreeSource::Id IdOf(TreeItem item) const;
    bool IsExpandedId(TreeSource::Id id) const;
    std::vector<TreeSource::Id> ExpandedIds() const;

    // Marks item as the current node without selecting it (nullptr: none): it is drawn framed
    // and bold, its ancestors open and it is scrolled into view. No notification follows.
    void MarkItem(TreeItem item);
    TreeItem GetMarkedItem() const;
    TreeSource::Id MarkedId() const { return marked_; }
    TreeSource::Id SelectedId() const { return selected_; }
    // Opens the ancestors of item and scrolls it into view.
    void EnsureVisible(TreeItem item);
    // Where item's label shows, in client coordinates; false when it is not in view.
    bool GetItemRect(TreeItem item, Rect& rect) const;

    // Two columns with these header texts (UTF-8) instead of one without a header: the labels
    // and the nodes' values; the value column can be resized, long values are elided.
    void SetColumnHeaders(const std::string& label, const std::string& value);
    bool HasColumns() const { return !headers_[0].empty() || !headers_[1].empty(); }
    const std::string& ColumnHeader(int column) const { return headers_[column & 1]; }
    // An edit box above the tree whose text filters it, showing cue while empty; Esc clears it.
    void ShowFilterBox(bool show, const std::string& cue = {});
    const std::string& FilterCue() const { return filterCue_; }
    bool HasFilterBox() const { return filterBox_; }
    // The filter text as typing would set it: OnFilterChanged follows when it changes.
    void SetFilterText(const std::string& utf8);
    const std::string& GetFilterText() const { return filter_; }

    // ID_NEXT_PANE / ID_PREV_PANE: the next / previous pane of the parent splitter gets the focus.
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, bool* enabled) override;
    // TVN_SELCHANGED reflected to the view: the newly selected item; set *result.
    virtual void OnTreeSelChanged(TreeItem /*newItem*/, long* /*result*/) {}
    virtual void OnFilterChanged(const std::string& /*utf8*/) {}
    // Enter or a double-click on item.
    virtual void OnItemActivated(TreeItem /*item*/) {}
    // A key the control would otherwise handle itself (vk with Alt held or not); true when the
    // view took it.
    virtual bool OnTreeKey(unsigned /*vk*/, bool /*alt*/) { return false; }
    // The context menu for item (nullptr: none under the point); screen point, (-1, -1) from the keyboard.
    virtual void OnItemContextMenu(TreeItem /*item*/, Point /*screen*/) {}

    // For the backend: the user selected item (nullptr: none) / expanded it / edited the filter
    // box / activated an item / pressed a key / asked for the context menu.
    void NativeSelected(TreeItem item);
    void NativeExpanded(TreeItem item, bool expanded);
    void NativeFilterEdited(const std::string& utf8);
    void NativeActivated(TreeItem item);
    bool NativeKey(unsigned vk, bool alt);
    void NativeContextMenu(TreeItem item, Point screen);

protected:
    // A view that gains the focus becomes its frame's active view.
    void NoteFocusGained() final { NoteViewActivated(*this); }

private:
    void OpenAncestors(TreeItem item);  // what selecting, marking and showing an item open

    struct Impl;
    std::unique_ptr<Impl> impl_;
    TreeSource::Id selected_ = TreeSource::kRoot;
    TreeSource::Id marked_ = TreeSource::kRoot;
    std::string headers_[2];
    std::string filter_;
    std::string filterCue_;
    bool filterBox_ = false;
};

// A modal dialog built from a dialog template.
class Dialog : public Window {
public:
    explicit Dialog(unsigned templateId, Window* parent = nullptr);
    WindowKind Kind() const override { return WindowKind::Dialog; }
    // Runs the dialog modally through the modal seam; returns the code given to EndDialog
    // (-1 when the template is missing). The owner is disabled while it runs.
    int DoModal();
    // Marks the dialog ended and hides its window (Show(SW_HIDE)); the modal run ends on that.
    void EndDialog(int result);
    // IDOK and IDCANCEL end the dialog with that code.
    bool OnCommand(unsigned id) override;
    virtual bool OnInitDialog() { return true; }
    unsigned TemplateId() const { return templateId_; }
    const DialogData* Template() const;
    Window* Owner() const { return owner_; }
    // Creates the dialog window and its controls (the backend's modal run calls this).
    bool CreateIndirect();
    bool IsEnded() const { return ended_; }
    int Result() const { return result_; }

private:
    unsigned templateId_;
    Window* owner_;
    std::vector<std::unique_ptr<Window>> controls_;
    std::unique_ptr<Font> font_;  // the template's font, given to every control
    bool ended_ = false;
    int result_ = 0;
};

// A control of a dialog (edit, button, static) as a plain window of its kind.
class ControlWindow : public Window {
public:
    explicit ControlWindow(WindowKind kind) : kind_(kind) {}
    WindowKind Kind() const override { return kind_; }
    unsigned IconId() const { return iconId_; }
    void SetIconId(unsigned id) { iconId_ = id; }

private:
    WindowKind kind_;
    unsigned iconId_ = 0;
};

}  // namespace platform
