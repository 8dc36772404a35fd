/*
 * Carries out the search and view commands and ties the hex editor's caret to the structure tree.
 * When a file opens, an index is rebuilt from the image and the tree; the editor then asks it,
 * through callbacks, for hover and place texts and for the ranges to mute. Searches start from the
 * editor's caret and report in status pane 0, and the last pattern and dialog texts are kept for
 * the next use. The panes belong to the frame and are looked up at each use, so their absence is
 * checked each time.
 */
#include "app/navigation.h"

#include <cstdio>

#include "app/main_frame.h"
#include "app/search_dlgs.h"
#include "hexedit/find.h"
#include "hexedit/hex_editor.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "res/resources.h"
#include "tree/left_view.h"

namespace {

// 255 gives "0xFF" and 0 gives "0x0". The longest result has 2 + 16 digits and a terminator, 19
// characters, which fits the buffer.
std::string Hex(std::uint64_t value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(value));
    return buf;
}

// A pattern as the messages name it: hexadecimal bytes spaced, or the text in quotes.
std::string PatternText(const std::vector<unsigned char>& pattern, bool hex) {
    if (!hex) return "“" + platform::Cp936ToUtf8(std::string(pattern.begin(), pattern.end())) + "”";
    std::string text;
    for (unsigned char b : pattern) {
        // Holds a space, two digits and the terminator. The space is left out while the text is
        // still empty, so the bytes 4D and 5A give "4D 5A".
        char cell[4];
        std::snprintf(cell, sizeof cell, text.empty() ? "%02X" : " %02X", b);
        text += cell;
    }
    return text;
}

}  // namespace

// Runs while the frame is itself being constructed, so it just keeps the reference. The editor's
// callbacks have to wait for Hook, once a file is opened.
CNavigation::CNavigation(CMainFrame& frame) : frame_(frame) {}

CNavigation::~CNavigation() {
    // The editor may outlive this object for a moment while the frame is taken apart.
    if (CHexEditor* editor = Editor()) {
        editor->SetCaretListener(nullptr);
        editor->SetHoverText(nullptr);
        editor->SetPlaceText(nullptr);
    }
}

CHexEditor* CNavigation::Editor() const { return frame_.GetHexEditor(); }

// The three callbacks capture this object, which is why the destructor takes them out of the
// editor again. A callback added here needs its counterpart there.
void CNavigation::Hook() {
    CHexEditor* editor = Editor();
    if (!editor) return;
    editor->SetCaretListener([this](int offset) { CaretMoved(offset); });
    editor->SetHoverText([this](int offset) { return index_.HoverText(static_cast<std::uint32_t>(offset)); });
    editor->SetPlaceText([this](int offset) { return index_.PlaceText(static_cast<std::uint32_t>(offset)); });
}

// The tree must already show the new image, because the index reads its Source(). The index in
// turn must be rebuilt before the muted ranges, the problem count and the note are taken from it.
void CNavigation::FileOpened(const CoffImage& image) {
    const CLeftView* tree = frame_.GetLeftView();
    index_.Rebuild(image, tree ? tree->Source() : nullptr);
    Hook();
    if (CHexEditor* editor = Editor()) editor->SetMutedRanges(index_.UnclaimedRanges());
    const std::size_t problems = index_.ProblemCount();
    note_ = problems > 0 ? "发现 " + std::to_string(problems) + " 个问题，见“Problems”" : std::string();
    // What the file is instead of an object comes first.
    if (const std::string_view notCoff = index_.NotCoffNote(); !notCoff.empty())
        note_ = std::string(notCoff) + "；" + note_;
    ShowFileNote();
    // A file opened while the window is made would otherwise lose it to the first idle prompt.
    if (!note_.empty()) frame_.PostMessage(WM_SHOW_FILE_NOTE, 0, 0);
}

void CNavigation::ShowFileNote() {
    if (!note_.empty()) Say(note_);
}

// Emptying the note also disarms a WM_SHOW_FILE_NOTE still in the queue, since ShowFileNote says
// nothing for an empty one. The muted ranges go too, as they describe bytes of the closed file.
void CNavigation::FileClosed() {
    index_.Clear();
    note_.clear();
    if (CHexEditor* editor = Editor()) editor->SetMutedRanges({});
}

// True means the id belongs here, even if the command then found nothing to do. False lets the
// frame report it as unhandled.
bool CNavigation::OnCommand(unsigned id) {
    switch (id) {
    case res::ID_SEARCH_GOTO:
        GoToOffset();
        return true;
    case res::ID_SEARCH_FIND:
        Find();
        return true;
    case res::ID_SEARCH_FIND_NEXT:
        FindAgain(true);
        return true;
    case res::ID_SEARCH_FIND_PREV:
        FindAgain(false);
        return true;
    case res::ID_SEARCH_LOCATE:
        LocateStructure();
        return true;
    case res::ID_VIEW_FOLLOW_CARET:
        ToggleFollowCaret();
        return true;
    case res::ID_SEARCH_BACK:
    case res::ID_SEARCH_FORWARD:
        // From either pane: the picks are the tree's, and so is the history.
        if (CLeftView* tree = frame_.GetLeftView()) id == res::ID_SEARCH_BACK ? tree->GoBack() : tree->GoForward();
        return true;
    default:
        return false;
    }
}

// The result says whether the id is known here, and *enabled whether it can run now. The same test
// on m_pBuffer stands at the head of the search methods, so they also hold when called without
// this check.
bool CNavigation::OnUpdateCommand(unsigned id, bool* enabled) {
    switch (id) {
    case res::ID_SEARCH_GOTO:
    case res::ID_SEARCH_FIND:
    case res::ID_SEARCH_FIND_NEXT:
    case res::ID_SEARCH_FIND_PREV:
    case res::ID_SEARCH_LOCATE: {
        // Moving through the bytes needs bytes.
        const CHexEditor* editor = Editor();
        if (enabled) *enabled = editor && editor->m_pBuffer;
        return true;
    }
    case res::ID_VIEW_FOLLOW_CARET:
        if (enabled) *enabled = true;
        return true;
    case res::ID_SEARCH_BACK:
    case res::ID_SEARCH_FORWARD: {
        const CLeftView* tree = frame_.GetLeftView();
        if (enabled) *enabled = tree && (id == res::ID_SEARCH_BACK ? tree->CanGoBack() : tree->CanGoForward());
        return true;
    }
    default:
        return false;
    }
}

bool CNavigation::IsChecked(unsigned id) const { return id == res::ID_VIEW_FOLLOW_CARET && followCaret_; }

void CNavigation::Say(const std::string& text) { frame_.m_statusBar.SetPaneText(0, text, true); }

void CNavigation::GoToOffset() {
    CHexEditor* editor = Editor();
    if (!editor || !editor->m_pBuffer) return;
    CGoToDlg dlg(static_cast<std::uint64_t>(editor->m_nDataSize));
    dlg.m_text = goToText_;
    if (dlg.DoModal() != platform::IDOK) return;
    // The text is kept after OK alone, so a cancelled dialog leaves the previous entry as the next
    // proposal.
    goToText_ = dlg.m_text;
    editor->GoToOffset(static_cast<std::int64_t>(dlg.m_offset));
}

void CNavigation::Find() {
    CHexEditor* editor = Editor();
    if (!editor || !editor->m_pBuffer) return;
    CFindDlg dlg;
    dlg.m_hexText = findHex_;
    dlg.m_plainText = findText_;
    // Cancel leaves before the remembered texts and the pattern are touched, so FindAgain goes on
    // with the last confirmed pattern.
    if (dlg.DoModal() != platform::IDOK) return;
    findHex_ = dlg.m_hexText;
    findText_ = dlg.m_plainText;
    pattern_ = dlg.m_pattern;
    patternHex_ = dlg.m_bHex;
    // Starts at the caret itself, whereas FindAgain starts one byte beside it.
    Search(editor->m_nCaretOffset, true);
}

void CNavigation::FindAgain(bool forward) {
    CHexEditor* editor = Editor();
    if (!editor || !editor->m_pBuffer) return;
    // Without a pattern there is nothing to repeat, so the dialog asks for one. That first search
    // runs forward even when the previous match was asked for.
    if (pattern_.empty()) {
        Find();
        return;
    }
    // The caret stands on the last match: past it forward, before it backward.
    Search(editor->m_nCaretOffset + (forward ? 1 : -1), forward);
}

// The caret marks where the last match was, so a repeated search depends on SelectFound moving it.
// With the caret at 0x10, FindAgain passes 0x11 going forward and 0x0F going back.
void CNavigation::Search(int from, bool forward) {
    CHexEditor* editor = Editor();
    if (!editor) return;
    const hexedit::FindResult found =
        hexedit::FindBytes(editor->m_pBuffer, editor->m_nDataSize, pattern_, from, forward);
    // A negative offset means no match anywhere; the editor is left as it was, and the message
    // names the pattern.
    if (found.offset < 0) {
        Say("找不到 " + PatternText(pattern_, patternHex_));
        platform::MessageBeep(0);
        return;
    }
    editor->SelectFound(found.offset, static_cast<int>(pattern_.size()), patternHex_);
    std::string text =
        "找到 " + PatternText(pattern_, patternHex_) + "，偏移 " + Hex(static_cast<unsigned>(found.offset));
    if (found.wrapped) text += forward ? "（已从开头继续查找）" : "（已从末尾继续查找）";
    Say(text);
}

void CNavigation::LocateStructure() {
    CHexEditor* editor = Editor();
    CLeftView* tree = frame_.GetLeftView();
    if (!editor || !editor->m_pBuffer || !tree) return;
    const int offset = editor->m_nCaretOffset;
    // The range is checked before the cast, as a negative offset would turn into a huge unsigned
    // one. A caret just past the last byte, at m_nDataSize, also counts as outside any structure.
    if (offset < 0 || offset >= editor->m_nDataSize || !tree->SelectNodeAt(static_cast<std::uint32_t>(offset))) {
        Say("偏移 " + Hex(static_cast<unsigned>(offset)) + " 不属于任何结构");
        platform::MessageBeep(0);
    }
}

// The flag is flipped before CaretMoved is called, because CaretMoved returns at once while it is
// off. Switching on thus marks the caret's node straight away, without waiting for the next move.
void CNavigation::ToggleFollowCaret() {
    followCaret_ = !followCaret_;
    if (CLeftView* tree = frame_.GetLeftView()) tree->SetFollowCaret(followCaret_);
    if (CHexEditor* editor = Editor(); followCaret_ && editor && editor->m_pBuffer) CaretMoved(editor->m_nCaretOffset);
}

// The editor's caret listener stays installed while following is off, so the flag is tested here
// on each call.
void CNavigation::CaretMoved(int offset) {
    if (!followCaret_ || offset < 0) return;
    CLeftView* tree = frame_.GetLeftView();
    if (!tree) return;
    // The tree shows the node as current without selecting it, so nothing is picked.
    tree->MarkNodeAt(static_cast<std::uint32_t>(offset));
}
