/*
 * Builds the main window around a status bar and a two-pane splitter, routes commands between the
 * panes, and swaps the open object file. The file dialog and dropped files both end in OpenPath,
 * which loads into m_image and then refreshes title, tree, navigation and hex editor in that
 * order; ShowNoFile takes all of them back when a load breaks off or the editor cannot take its
 * bytes. A command is offered to the focused tree or the hex editor first, then to the frame, then
 * to m_navigation. Failure notes are kept in m_openFailureNote, so that a posted message can write
 * them to pane 0 again.
 */
#include "app/main_frame.h"

#include <memory>
#include <new>

#include "app/load_notices.h"
#include "hexedit/hex_editor.h"
#include "platform/errors.h"
#include "platform/modal.h"
#include "platform/resources.h"
#include "platform/types.h"
#include "res/resources.h"
#include "tree/left_view.h"

namespace {

constexpr unsigned OFN_OVERWRITEPROMPT = 0x0002;
constexpr unsigned OFN_HIDEREADONLY = 0x0004;

// The frame's style: caption, system menu and minimise box, no sizing border, no maximise box.
constexpr std::uint32_t kFrameStyle =
    platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX | platform::FWS_ADDTOTITLE;
// The sum is 0x00C00000 (caption) + 0x00080000 (system menu) + 0x00020000 (minimise box) + 0x8000
// (add to title). WS_THICKFRAME and WS_MAXIMIZEBOX are absent from it, so the resizable command
// starts out unchecked.
static_assert(kFrameStyle == 0x00CA8000);

// The order sets the pane numbers that SetPaneText takes: the separator is pane 0, where messages
// go, and the selection info is pane 1. An entry put before these two would send both texts to the
// wrong pane.
const unsigned kIndicators[] = {
    platform::ID_SEPARATOR,
    res::ID_INDICOTAR_SELINFO,
    platform::ID_INDICATOR_CAPS,
    platform::ID_INDICATOR_NUM,
    platform::ID_INDICATOR_SCRL,
};

// A function-local static is built on first use, so it does not depend on the order in which other
// globals are set up. Callers outside get the const reference of CurrentFileName; OpenPath and
// ShowNoFile write through this one.
std::string& CurrentFileNameStore() {
    static std::string name;
    return name;
}

}  // namespace

const std::string& CurrentFileName() { return CurrentFileNameStore(); }

// "/tmp/a.obj" gives "a.obj", "a.obj" comes back whole, and a path ending in '/' gives "".
std::string FileNamePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

// The base class goes first, so that the styles set here are the ones that stand. The whole style
// is replaced, while of the extended style just the client edge is taken off.
bool CMainFrame::PreCreateWindow(platform::CreateStruct& cs) {
    if (!platform::FrameWindow::PreCreateWindow(cs)) return false;
    cs.exStyle &= ~platform::WS_EX_CLIENTEDGE;
    cs.style = kFrameStyle;
    return true;
}

// A result of -1 reports that creation failed, so each step that fails leaves at once. The bar
// must exist before its indicators are set, and the indicators before pane 1 gets its text.
int CMainFrame::OnCreate(platform::CreateStruct& cs) {
    if (platform::FrameWindow::OnCreate(cs) == -1) return -1;
    if (!m_statusBar.CreateBar(this, platform::WS_CHILD | platform::WS_VISIBLE | platform::CBRS_BOTTOM,
                               platform::AFX_IDW_STATUS_BAR))
        return -1;
    if (!m_statusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)))) return -1;
    m_statusBar.SetPaneText(1, "none selected", true);
    CenterWindow();
    DragAcceptFiles();
    return 0;
}

bool CMainFrame::OnCreateClient(platform::CreateStruct& /*cs*/) {
    if (!m_splitter.CreateStatic(this, 1, 2, platform::WS_CHILD | platform::WS_VISIBLE,
                                 platform::AFX_IDW_PANE_FIRST))
        return false;
    const bool left = m_splitter.CreateView(0, 0, [] { return std::make_unique<CLeftView>(); }, {200, 100});
    // The right view is not tried when the left one failed. Either failure destroys the splitter,
    // so no window with a single pane is left behind.
    const bool right = left && m_splitter.CreateView(0, 1, [] { return std::make_unique<CHexEditor>(); }, {100, 100});
    if (!left || !right) {
        m_splitter.DestroyWindow();
        return false;
    }
    return true;
}

// The cast gives null when the pane is missing or holds another kind of view, so callers test the
// result before using it.
CLeftView* CMainFrame::GetLeftView() const { return dynamic_cast<CLeftView*>(m_splitter.GetPane(0, 0)); }
CHexEditor* CMainFrame::GetHexEditor() const { return dynamic_cast<CHexEditor*>(m_splitter.GetPane(0, 1)); }

// The hex editor, when it has the focus and would carry out the edit command now (the enabling
// rules of its context menu); nullptr otherwise.
static CHexEditor* EditKeyTarget(const CMainFrame& frame, unsigned id) {
    CHexEditor* editor = frame.GetHexEditor();
    // Starts as false, so an editor that knows the command but leaves the flag alone counts as
    // disabled.
    bool enabled = false;
    if (!editor || !editor->HasFocus() || !editor->OnUpdateCommand(id, &enabled) || !enabled) return nullptr;
    return editor;
}

// The tree pane, when it has the focus and a picked node: Ctrl+C there copies the node as its
// menu's 复制 does.
static CLeftView* TreeCopyTarget(const CMainFrame& frame, unsigned id) {
    CLeftView* tree = frame.GetLeftView();
    if (id != platform::ID_EDIT_COPY || !tree || !tree->HasFocus() || !tree->GetSelectedItem()) return nullptr;
    return tree;
}

// The tree's copy is tested before the editor's commands; otherwise a copy id that the editor also
// claims would be swallowed below while the tree has the focus. An editor command without a
// willing editor still returns true, which ends its routing with nothing done.
bool CMainFrame::OnCmdMsg(unsigned id) {
    if (CLeftView* tree = TreeCopyTarget(*this, id)) {
        tree->CopyPicked();
        return true;
    }
    if (HexEditorHandles(id)) {
        // Handled here whichever pane has the focus, so the keys never reach the tree control.
        if (CHexEditor* editor = EditKeyTarget(*this, id)) editor->OnCommand(id);
        return true;
    }
    return platform::FrameWindow::OnCmdMsg(id);
}

// Asks the same questions in the same order as OnCmdMsg, so that a command shows as enabled just
// when OnCmdMsg would carry it out. Change the two together. The enabled pointer may be null, when
// the caller wants to know merely whether the command is handled.
bool CMainFrame::OnCmdUpdate(unsigned id, bool* enabled) {
    if (TreeCopyTarget(*this, id)) {
        if (enabled) *enabled = true;
        return true;
    }
    if (HexEditorHandles(id)) {
        if (enabled) *enabled = EditKeyTarget(*this, id) != nullptr;
        return true;
    }
    return platform::FrameWindow::OnCmdUpdate(id, enabled);
}

bool CMainFrame::OnCommand(unsigned id) {
    switch (id) {
        case platform::ID_FILE_OPEN:
            OnFileOpen();
            return true;
        case platform::ID_NEXT_PANE:
        case platform::ID_PREV_PANE:
            m_splitter.ActivateNext(id == platform::ID_PREV_PANE);
            return true;
        case res::ID_VIEW_RESIZABLE:
            // The window style itself holds the on/off state, and IsCommandChecked reads the same
            // bit, so there is no separate flag to keep in step. Border and maximise box change
            // together.
            if (GetStyle() & platform::WS_THICKFRAME)
                ModifyStyle(platform::WS_THICKFRAME | platform::WS_MAXIMIZEBOX, 0);
            else
                ModifyStyle(0, platform::WS_THICKFRAME | platform::WS_MAXIMIZEBOX);
            return true;
        default:
            // Commands unknown here go on to m_navigation, whose false result tells the caller
            // that nobody here handled them. OnUpdateCommand must list the same ids as this
            // switch.
            return m_navigation.OnCommand(id);
    }
}

bool CMainFrame::OnUpdateCommand(unsigned id, bool* enabled) {
    switch (id) {
        case platform::ID_FILE_OPEN:
        case platform::ID_NEXT_PANE:
        case platform::ID_PREV_PANE:
        case res::ID_VIEW_RESIZABLE:
            if (enabled) *enabled = true;
            return true;
        default:
            return m_navigation.OnUpdateCommand(id, enabled);
    }
}

bool CMainFrame::IsCommandChecked(unsigned id) {
    if (id == res::ID_VIEW_RESIZABLE) return (GetStyle() & platform::WS_THICKFRAME) != 0;
    return m_navigation.IsChecked(id);
}

void CMainFrame::OnPostedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == WM_SHOW_FILE_NOTE) {
        // A failed open takes precedence over the note of the file still shown, since both are
        // written to pane 0.
        if (m_openFailureNote.empty()) m_navigation.ShowFileNote();
        if (!m_openFailureNote.empty()) m_statusBar.SetPaneText(0, m_openFailureNote, true);
        return;
    }
    platform::FrameWindow::OnPostedMessage(message, wParam, lParam);
}

void CMainFrame::OnFileOpen() {
    platform::FileDialogRequest request;
    request.forOpening = true;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.initialPath.clear();
    // Whatever the dialog's outcome, its path is taken as it stands: after Cancel it is empty and
    // the load below fails without a message. The path may be of any length.
    const platform::FileDialogResult chosen = platform::Modal().RunFileDialog(request);
    // Cuts the path at its first NUL. Without one, find gives npos and substr keeps the whole
    // path.
    const std::string path = chosen.path.substr(0, chosen.path.find('\0'));
    const std::string name = chosen.fileName.empty() ? FileNamePart(path) : chosen.fileName;
    OpenPath(path, name);
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& paths) {
    if (!paths.empty()) OpenPath(paths.front(), FileNamePart(paths.front()));
}

bool CMainFrame::OpenPath(const std::string& path, const std::string& fileName) {
    // The tree and the editor hold the bytes of the file they show, so a load may replace the
    // image's while a box of the loader is up.
    bool loaded = false;
    // The loader reports a file it cannot open through this callback, which runs after the
    // failure's box and records the note for pane 0.
    MessageBoxNotices notices([this](const std::string& note) { SayOpenFailure(note); });
    try {
        loaded = LoadObjectFile(m_image, path, notices, {.headroom = kWindowHeadroom});
    } catch (const std::bad_alloc&) {
        // The window is emptied before the failure is noted, and the exception then goes on to the
        // caller. ShowNoFile leaves m_openFailureNote alone, so the note survives either way.
        ShowNoFile();
        SayOpenFailure(kNoMemoryForFileText);
        throw;
    } catch (const platform::MemoryException&) {
        ShowNoFile();
        SayOpenFailure(kNoMemoryForFileText);
        throw;
    } catch (...) {
        // The read failed part way: no tree beside another file's bytes. The command dispatch
        // shows the failure over the empty window.
        ShowNoFile();
        throw;
    }
    // A load refused without an exception returns before title, tree and editor are touched, so
    // they go on showing what they showed.
    if (!loaded) return false;
    // The old failure has to leave pane 0 before FileOpened runs below, or the idle prompt would
    // overwrite the new file's own note.
    if (!m_openFailureNote.empty()) {
        m_openFailureNote.clear();
        ShowIdlePrompt();
    }

    CurrentFileNameStore() = fileName;
    SetTitle(platform::LoadString(res::IDR_MAINFRAME) + " - " + CurrentFileNameStore());

    // The tree is built before FileOpened, because the navigation index is rebuilt from the tree's
    // Source().
    if (CLeftView* tree = GetLeftView()) BuildStructureTree(m_image, *tree, path);
    m_navigation.FileOpened(m_image);

    CHexEditor* editor = GetHexEditor();
    if (!editor) return true;
    editor->m_nBytesPerRow = 16;
    editor->m_bLayoutDirty = true;
    editor->PlaceCaret(editor->m_nCaretOffset);

    const unsigned char* block = ReadWholeFile(m_image);
    // By now title, tree and index already describe the new file, so a refusal here has to undo
    // them all through ShowNoFile. That also empties the navigation's note, so a message already
    // posted for it finds nothing to show.
    if (!editor->SetData(block, m_image.m_nWholeFileSize)) {
        ShowNoFile();
        platform::AppMessageBox(kNoRoomForBytesText, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// The text is stored as well as shown, because the handler of the posted message reads
// m_openFailureNote and gets no text with the message.
void CMainFrame::SayOpenFailure(const std::string& note) {
    m_openFailureNote = note;
    m_statusBar.SetPaneText(0, note, true);
    PostMessage(WM_SHOW_FILE_NOTE, 0, 0);
}

// The navigation lets go of its index first, while the image it was built from still holds its
// bytes. Both panes are tested for null, so this also works when a view does not exist.
void CMainFrame::ShowNoFile() {
    m_navigation.FileClosed();
    m_image.Clear();
    CurrentFileNameStore().clear();
    SetTitle(platform::LoadString(res::IDR_MAINFRAME));
    if (CLeftView* tree = GetLeftView()) tree->DeleteAllItems();
    if (CHexEditor* editor = GetHexEditor()) editor->ClearData();
}
