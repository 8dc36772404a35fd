#include "tree/left_view.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "hexedit/hex_editor.h"
#include "model/coff_image.h"
#include "platform/clipboard.h"
#include "platform/file.h"
#include "platform/menu.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "platform/types.h"
#include "tree/structure_matcher.h"
#include "tree/structure_model.h"
#include "tree/tree_json.h"
#include "tree/tree_query.h"

namespace {

using Id = platform::TreeSource::Id;

constexpr unsigned kTreeMenu = 131;
// A filter showing no more nodes than this opens every one of them; a larger one opens only the top level.
constexpr std::size_t kOpenAllBelow = 5000;
// Nodes the filter looks at between two messages, at the most, and for how long: a few tens of
// milliseconds. The clock is looked at every kFilterStep nodes.
constexpr std::size_t kFilterSlice = 100000;
constexpr std::size_t kFilterStep = 5000;
constexpr auto kFilterTime = std::chrono::milliseconds(30);
// The slice a key starts its walk with is short: keys typed faster than a big tree is walked
// are each taken at once, and only the last text's walk goes on. A small tree is done in it.
constexpr std::size_t kKeySlice = 20000;
constexpr auto kKeyTime = std::chrono::milliseconds(4);
constexpr unsigned kFilterStepMessage = 0x8001;  // WM_APP + 1: the filter walk goes on

// One slice of a filter's walk; true when the walk is done.
bool FilterSlice(FilteredSource& view, std::size_t nodes = kFilterSlice, std::chrono::milliseconds time = kFilterTime) {
    const auto until = std::chrono::steady_clock::now() + time;
    for (std::size_t looked = 0; looked < nodes; looked += kFilterStep) {
        if (view.Resume(std::min(kFilterStep, nodes - looked))) return true;
        if (std::chrono::steady_clock::now() > until) break;
    }
    return false;
}

// The model's matcher asked of the nodes of a filtered view: the view's rows are not the
// model's, so only whether a node matches is asked.
class MatchesOnly final : public NodeMatcher {
public:
    explicit MatchesOnly(std::unique_ptr<NodeMatcher> matcher) : matcher_(std::move(matcher)) {}
    bool Matches(Id node) override { return matcher_->Matches(node); }

private:
    std::unique_ptr<NodeMatcher> matcher_;
};

// What a look at a thin member's file finds, beside the size its header gives.
std::string MemberFileState(const std::string& path, std::uint64_t declaredSize) {
    struct stat st {};
    if (platform::CurrentFileCalls().Stat(path.c_str(), st) != 0) {
        const int error = errno;
        return error == ENOENT || error == ENOTDIR ? "文件不存在" : "无法查看文件：" + platform::ErrorText(error);
    }
    if (!S_ISREG(st.st_mode)) return "不是普通文件";
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size == declaredSize) return "文件存在，大小与 Size 相符";
    return "文件存在，但有 " + std::to_string(size) + " 字节，与 Size 不符";
}

// Where a thin archive's "Member File" node's file lies: its name, relative to the archive's folder.
std::optional<std::string> MemberFileOf(const StructureModel& model, const std::string& archivePath, Id node) {
    const Archive* archive = model.ArchiveParts();
    if (!archive || StructureModel::KindOf(node) != NodeKind::MemberData) return std::nullopt;
    const std::uint32_t member = node_id::A(node);
    if (member >= archive->members.size() || !archive->members[member].external) return std::nullopt;
    const std::string name(archive->members[member].name);
    if (name.starts_with('/')) return name;
    const std::size_t slash = archivePath.find_last_of('/');
    return (slash == std::string::npos ? std::string() : archivePath.substr(0, slash + 1)) + name;
}

// The nodes of the file's structure model as the tree shows them, a thin archive's member files
// with what a look at each finds after their values. It looks when a row is shown, so the state
// is the file's as it is now; the model itself stays a function of the archive's bytes.
class MemberFileView final : public platform::TreeSource {
public:
    MemberFileView(std::shared_ptr<const StructureModel> model, std::string archivePath)
        : model_(std::move(model)), archivePath_(std::move(archivePath)) {}
    std::uint32_t ChildCount(Id node) const override { return model_->ChildCount(node); }
    Id Child(Id parent, std::uint32_t row) const override { return model_->Child(parent, row); }
    Id Parent(Id node) const override { return model_->Parent(node); }
    std::uint32_t Row(Id node) const override { return model_->Row(node); }
    std::string Label(Id node) const override { return model_->Label(node); }
    std::string Value(Id node) const override {
        std::string value = model_->Value(node);
        if (const std::optional<std::string> path = MemberFileOf(*model_, archivePath_, node))
            value += "；" + MemberFileState(*path, model_->ArchiveParts()->members[node_id::A(node)].declaredSize);
        return value;
    }
    platform::ByteRange Range(Id node) const override { return model_->Range(node); }

private:
    std::shared_ptr<const StructureModel> model_;
    std::string archivePath_;
};

}  // namespace

std::shared_ptr<const platform::TreeSource> CLeftView::Base() const { return memberFiles_ ? memberFiles_ : Source(); }

std::optional<std::string> CLeftView::MemberFilePath(Id node) const {
    const StructureModel* model = Model();
    return model ? MemberFileOf(*model, filePath_, node) : std::nullopt;
}

const StructureModel* CLeftView::Model() const { return dynamic_cast<const StructureModel*>(Source().get()); }

void CLeftView::OnInitialUpdate() {
    platform::TreeView::OnInitialUpdate();
    SetColumnHeaders("结构", "值");
    ShowFilterBox(true, "筛选：标签或值（Esc 清除）");
    SetWindowText("结构树");
}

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

    const Id id = IdOf(newItem);
    if (navigating_ || id == platform::TreeSource::kRoot) return;
    if (!history_.empty() && history_[at_] == id) return;
    if (!history_.empty()) history_.resize(at_ + 1);
    history_.push_back(id);
    at_ = history_.size() - 1;
}

Id CLeftView::NodeAt(std::uint32_t offset) const {
    if (const StructureModel* model = Model()) return model->NodeAt(offset);
    const platform::TreeSource* source = Source().get();
    return FindNodeAt(source ? *source : Shown(), offset);
}

std::string CLeftView::PathOf(Id node) const {
    const platform::TreeSource* source = Source().get();
    return NodePath(source ? *source : Shown(), node);
}

void CLeftView::MarkNodeAt(std::uint32_t offset) {
    if (!followCaret_) return;
    const Id id = NodeAt(offset);
    if (id == MarkedId()) return;
    MarkItem(ItemOf(id));
}

bool CLeftView::SelectNodeAt(std::uint32_t offset) {
    const Id id = NodeAt(offset);
    if (id == platform::TreeSource::kRoot) return false;
    platform::TreeItem item = Reveal(id);
    return item && SelectItem(item);
}

platform::TreeItem CLeftView::Reveal(Id node) {
    platform::TreeItem item = ItemOf(node);
    if (!item && !GetFilterText().empty()) {
        SetFilterText({});
        item = ItemOf(node);
    }
    return item;
}

bool CLeftView::GoTo(std::size_t at) {
    if (at >= history_.size()) return false;
    platform::TreeItem item = Reveal(history_[at]);
    if (!item) return false;
    at_ = at;
    navigating_ = true;
    SelectItem(item);
    navigating_ = false;
    return true;
}

bool CLeftView::GoBack() { return CanGoBack() && GoTo(at_ - 1); }
bool CLeftView::GoForward() { return CanGoForward() && GoTo(at_ + 1); }

bool CLeftView::FollowLink(platform::TreeItem item) {
    const StructureModel* model = Model();
    const Id target = model ? model->LinkTarget(IdOf(item)) : platform::TreeSource::kRoot;
    if (target == platform::TreeSource::kRoot) return false;
    platform::TreeItem to = Reveal(target);
    return to && SelectItem(to);
}

std::string CLeftView::CopyText(platform::TreeItem item) const {
    const Id id = IdOf(item);
    if (id == platform::TreeSource::kRoot) return {};
    const platform::TreeSource* source = Source().get();
    return SubtreeText(source ? *source : Shown(), id);
}

std::string CLeftView::CopyJson(platform::TreeItem item) const {
    const Id id = IdOf(item);
    if (id == platform::TreeSource::kRoot) return {};
    if (const StructureModel* model = Model()) return ModelSubtreeJson(*model, filePath_, id);
    const platform::TreeSource* source = Source().get();
    return SubtreeJson(source ? *source : Shown(), id);
}

void CLeftView::OnFilterChanged(const std::string& utf8) {
    ++filterRun_;
    filtering_.reset();
    if (utf8.empty() || !Source()) {
        EndFilter();
        return;
    }
    // The tree comes back as the user left it, whatever the filter's views opened meanwhile.
    if (!openBeforeFilter_) openBeforeFilter_ = ExpandedIds();
    // A text holding the one shown is found only where that one is: in the nodes shown, when
    // they are all of its matches. A letter typed onto a filter walks its view, not the tree.
    std::shared_ptr<const platform::TreeSource> base = Base();
    const std::shared_ptr<const FilteredSource> shown = shownFilter_.lock();
    if (shown && &Shown() == shown.get() && !shown->Truncated() &&
        FoldAscii(utf8).find(FoldAscii(shownFilterText_)) != std::string::npos)
        base = shown;
    std::shared_ptr<FilteredSource> view;
    if (const StructureModel* model = Model()) {
        // The model tells its matches from the bytes, without making every node's texts.
        std::unique_ptr<NodeMatcher> matcher = MakeStructureMatcher(*model, utf8);
        if (base != Base()) matcher = std::make_unique<MatchesOnly>(std::move(matcher));
        view = std::make_shared<FilteredSource>(base, std::move(matcher), FilteredSource::kMaxMatches, 0);
    } else {
        view = std::make_shared<FilteredSource>(base, utf8, FilteredSource::Texts{}, FilteredSource::kMaxMatches, 0);
    }
    if (FilterSlice(*view, kKeySlice, kKeyTime)) {
        ShowFiltered(view, utf8);
        return;
    }
    // A big tree is walked a slice at a time between the messages, so typing goes on meanwhile;
    // each new text starts again.
    filtering_ = std::move(view);
    filteringOn_ = Source().get();
    Say("正在筛选…");
    PostMessage(kFilterStepMessage, filterRun_, 0);
}

void CLeftView::OnPostedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message != kFilterStepMessage) {
        platform::TreeView::OnPostedMessage(message, wParam, lParam);
        return;
    }
    // A message for the walk of an older text goes unheeded; a walk over a tree no longer shown ends.
    if (wParam != filterRun_ || !filtering_) return;
    if (Source().get() != filteringOn_) {
        filtering_.reset();
        return;
    }
    if (!FilterSlice(*filtering_)) {
        PostMessage(kFilterStepMessage, filterRun_, 0);
        return;
    }
    std::shared_ptr<FilteredSource> view = std::move(filtering_);
    ShowFiltered(view, GetFilterText());
    if (!view->Truncated() && view->MatchCount() > 0) {
        if (platform::FrameWindow* frame = platform::GetMainFrame()) frame->ShowIdlePrompt();
    }
}

void CLeftView::ShowFiltered(const std::shared_ptr<const FilteredSource>& view, const std::string& text) {
    // Every match in sight when there are few; otherwise the top level opened. Each text's view
    // opens its own nodes, not those of the texts typed before it.
    std::vector<Id> open;
    for (Id parent : view->Parents()) {
        if (view->NodeCount() <= kOpenAllBelow || view->Parent(parent) == platform::TreeSource::kRoot)
            open.push_back(parent);
    }
    SetView(view, open);
    shownFilter_ = view;
    shownFilterText_ = text;
    if (view->Truncated()) Say("筛选：只显示前 " + std::to_string(view->MatchCount()) + " 个匹配的节点");
    else if (view->MatchCount() == 0)
        Say("筛选：没有节点含有“" + text + "”");
}

void CLeftView::EndFilter() {
    if (!openBeforeFilter_) {
        SetView(memberFiles_);
        return;
    }
    // The nodes open before the filter, and the way to the node picked in the meantime.
    std::vector<Id> open = std::move(*openBeforeFilter_);
    openBeforeFilter_.reset();
    if (const platform::TreeSource* source = Source().get()) {
        for (Id p = source->Parent(SelectedId()); p != platform::TreeSource::kRoot; p = source->Parent(p))
            open.push_back(p);
    }
    SetView(memberFiles_, open);
}

bool CLeftView::OnTreeKey(unsigned vk, bool alt) {
    if (alt && vk == platform::VK_LEFT) {
        GoBack();
        return true;
    }
    if (alt && vk == platform::VK_RIGHT) {
        GoForward();
        return true;
    }
    if (!alt && vk == platform::VK_ESCAPE && !GetFilterText().empty()) {
        SetFilterText({});
        return true;
    }
    return false;
}

void CLeftView::OnItemContextMenu(platform::TreeItem item, platform::Point screen) {
    if (!item) return;
    if (screen == platform::Point{-1, -1}) {
        // From the keyboard: under the row's label, where the eye is; just inside the top-left
        // corner of the client area when the row is out of view.
        platform::Rect row;
        screen =
            ClientToScreen(GetItemRect(item, row) ? platform::Point{row.left + 5, row.bottom} : platform::Point{5, 5});
    }
    platform::Menu menu;
    if (!menu.LoadMenu(kTreeMenu)) return;
    if (platform::Menu* popup = menu.GetSubMenu(0)) {
        popup->EnableMenuItem(
            ID_TREE_OPEN_MEMBER_FILE,
            platform::MF_BYCOMMAND |
                (MemberFilePath(IdOf(item)) ? platform::MF_ENABLED : platform::MF_GRAYED | platform::MF_DISABLED));
        menuItem_ = item;
        popup->TrackPopupMenu(platform::TPM_RIGHTBUTTON, screen.x, screen.y, *this);
    }
    menu.DestroyMenu();
}

bool CLeftView::OnCommand(unsigned id) {
    if (id == ID_TREE_COPY || id == ID_TREE_COPY_JSON) {
        const std::string text = id == ID_TREE_COPY ? CopyText(menuItem_) : CopyJson(menuItem_);
        if (!text.empty()) PutOnClipboard(text);
        return true;
    }
    if (id == ID_TREE_OPEN_MEMBER_FILE) {
        // The frame opens a dropped file as 文件 > 打开 opens a chosen one; the tree is replaced.
        const std::optional<std::string> path = MemberFilePath(IdOf(menuItem_));
        if (platform::FrameWindow* frame = platform::GetMainFrame(); path && frame) frame->OnDropFiles({*path});
        return true;
    }
    return platform::TreeView::OnCommand(id);
}

void CLeftView::CopyPicked() {
    const std::string text = CopyText(GetSelectedItem());
    if (!text.empty()) PutOnClipboard(text);
}

void CLeftView::Say(const std::string& utf8) {
    platform::FrameWindow* frame = platform::GetMainFrame();
    if (platform::StatusBar* bar = frame ? frame->GetMessageBar() : nullptr) bar->SetPaneText(0, utf8);
}

void CLeftView::PutOnClipboard(const std::string& utf8) {
    std::string ansi = platform::Utf8ToCp936(utf8);
    auto block = platform::GlobalMemory::Alloc(platform::GMEM_MOVEABLE, ansi.size() + 1);
    if (!block || !platform::OpenClipboard(this)) {
        platform::MessageBeep(0);
        return;
    }
    unsigned char* p = block->Lock();
    std::copy(ansi.begin(), ansi.end(), p);
    p[ansi.size()] = 0;
    block->Unlock();
    platform::EmptyClipboard();
    platform::SetClipboardData(platform::CF_TEXT, std::move(block));
    platform::CloseClipboard();
}

void CLeftView::SourceReplaced(std::string path) {
    filePath_ = std::move(path);
    memberFiles_.reset();
    const auto model = std::dynamic_pointer_cast<const StructureModel>(Source());
    const Archive* archive = model ? model->ArchiveParts() : nullptr;
    if (archive && archive->kind == ArchiveKind::Thin) {
        memberFiles_ = std::make_shared<MemberFileView>(model, filePath_);
        SetView(memberFiles_);
    }
    history_.clear();
    at_ = 0;
    menuItem_ = nullptr;
    openBeforeFilter_.reset();  // a new tree starts closed
    if (!GetFilterText().empty()) OnFilterChanged(GetFilterText());
}

void BuildStructureTree(const CoffImage& image, platform::TreeView& tree, const std::string& path) {
    if (!image.m_file.IsOpen()) return;
    tree.DeleteAllItems();
    tree.ModifyStyle(0, platform::TVS_HASBUTTONS | platform::TVS_HASLINES | platform::TVS_LINESATROOT);
    tree.SetSource(std::make_shared<const StructureModel>(image.Shared()));
    if (auto* view = dynamic_cast<CLeftView*>(&tree)) view->SourceReplaced(path);
}
