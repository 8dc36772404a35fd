/*
 * Implements the frame window, status bar, splitter, tree view and modal dialog on top of Window
 * and an optional native peer. State is kept in these objects and the peer is told of changes, so
 * most queries work without one. Commands go to the active view, then the frame, then the
 * application. The tree works with source ids; TreeItem handles are made on demand and dropped
 * when SetSource replaces the tree. The tree's methods named Native take changes in without
 * echoing them to the peer, which keeps the two sides from calling each other in circles.
 */
#include "controls.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app.h"
#include "errors.h"
#include "modal.h"
#include "native.h"

namespace platform {

namespace {

FrameWindow* g_mainFrame = nullptr;

// "Open\nOpens a file" gives "Open". Without a line break find returns npos, and substr then takes
// the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

template <class Fn>
void ForEachDescendant(Window& w, Fn&& fn) {
    // The list is copied, so fn may add windows without upsetting the loop. It must not destroy
    // the window it is given, because the recursion uses that window right afterwards.
    std::vector<Window*> children = w.Children();
    for (Window* child : children) {
        fn(*child);
        ForEachDescendant(*child, fn);
    }
}

// Whether w is root or one of its descendants; compares pointers only, so w may be a window
// that has gone.
bool IsWithin(const Window* w, Window& root) {
    bool found = w == &root;
    if (!found) ForEachDescendant(root, [&](Window& d) { found = found || &d == w; });
    return found;
}

}  // namespace

// --- FrameWindow ------------------------------------------------------------------------------

FrameWindow* GetMainFrame() {
    if (g_mainFrame) return g_mainFrame;
    Application* app = GetApp();
    return app ? app->m_pMainWnd : nullptr;
}

void SetMainFrame(FrameWindow* frame) {
    g_mainFrame = frame;
    // The application's pointer has to go too: GetMainFrame falls back to it and would otherwise
    // still return the frame that has just been withdrawn.
    if (Application* app = GetApp(); app && !frame) app->m_pMainWnd = nullptr;
}

bool FrameWindow::LoadFrame(unsigned resourceId, std::uint32_t style, Window* parent) {
    if (IsWindow()) return false;  // before the running frame's menu and accelerators are swapped
    resourceId_ = resourceId;
    menu_ = FindMenu(resourceId);
    accel_ = FindAccelerators(resourceId);
    const std::string title = FirstLine(LoadString(resourceId));
    if (!Create(nullptr, title.c_str(), style, Rect{}, parent, 0)) return false;
    // Runs after Create has succeeded, and tells each parent before its own children.
    ForEachDescendant(*this, [](Window& w) { w.OnInitialUpdate(); });
    return true;
}

bool FrameWindow::PreCreateWindow(CreateStruct& cs) {
    // LoadFrame passes an empty rectangle, so a frame gets 800 by 600 unless cs already holds a
    // positive width and height.
    if (cs.rect.Width() <= 0 || cs.rect.Height() <= 0) cs.rect = {0, 0, 800, 600};
    return true;
}

int FrameWindow::OnCreate(CreateStruct& cs) {
    // The client comes first so that RecalcLayout below has a pane to place; -1 reports the
    // creation as failed.
    if (!OnCreateClient(cs)) return -1;
    // Posted rather than called directly: the message bar is null until CreateBar has run, and a
    // derived OnCreate can do that after calling this one.
    if (Native()) Native()->Post([this] { ShowIdlePrompt(); });
    RecalcLayout();
    return 0;
}

StatusBar* FrameWindow::GetMessageBar() { return messageBar_; }

void FrameWindow::OnSize(unsigned kind, int, int) {
    if (kind != SIZE_MINIMIZED) RecalcLayout();
}

// Gives the status bar the bottom strip and the first pane the rest. With an 800 by 600 client and
// a bar height of 22, the bar gets rows 578 to 600 and the pane 0 to 578. The bar is capped at the
// client height, so the pane's height cannot turn negative, and a hidden bar takes no room.
void FrameWindow::RecalcLayout() {
    if (!IsWindow()) return;
    Rect client = GetClientRect();
    Window* bar = GetDlgItem(AFX_IDW_STATUS_BAR);
    if (bar && (bar->GetStyle() & WS_VISIBLE)) {
        const int h = std::min(client.Height(), bar->BarHeight());
        bar->MoveWindow({client.left, client.bottom - h, client.right, client.bottom});
        client.bottom -= h;
    }
    if (Window* pane = GetDlgItem(AFX_IDW_PANE_FIRST)) pane->MoveWindow(client);
}

void FrameWindow::PostNcDestroy() {
    // Nothing may touch the frame after this line. A frame with m_bAutoDelete set must therefore
    // have been created with new and have no other owner.
    if (m_bAutoDelete) delete this;
}

// Drops the cached pointers, so that command routing and GetMessageBar do not use a window that
// has gone.
void FrameWindow::NoteDescendantGone(Window& window) {
    if (activeView_ == &window) activeView_ = nullptr;
    if (messageBar_ == &window) messageBar_ = nullptr;
    Window::NoteDescendantGone(window);
}

void FrameWindow::NoteDestroyed() {
    // Only the end of the main frame quits the loop. The comparison must come before
    // SetMainFrame(nullptr), which clears the pointers it reads.
    if (GetMainFrame() != this) return;
    SetMainFrame(nullptr);
    if (HasBackend()) GetBackend().Quit(0);
}

bool FrameWindow::OnCmdMsg(unsigned id) {
    if (activeView_ && activeView_->OnCommand(id)) return true;
    if (OnCommand(id)) return true;
    Application* app = GetApp();
    return app && app->OnCommand(id);
}

// Asks in the same order as OnCmdMsg, so a view that handles a command also gets the first say on
// whether it is enabled.
bool FrameWindow::OnCmdUpdate(unsigned id, bool* enabled) {
    if (activeView_ && activeView_->OnUpdateCommand(id, enabled)) return true;
    if (OnUpdateCommand(id, enabled)) return true;
    Application* app = GetApp();
    return app && app->OnUpdateCommand(id, enabled);
}

bool FrameWindow::TranslateAccelerator(unsigned vk, bool shift, bool control, bool alt) {
    if (!accel_) return false;
    const unsigned mods = (shift ? FSHIFT : 0) | (control ? FCONTROL : 0) | (alt ? FALT : 0);
    for (const AccelData& a : *accel_) {
        if (!(a.flags & FVIRTKEY) || a.key != vk) continue;
        // The modifiers must match exactly: with Ctrl and Shift both held, an entry for Ctrl alone
        // is passed over.
        if ((a.flags & (FSHIFT | FCONTROL | FALT)) != mods) continue;
        // Starts as true, so a command that no handler updates still runs.
        bool enabled = true;
        OnCmdUpdate(a.command, &enabled);
        if (enabled) RunCommand([&] { OnCmdMsg(a.command); });
        // A matching key is used up even when its command is disabled, so it is not passed on as
        // ordinary input.
        return true;
    }
    return false;
}

void FrameWindow::CenterWindow() {
    if (Native()) Native()->CenterOnScreen();
}

void FrameWindow::ShowMenuPrompt(unsigned command) {
    // The prompt goes to pane 0. A bar that has no panes yet ignores it, because SetPaneText
    // rejects the index.
    if (StatusBar* bar = GetMessageBar()) bar->SetPaneText(0, FirstLine(LoadString(command)));
}

void FrameWindow::ShowIdlePrompt() { ShowMenuPrompt(AFX_IDS_IDLEMESSAGE); }

// --- StatusBar --------------------------------------------------------------------------------

bool StatusBar::CreateBar(FrameWindow* frame, std::uint32_t style, unsigned id) {
    if (!Create(nullptr, "", style, Rect{}, frame, id)) return false;
    // Only a bar with the id that RecalcLayout looks up becomes the frame's message bar.
    if (frame && id == AFX_IDW_STATUS_BAR) frame->messageBar_ = this;
    return true;
}

bool StatusBar::SetIndicators(const unsigned* ids, int count) {
    // Bad arguments leave the present panes alone; a count of 0 is valid and removes them all. A
    // missing string also gives false, but the new panes are installed all the same.
    if (count < 0 || (count > 0 && !ids)) return false;
    std::vector<Pane> panes;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        Pane pane;
        pane.id = ids[i];
        if (pane.id == ID_SEPARATOR) {
            pane.style = SBPS_NOBORDERS | SBPS_STRETCH;
        } else {
            const auto& strings = Resources().strings;
            auto it = strings.find(pane.id);
            if (it == strings.end()) {
                ok = false;  // an indicator needs its string; the pane stays, empty
            } else {
                pane.text = it->second;
            }
            pane.width = TextWidth(pane.text);
        }
        panes.push_back(std::move(pane));
    }
    panes_ = std::move(panes);
    // Works on panes_, so it must follow the move above. It gives the lock-key panes their first
    // on or off style.
    UpdateKeyIndicators();
    if (Native()) Native()->StatusPanesChanged();
    return ok;
}

bool StatusBar::SetPaneText(int index, const std::string& utf8, bool update) {
    if (index < 0 || index >= GetCount()) return false;
    panes_[index].text = utf8;
    if (Native()) Native()->StatusPanesChanged();
    if (update) UpdateWindow();
    return true;
}

std::string StatusBar::GetPaneText(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    return panes_[index].text;
}

void StatusBar::SetPaneInfo(int index, unsigned id, unsigned style, int width) {
    if (index < 0 || index >= GetCount()) return;
    panes_[index].id = id;
    panes_[index].style = style;
    panes_[index].width = std::max(0, width);
    if (Native()) Native()->StatusPanesChanged();
}

void StatusBar::GetPaneInfo(int index, unsigned& id, unsigned& style, int& width) const {
    // With a bad index the three outputs keep the caller's values.
    if (index < 0 || index >= GetCount()) return;
    id = panes_[index].id;
    style = panes_[index].style;
    width = panes_[index].width;
}

int StatusBar::TextWidth(const std::string& utf8) const {
    if (Native()) return Native()->StatusTextWidth(utf8);
    return 0;
}

void StatusBar::UpdateKeyIndicators() {
    bool changed = false;
    for (Pane& pane : panes_) {
        unsigned vk = 0;
        if (pane.id == ID_INDICATOR_CAPS) vk = VK_CAPITAL;
        if (pane.id == ID_INDICATOR_NUM) vk = VK_NUMLOCK;
        if (pane.id == ID_INDICATOR_SCRL) vk = VK_SCROLL;
        if (!vk) continue;
        // The low bit of GetKeyState is the toggle state, which is what a lock light shows;
        // whether the key is held down is in the high bit.
        const bool on = (GetKeyState(vk) & 1) != 0;
        const unsigned style = on ? (pane.style & ~SBPS_DISABLED) : (pane.style | SBPS_DISABLED);
        if (style != pane.style) {
            pane.style = style;
            changed = true;
        }
    }
    // The peer hears of it once for all panes, and not at all when no style changed, so frequent
    // calls cost little.
    if (changed && Native()) Native()->StatusPanesChanged();
}

int StatusBar::BarHeight() const {
    auto dc = const_cast<StatusBar*>(this)->GetDC();
    // The height of one text line plus 6 pixels: a "0" that is 16 high gives a bar of 22.
    return dc->GetTextExtent("0").cy + 6;
}

// --- Splitter ---------------------------------------------------------------------------------

bool Splitter::CreateStatic(Window* parent, int rows, int cols, std::uint32_t style, unsigned id) {
    // A second call must fail before the panes it would replace are destroyed.
    if (IsWindow() || rows < 1 || cols < 1 || rows > 16 || cols > 16 || !parent) return false;
    // The grid is sized before Create so that a layout run during creation finds rows, columns and
    // vectors in agreement. The failure branch below returns it to 0 by 0, which makes GetPane
    // reject every position.
    rows_ = rows;
    cols_ = cols;
    panes_.clear();
    panes_.resize(static_cast<std::size_t>(rows * cols));
    colWidths_.assign(static_cast<std::size_t>(cols), 0);
    if (!Create(nullptr, "", style, parent->GetClientRect(), parent, id)) {
        rows_ = cols_ = 0;
        panes_.clear();
        colWidths_.clear();
        return false;
    }
    return true;
}

bool Splitter::CreateView(int row, int col, std::function<std::unique_ptr<Window>()> factory, Size size,
                          void* context) {
    if (!IsWindow() || row < 0 || row >= rows_ || col < 0 || col >= cols_ || !factory) return false;
    // Slots are stored row by row: in a grid of 2 rows and 3 columns, row 1, column 2 is slot 1 *
    // 3 + 2 = 5.
    auto& slot = panes_[static_cast<std::size_t>(row * cols_ + col)];
    if (slot) return false;
    std::unique_ptr<Window> pane = factory();
    if (!pane) return false;
    // The last column has no stored width, since it takes whatever the others leave. In a grid
    // with several rows, the pane created last in a column sets that column's width.
    if (col < cols_ - 1) colWidths_[static_cast<std::size_t>(col)] = std::max(0, size.cx);
    const Rect rect{0, 0, std::max(0, size.cx), std::max(0, size.cy)};
    // Each row has room for 16 ids: row 1, column 2 gets AFX_IDW_PANE_FIRST + 18. The limit of 16
    // columns in CreateStatic keeps the ids distinct.
    const unsigned id = AFX_IDW_PANE_FIRST + static_cast<unsigned>(row * 16 + col);
    if (!pane->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, this, id, context)) return false;
    // The slot is filled only after Create succeeds, so a failed pane is destroyed on return and
    // its place can be tried again. It must be filled before RecalcLayout, which finds panes
    // through the slots.
    slot = std::move(pane);
    RecalcLayout();
    return true;
}

Window* Splitter::GetPane(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return nullptr;
    return panes_[static_cast<std::size_t>(row * cols_ + col)].get();
}

int Splitter::GetColumnWidth(int col) const {
    if (col < 0 || col >= cols_) return 0;
    if (col < cols_ - 1) return colWidths_[static_cast<std::size_t>(col)];
    int used = 0;
    for (int c = 0; c < cols_ - 1; ++c) used += colWidths_[static_cast<std::size_t>(c)] + kSplitterBar;
    // With a client width of 500 and one stored column of 200, the last column gets 300 less one
    // kSplitterBar. If the stored columns overfill the client, it gets 0.
    return std::max(0, GetClientRect().Width() - used);
}

void Splitter::SetColumnWidth(int col, int width) {
    // The last column is refused because its width is worked out from the others.
    if (col < 0 || col >= cols_ - 1) return;
    colWidths_[static_cast<std::size_t>(col)] = std::max(0, width);
    RecalcLayout();
}

void Splitter::OnSize(unsigned kind, int, int) {
    if (kind != SIZE_MINIMIZED) RecalcLayout();
}

void Splitter::RecalcLayout() {
    if (!IsWindow() || rows_ == 0) return;
    const Rect client = GetClientRect();
    const int rowHeight = client.Height() / rows_;
    int x = 0;
    for (int c = 0; c < cols_; ++c) {
        // By the last column x already includes the earlier widths and bars, so the remainder
        // agrees with GetColumnWidth.
        const int w = c < cols_ - 1 ? colWidths_[static_cast<std::size_t>(c)] : std::max(0, client.Width() - x);
        for (int r = 0; r < rows_; ++r) {
            Window* pane = GetPane(r, c);
            if (!pane) continue;
            const int top = r * rowHeight;
            // The last row takes what the division leaves over: a height of 100 in 3 rows gives 0
            // to 33, 33 to 66 and 66 to 100.
            const int bottom = r == rows_ - 1 ? client.Height() : top + rowHeight;
            pane->MoveWindow({x, top, x + w, bottom});
        }
        x += w + kSplitterBar;
    }
    if (Native()) Native()->SplitterLayoutChanged();
}

// Moves the focus to the next or previous existing pane, wrapping at the ends. The search runs for
// count steps, so it ends on the starting pane itself when no other can take the focus.
void Splitter::ActivateNext(bool previous) {
    const int count = rows_ * cols_;
    if (count == 0) return;
    int current = -1;
    Window* focus = GetFocus();
    for (int i = 0; i < count; ++i) {
        if (panes_[static_cast<std::size_t>(i)] && IsInside(focus, panes_[static_cast<std::size_t>(i)].get())) {
            current = i;
        }
    }
    for (int step = 1; step <= count; ++step) {
        int next;
        if (current < 0) {
            // With the focus in none of the panes, the search starts at slot 0 going forward and
            // at the last slot going back.
            next = previous ? count - step : step - 1;
        } else {
            // In C++ the remainder of a negative number is not positive, hence the second + count.
            // From slot 0 of 3 going back one: -1 % 3 is -1, plus 3 is 2, so slot 2 follows.
            next = ((current + (previous ? -step : step)) % count + count) % count;
        }
        Window* pane = panes_[static_cast<std::size_t>(next)].get();
        if (pane && pane->IsWindow()) {
            pane->SetFocus();
            return;
        }
    }
}

// --- TreeView ---------------------------------------------------------------------------------

struct TreeItemRecord {
    // A handle carries nothing but the id; label, range and relatives are looked up in the shown
    // tree at each call.
    TreeSource::Id id = TreeSource::kRoot;
};

namespace {

using Id = TreeSource::Id;

// The items inserted one by one, as a source: item k (in insertion order) has the id k + 1.
class InsertedItems : public TreeSource {
public:
    // Relatives are stored as ids, not pointers, because nodes_ moves its elements when it grows.
    // row is the node's place in its parent's list and spares a search for siblings.
    struct Node {
        std::string label;
        ByteRange range;
        Id parent = kRoot;
        std::uint32_t row = 0;
        std::vector<Id> children;
    };
    std::uint32_t ChildCount(Id node) const override {
        return node == kRoot ? static_cast<std::uint32_t>(roots_.size())
                             : Has(node) ? static_cast<std::uint32_t>(At(node).children.size()) : 0;
    }
    Id Child(Id parent, std::uint32_t row) const override {
        const std::vector<Id>* list = parent == kRoot ? &roots_ : Has(parent) ? &At(parent).children : nullptr;
        // kRoot also stands for "no such child", which works because the root is never anyone's
        // child.
        return list && row < list->size() ? (*list)[row] : kRoot;
    }
    Id Parent(Id node) const override { return Has(node) ? At(node).parent : kRoot; }
    std::uint32_t Row(Id node) const override { return Has(node) ? At(node).row : 0; }
    std::string Label(Id node) const override { return Has(node) ? At(node).label : std::string(); }
    std::string Value(Id /*node*/) const override { return {}; }
    ByteRange Range(Id node) const override { return Has(node) ? At(node).range : ByteRange{}; }

    // Must hold before At is called, which subtracts 1 and indexes without a check.
    bool Has(Id node) const { return node != kRoot && node <= nodes_.size(); }
    Id Add(Id parent, const std::string& label, const ByteRange& range) {
        // Read before the node is linked in, so it is the new node's own position: the third child
        // gets row 2.
        const std::uint32_t row = ChildCount(parent);
        // The node is appended before the parent's list is looked up, because growing nodes_ would
        // invalidate a reference into it. After the append the size is also the new id.
        nodes_.push_back({label, range, parent, row, {}});
        (parent == kRoot ? roots_ : nodes_[parent - 1].children).push_back(nodes_.size());
        return nodes_.size();
    }
    void Clear() {
        nodes_.clear();
        roots_.clear();
    }
    std::size_t Count() const { return nodes_.size(); }

private:
    const Node& At(Id node) const { return nodes_[node - 1]; }
    std::vector<Node> nodes_;
    std::vector<Id> roots_;
};

}  // namespace

// Asks the source for the node's parent and row, then checks that this place really holds the
// node. The last comparison matters because Row may answer 0 for an unknown id: with three
// inserted items, id 9 reports kRoot and row 0, where the child is id 1, so the result is false.
bool SourceHolds(const TreeSource& source, TreeSource::Id node) {
    if (node == TreeSource::kRoot) return false;
    const Id parent = source.Parent(node);
    const std::uint32_t row = source.Row(node);
    return row < source.ChildCount(parent) && source.Child(parent, row) == node;
}

struct TreeView::Impl {
    InsertedItems items;
    std::shared_ptr<const TreeSource> source;  // nullptr: the inserted items
    std::shared_ptr<const TreeSource> view;    // nullptr: the source
    // Each record has its own allocation, so a TreeItem keeps its address when the map rehashes.
    std::unordered_map<Id, std::unique_ptr<TreeItemRecord>> handles;
    // Lets Has test a handle by its address alone, without reading through a pointer that may be
    // stale.
    std::unordered_set<const TreeItemRecord*> alive;
    std::unordered_set<Id> expanded;

    const TreeSource& Shown() const { return view ? *view : source ? *source : items; }
    bool Has(TreeItem item) const { return item && alive.count(item) != 0; }
    // One id gives the same pointer until Forget, so handles can be compared directly. The id is
    // not checked against the tree here; ItemOf does that.
    TreeItem Handle(Id id) {
        if (id == TreeSource::kRoot) return nullptr;
        auto& slot = handles[id];
        if (!slot) {
            slot = std::make_unique<TreeItemRecord>(TreeItemRecord{id});
            alive.insert(slot.get());
        }
        return slot.get();
    }
    // Handles, expansions and the selection belong to one tree; a new one starts without them.
    void Forget() {
        handles.clear();
        alive.clear();
        expanded.clear();
    }
};

TreeView::TreeView() : impl_(std::make_unique<Impl>()) {}
TreeView::~TreeView() = default;

bool TreeView::DeleteAllItems() {
    // Without a source the tree is back to inserted items, so InsertItem works again.
    SetSource(nullptr);
    return true;
}

void TreeView::SetSource(std::shared_ptr<const TreeSource> source) {
    // The peer is warned before anything changes and told again once all of it has, so it never
    // has to read a half-replaced tree. The selection is cleared without a call to
    // OnTreeSelChanged.
    if (Native()) Native()->TreeAboutToReset();
    impl_->items.Clear();
    impl_->source = std::move(source);
    impl_->view = nullptr;
    impl_->Forget();
    selected_ = marked_ = TreeSource::kRoot;
    if (Native()) Native()->TreeReset();
}

void TreeView::SetView(std::shared_ptr<const TreeSource> view) {
    if (Native()) Native()->TreeAboutToReset();
    // Handles, expansions and the selection are kept, so a view must use the source's ids for the
    // same nodes. nullptr shows the source itself again.
    impl_->view = std::move(view);
    if (Native()) Native()->TreeReset();
}

void TreeView::SetView(std::shared_ptr<const TreeSource> view, const std::vector<TreeSource::Id>& open) {
    if (Native()) Native()->TreeAboutToReset();
    impl_->view = std::move(view);
    // Replaced between the two peer calls, so the new expansions are in place when TreeReset
    // arrives and no TreeExpand calls are needed.
    impl_->expanded = {open.begin(), open.end()};
    if (Native()) Native()->TreeReset();
}

const std::shared_ptr<const TreeSource>& TreeView::Source() const { return impl_->source; }
const TreeSource& TreeView::Shown() const { return impl_->Shown(); }

// A node that the current view leaves out gives nullptr, even if the source has it.
TreeItem TreeView::ItemOf(TreeSource::Id id) { return SourceHolds(Shown(), id) ? impl_->Handle(id) : nullptr; }

TreeSource::Id TreeView::IdOf(TreeItem item) const { return impl_->Has(item) ? item->id : TreeSource::kRoot; }

TreeItem TreeView::InsertItem(TreeItem parent, const std::string& label, const ByteRange& param) {
    // Insertion works only while no source is set. A stale parent is refused instead of being
    // taken for the top level.
    if (impl_->source || (parent && !impl_->Has(parent))) return nullptr;
    const Id parentId = parent ? parent->id : TreeSource::kRoot;
    // New items go last, so the present child count is the row about to be filled.
    if (Native()) Native()->TreeAboutToInsert(parentId, impl_->items.ChildCount(parentId));
    const Id id = impl_->items.Add(parentId, label, param);
    if (Native()) Native()->TreeInserted();
    return impl_->Handle(id);
}

bool TreeView::GetItemParam(TreeItem item, ByteRange& param) const {
    if (!impl_->Has(item)) return false;
    param = Shown().Range(item->id);
    return true;
}

std::string TreeView::GetItemText(TreeItem item) const { return impl_->Has(item) ? Shown().Label(item->id) : std::string(); }

std::string TreeView::GetItemValue(TreeItem item) const { return impl_->Has(item) ? Shown().Value(item->id) : std::string(); }

TreeItem TreeView::GetRootItem() const {
    const TreeSource& shown = Shown();
    // Handle may create a record although this method is const; constness does not extend through
    // the impl_ pointer.
    return shown.ChildCount(TreeSource::kRoot) ? impl_->Handle(shown.Child(TreeSource::kRoot, 0)) : nullptr;
}

TreeItem TreeView::GetChildItem(TreeItem item) const {
    if (!item) return GetRootItem();
    if (!impl_->Has(item) || !Shown().ChildCount(item->id)) return nullptr;
    return impl_->Handle(Shown().Child(item->id, 0));
}

TreeItem TreeView::GetNextSiblingItem(TreeItem item) const {
    if (!impl_->Has(item)) return nullptr;
    const TreeSource& shown = Shown();
    const Id parent = shown.Parent(item->id);
    const std::uint32_t next = shown.Row(item->id) + 1;
    return next < shown.ChildCount(parent) ? impl_->Handle(shown.Child(parent, next)) : nullptr;
}

TreeItem TreeView::GetParentItem(TreeItem item) const {
    // For a top-level item the parent is kRoot, which Handle turns into nullptr. That is what ends
    // the loop in OpenAncestors.
    return impl_->Has(item) ? impl_->Handle(Shown().Parent(item->id)) : nullptr;
}

TreeItem TreeView::GetSelectedItem() const { return impl_->Handle(selected_); }

bool TreeView::IsExpanded(TreeItem item) const { return impl_->Has(item) && IsExpandedId(item->id); }

bool TreeView::IsExpandedId(TreeSource::Id id) const { return impl_->expanded.count(id) != 0; }

std::vector<TreeSource::Id> TreeView::ExpandedIds() const { return {impl_->expanded.begin(), impl_->expanded.end()}; }

void TreeView::Expand(TreeItem item, bool expand) {
    // Returning when nothing would change keeps repeated calls from reaching the peer.
    if (!impl_->Has(item) || IsExpandedId(item->id) == expand) return;
    if (expand) impl_->expanded.insert(item->id);
    else impl_->expanded.erase(item->id);
    if (Native()) Native()->TreeExpand(item->id, expand);
}

void TreeView::OpenAncestors(TreeItem item) {
    // Climbs from the parent upwards; the item itself is not expanded. A null item has no parent,
    // so nothing happens.
    for (TreeItem p = GetParentItem(item); p; p = GetParentItem(p)) Expand(p, true);
}

void TreeView::EnsureVisible(TreeItem item) {
    if (!impl_->Has(item)) return;
    OpenAncestors(item);
    if (Native()) Native()->TreeEnsureVisible(item->id);
}

bool TreeView::GetItemRect(TreeItem item, Rect& rect) const {
    return impl_->Has(item) && Native() && Native()->TreeItemRect(item->id, rect);
}

bool TreeView::SelectItem(TreeItem item) {
    if (item && !impl_->Has(item)) return false;
    const Id id = item ? item->id : TreeSource::kRoot;
    if (id == selected_) return true;
    OpenAncestors(item);  // a selected item is made visible
    // Stored before TreeSelect: if the peer reports the selection back through NativeSelected, the
    // id already matches and OnTreeSelChanged does not run twice.
    selected_ = id;
    if (Native()) Native()->TreeSelect(id);
    long result = 0;
    OnTreeSelChanged(item, &result);
    return true;
}

// The mark is independent of the selection and runs no handler. The peer gets both the old and the
// new id, so it can update both rows; a null item removes the mark.
void TreeView::MarkItem(TreeItem item) {
    if (item && !impl_->Has(item)) return;
    const Id previous = marked_;
    marked_ = item ? item->id : TreeSource::kRoot;
    OpenAncestors(item);
    if (Native()) Native()->TreeMark(previous, marked_);
}

TreeItem TreeView::GetMarkedItem() const { return impl_->Handle(marked_); }

std::size_t TreeView::GetCount() const {
    // Inserted items are counted in full, even under a view; with a source, only the shown tree is
    // counted.
    if (!impl_->source) return impl_->items.Count();
    const TreeSource& shown = Shown();
    std::size_t count = 0;
    std::vector<Id> stack{TreeSource::kRoot};
    while (!stack.empty()) {
        const Id node = stack.back();
        stack.pop_back();
        const std::uint32_t n = shown.ChildCount(node);
        // Children are counted at their parent, so the root itself is left out: two top-level
        // items, one with three children, give 2 + 3 = 5. The explicit stack lets a deep tree be
        // walked without deep recursion.
        count += n;
        for (std::uint32_t row = 0; row < n; ++row) stack.push_back(shown.Child(node, row));
    }
    return count;
}

void TreeView::SetColumnHeaders(const std::string& label, const std::string& value) {
    headers_[0] = label;
    headers_[1] = value;
    if (Native()) Native()->TreeOptionsChanged();
}

void TreeView::ShowFilterBox(bool show, const std::string& cue) {
    filterBox_ = show;
    filterCue_ = cue;
    if (Native()) Native()->TreeOptionsChanged();
}

void TreeView::SetFilterText(const std::string& utf8) {
    // The early return for equal text also stops an echo, should the peer answer the change
    // through NativeFilterEdited.
    if (utf8 == filter_) return;
    filter_ = utf8;
    if (Native()) Native()->TreeOptionsChanged();
    RunCommand([&] { OnFilterChanged(filter_); });
}

void TreeView::NativeFilterEdited(const std::string& utf8) {
    if (utf8 == filter_) return;
    // The text came from the peer, so unlike SetFilterText this sends no TreeOptionsChanged back.
    filter_ = utf8;
    RunCommand([&] { OnFilterChanged(filter_); });
}

void TreeView::NativeSelected(TreeItem item) {
    if (item && !impl_->Has(item)) return;
    const Id id = item ? item->id : TreeSource::kRoot;
    // Catches the peer's reply to SelectItem, which has stored the id already.
    if (id == selected_) return;
    selected_ = id;
    RunCommand([&] {
        long result = 0;
        OnTreeSelChanged(item, &result);
    });
}

void TreeView::NativeExpanded(TreeItem item, bool expanded) {
    if (!impl_->Has(item)) return;
    if (expanded) impl_->expanded.insert(item->id);
    else impl_->expanded.erase(item->id);
}

void TreeView::NativeActivated(TreeItem item) {
    if (impl_->Has(item)) RunCommand([&] { OnItemActivated(item); });
}

bool TreeView::NativeKey(unsigned vk, bool alt) {
    // Stays false unless OnTreeKey answers, which leaves the key to its usual handling.
    bool taken = false;
    RunCommand([&] { taken = OnTreeKey(vk, alt); });
    return taken;
}

void TreeView::NativeContextMenu(TreeItem item, Point screen) {
    // A stale item becomes null rather than dropping the request, so the handler still runs.
    if (item && !impl_->Has(item)) item = nullptr;
    RunCommand([&] { OnItemContextMenu(item, screen); });
}

bool TreeView::OnCommand(unsigned id) {
    if (id != ID_NEXT_PANE && id != ID_PREV_PANE) return false;
    Window* parent = GetParent();
    // Returning false lets the command travel on to the frame and the application.
    if (!parent || !parent->CyclesPanes()) return false;
    parent->ActivateNext(id == ID_PREV_PANE);
    return true;
}

bool TreeView::OnUpdateCommand(unsigned id, bool* enabled) {
    if (id != ID_NEXT_PANE && id != ID_PREV_PANE) return false;
    *enabled = GetParent() && GetParent()->CyclesPanes();
    return true;
}

// --- Dialog -----------------------------------------------------------------------------------

Dialog::Dialog(unsigned templateId, Window* parent) : templateId_(templateId), owner_(parent) {}

const DialogData* Dialog::Template() const { return FindDialog(templateId_); }

int Dialog::DoModal() {
    if (!Template()) return -1;
    if (!owner_) owner_ = GetMainFrame();
    // Both fields are reset, so one Dialog object can be run several times.
    ended_ = false;
    result_ = 0;
    Window* owner = owner_ && owner_->IsWindow() ? owner_ : nullptr;
    // Remembered so that an owner which was already disabled, say by an outer dialog, is not
    // enabled when this one closes.
    const bool ownerWasEnabled = owner && owner->IsWindowEnabled();
    Window* focusBefore = GetFocus();
    if (ownerWasEnabled) owner->EnableWindow(false);
    int code = Modal().RunModalDialog(*this);
    // A result given to EndDialog takes precedence over the loop's own return code.
    if (ended_) code = result_;
    // Comes before DestroyWindow: on Win32 a window that is still disabled cannot take over the
    // activation, which would then go elsewhere.
    if (ownerWasEnabled) owner->EnableWindow(true);
    DestroyWindow();
    controls_.clear();
    // The focus goes back where it was, as the platform's dialog manager does (left to itself
    // the toolkit gives the reactivated owner's focus to its first control); to the owner
    // itself when it was nowhere or its window has gone meanwhile.
    if (owner && owner->IsWindow()) {
        if (focusBefore && IsWithin(focusBefore, *owner)) focusBefore->SetFocus();
        else owner->SetFocus();
    }
    return code;
}

void Dialog::EndDialog(int result) {
    // Only records the result and hides the window. DoModal destroys it after the modal loop
    // returns, so a handler may still read its controls after this call.
    ended_ = true;
    result_ = result;
    if (Native()) Native()->Show(SW_HIDE);
}

bool Dialog::OnCommand(unsigned id) {
    if (id == static_cast<unsigned>(IDOK) || id == static_cast<unsigned>(IDCANCEL)) {
        EndDialog(static_cast<int>(id));
        return true;
    }
    return false;
}

bool Dialog::CreateIndirect() {
    const DialogData* tpl = Template();
    if (!tpl || IsWindow()) return false;
    // Created hidden and unsized: its size follows from the template font's measures.
    if (!Create("#32770", tpl->caption.c_str(), tpl->style & ~WS_VISIBLE & ~WS_CHILD, Rect{}, nullptr, 0)) {
        return false;
    }
    font_ = std::make_unique<Font>();
    LogFont lf;
    // Converts points to pixels at 96 per inch, with 36 added to round to nearest: 9 points give
    // (864 + 36) / 72 = 12, so -12. A negative height asks for the character height rather than
    // the cell height.
    lf.height = -(tpl->pointSize * 96 + 36) / 72;
    lf.faceName = tpl->fontFace;
    font_->CreateFontIndirect(lf);
    SetFont(font_.get(), false);
    int baseX = 0;
    int baseY = 0;
    {
        auto dc = GetDC();
        dc->SelectFont(font_.get());
        const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        // The average width of the 52 letters, rounded to nearest: a width of 338 gives 338 / 26 =
        // 13, then (13 + 1) / 2 = 7. The minimum of 1 keeps controls from collapsing when nothing
        // can be measured.
        baseX = std::max(1, (dc->GetTextExtent(letters).cx / 26 + 1) / 2);
        baseY = std::max(1, dc->GetTextExtent("0").cy);
    }
    // Template units are a quarter of baseX across and an eighth of baseY down. With bases 6 and
    // 13, (7, 7, 50, 14) becomes left 10, top 11, right 10 + 75 = 85 and bottom 11 + 22 = 33.
    // Sizes are scaled apart from positions, so equal controls stay equal wherever they stand.
    auto toPixels = [&](int x, int y, int cx, int cy) {
        const int left = x * baseX / 4;
        const int top = y * baseY / 8;
        return Rect{left, top, left + cx * baseX / 4, top + cy * baseY / 8};
    };
    MoveWindow(toPixels(tpl->x, tpl->y, tpl->cx, tpl->cy), false);
    controls_.clear();
    for (const DialogControlData& c : tpl->controls) {
        // Class names are compared exactly, case included; one that matches none of the three
        // stays Generic.
        WindowKind kind = WindowKind::Generic;
        if (c.className == "STATIC") kind = WindowKind::Static;
        if (c.className == "BUTTON") kind = WindowKind::Button;
        if (c.className == "EDIT") kind = WindowKind::Edit;
        auto control = std::make_unique<ControlWindow>(kind);
        control->SetIconId(c.iconId);
        if (!control->Create(c.className.c_str(), c.text.c_str(), c.style | WS_CHILD,
                             toPixels(c.x, c.y, c.cx, c.cy), this, static_cast<unsigned>(c.id))) {
            // One failed control fails the whole dialog. The window is destroyed while the control
            // objects still exist, and they are freed after it.
            DestroyWindow();
            controls_.clear();
            return false;
        }
        control->SetFont(font_.get(), false);
        controls_.push_back(std::move(control));
    }
    // With a peer, this replaces the position taken from the template; the size stays.
    if (Native()) Native()->CenterOnScreen();
    // Runs when every control exists and before the dialog is shown, so the values it fills in are
    // there from the first display.
    OnInitDialog();
    ShowWindow(SW_SHOW);
    return true;
}

}  // namespace platform
