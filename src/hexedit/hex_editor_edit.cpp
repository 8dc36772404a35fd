// CHexEditor's edits: removing and inserting bytes, the edit commands with the clipboard (CF_TEXT
// and "BinaryData"), the context menu and the enabling rule it shares with the accelerators.
#include "buffer_edit.h"
#include "clip_text.h"
#include "hex_editor.h"
#include "layout.h"
#include "platform/clipboard.h"
#include "platform/menu.h"
#include "platform/modal.h"

#include <climits>
#include <cstring>
#include <memory>
#include <span>
#include <string>

using platform::GlobalMemory;

unsigned short g_cfBinaryData =
    static_cast<unsigned short>(platform::RegisterClipboardFormat("BinaryData"));

namespace {

constexpr unsigned kClipBlockFlags = platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT | platform::GMEM_SHARE;
constexpr unsigned kContextMenu = 130;

// A clipboard block holding a copy of bytes.
std::unique_ptr<GlobalMemory> BlockWith(std::span<const unsigned char> bytes) {
    auto block = GlobalMemory::Alloc(kClipBlockFlags, bytes.size());
    if (!block) return nullptr;
    unsigned char* p = block->Lock();
    if (!p) return nullptr;
    std::memcpy(p, bytes.data(), bytes.size());
    block->Unlock();
    return block;
}

// The clipboard holds something Paste can use; a clipboard that cannot be opened to look counts.
bool ClipboardHasPasteData(platform::Window* owner) {
    if (!platform::OpenClipboard(owner)) return true;
    const bool has = platform::IsClipboardFormatAvailable(platform::CF_TEXT) ||
                     platform::IsClipboardFormatAvailable(g_cfBinaryData);
    platform::CloseClipboard();
    return has;
}

}  // namespace

unsigned char* CHexEditor::WritableBytes() {
    m_pBuffer = m_block.Writable();
    return m_pBuffer;
}

void CHexEditor::NormalizeSelection() {
    const hexedit::SelectionEnds ends = hexedit::NormalizeEnds({m_nSelStart, m_nSelEnd}, m_nDataSize);
    m_nSelStart = ends.start;
    m_nSelEnd = ends.end;
}

void CHexEditor::DeleteBytes(int start, int end) {
    if (!m_bAllowDelete || start >= m_nDataSize) return;
    const int n = hexedit::RemoveRange(WritableBytes(), m_nDataSize, start, end);
    m_nDataSize = n;
    SetSelection(-1, -1);
    if (m_nCaretOffset > n) {
        m_nCaretOffset = n;
        PlaceCaret(n);
    }
    m_bLayoutDirty = true;
}

void CHexEditor::InsertBytes(int count, int at) {
    count = hexedit::InsertRoom(m_nDataSize, m_nMaxDataSize, count);
    if (count <= 0) {
        platform::MessageBeep(0);
        return;
    }
    // The block holds m_nMaxDataSize bytes from SetData on, so the gap opens where the data is.
    hexedit::OpenGap(WritableBytes(), m_nDataSize, at, count);
    m_nDataSize += count;
    SetSelection(-1, -1);
    m_bLayoutDirty = true;
}

void CHexEditor::OnEditClear() {
    if (!IsWindowEnabled() || IsReadOnly() || !m_bAllowDelete || m_nSelStart == -1) return;
    NormalizeSelection();
    if (m_nSelStart < 0) m_nSelStart = 0;  // a Shift+click outside the columns left no end
    m_nCaretOffset = m_nSelStart;
    DeleteBytes(m_nSelStart, m_nSelEnd);
    PlaceCaret(m_nCaretOffset);
    RepaintNow();
}

bool CHexEditor::CopySelectionToClipboard() {
    if (m_nSelStart == -1 || !platform::OpenClipboard(this)) return false;
    NormalizeSelection();
    if (m_nSelStart < 0) m_nSelStart = 0;
    const int n = m_nSelEnd - m_nSelStart;
    // Both blocks are made before the clipboard is emptied: with nothing to copy, or without
    // memory, whatever the user had there stays.
    std::unique_ptr<GlobalMemory> bytes, text;
    if (n > 0) {
        const std::span<const unsigned char> selected(m_pBuffer + m_nSelStart, static_cast<std::size_t>(n));
        bytes = BlockWith(selected);
        // The text is written once, into its block, which already ends in the zero byte.
        if (bytes) text = GlobalMemory::Alloc(kClipBlockFlags, hexedit::ClipTextLength(m_nCaretArea, selected.size()) + 1);
        if (unsigned char* p = text ? text->Lock() : nullptr) {
            hexedit::WriteClipText(m_nCaretArea, selected, reinterpret_cast<char*>(p));
            text->Unlock();
        }
    }
    if (!bytes || !text) {
        platform::CloseClipboard();
        return false;
    }
    platform::EmptyClipboard();
    platform::SetClipboardData(platform::CF_TEXT, std::move(text));
    platform::SetClipboardData(g_cfBinaryData, std::move(bytes));
    platform::CloseClipboard();
    return true;
}

void CHexEditor::OnEditCopy() { CopySelectionToClipboard(); }

void CHexEditor::OnEditCut() {
    if (!IsWindowEnabled() || IsReadOnly() || m_nSelStart == -1) return;
    NormalizeSelection();
    if (m_nSelStart < 0) m_nSelStart = 0;
    // The bytes go only once they are safe on the clipboard.
    if (!CopySelectionToClipboard()) return;
    DeleteBytes(m_nSelStart, m_nSelEnd);
    RepaintNow();
}

void CHexEditor::OnEditPaste() {
    if (!IsWindowEnabled() || IsReadOnly() || !platform::OpenClipboard(this)) return;
    const GlobalMemory* source = nullptr;
    std::size_t length = 0;
    if (platform::IsClipboardFormatAvailable(g_cfBinaryData)) {
        source = platform::GetClipboardData(g_cfBinaryData);
        if (source) length = source->Size();
    } else if (platform::IsClipboardFormatAvailable(platform::CF_TEXT)) {
        source = platform::GetClipboardData(platform::CF_TEXT);
        if (source) length = hexedit::TextLength(source->Bytes());
    }
    if (!source || length == 0) {
        platform::CloseClipboard();
        return;
    }
    int count = length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);

    if (m_nCaretOffset > m_nDataSize) m_nCaretOffset = m_nDataSize;
    const int saved = m_nCaretOffset;
    NormalizeSelection();
    int at;
    if (m_nSelStart == -1) {
        if (m_nCaretArea == hexedit::kAreaLow && ++m_nCaretOffset > m_nDataSize) m_nCaretOffset = m_nDataSize;
        at = m_nCaretOffset;
        InsertBytes(count, at);
        if (m_nSelEnd != -1) SetSelection(-1, -1);  // an end left without a start is no selection
    } else {
        at = m_nSelStart;
        DeleteBytes(m_nSelStart, m_nSelEnd);
        InsertBytes(count, at);
        SetSelection(-1, -1);
    }
    // What the gap cannot hold overwrites the bytes after it, never past the bytes held.
    count = hexedit::PasteWriteCount(at, count, m_nDataSize);
    if (count > 0)
        std::memcpy(WritableBytes() + at, source->Bytes().data(), static_cast<std::size_t>(count));
    // Back to the offset from before, unless the data now ends in front of it.
    m_nCaretOffset = saved > m_nDataSize ? m_nDataSize : saved;
    RepaintNow();
    platform::CloseClipboard();
}

void CHexEditor::OnEditSelectAll() {
    m_nSelStart = 0;
    m_nSelEnd = m_nDataSize;
    DestroyCaret();
    RepaintNow();
}

void CHexEditor::OnEditUndo() {}

bool CHexEditor::IsEditCommandEnabled(unsigned id) {
    using namespace platform;
    const bool selection = m_nSelStart != -1;
    switch (id) {
    case ID_EDIT_UNDO:
        return false;
    case ID_EDIT_CUT:
    case ID_EDIT_CLEAR:
        return selection && m_bAllowDelete;
    case ID_EDIT_COPY:
        return selection;
    case ID_EDIT_PASTE:
        return ClipboardHasPasteData(this);
    default:
        return true;  // Select all
    }
}

void CHexEditor::OnContextMenu(platform::Window*, platform::Point point) {
    using namespace platform;
    if (point == Point{-1, -1}) {
        // From the keyboard: just inside the top-left corner of the client area.
        const Point corner = ClientToScreen(Point{0, 0});
        point = {corner.x + 5, corner.y + 5};
    }
    Menu menu;
    if (!menu.LoadMenu(kContextMenu)) return;
    if (Menu* popup = menu.GetSubMenu(0)) {
        for (unsigned id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_EDIT_SELECT_ALL})
            popup->EnableMenuItem(id, MF_BYCOMMAND | (IsEditCommandEnabled(id) ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, *this);
    }
    menu.DestroyMenu();
}

bool CHexEditor::OnCommand(unsigned id) {
    using namespace platform;
    switch (id) {
    case ID_EDIT_CLEAR: OnEditClear(); return true;
    case ID_EDIT_COPY: OnEditCopy(); return true;
    case ID_EDIT_CUT: OnEditCut(); return true;
    case ID_EDIT_PASTE: OnEditPaste(); return true;
    case ID_EDIT_SELECT_ALL: OnEditSelectAll(); return true;
    case ID_EDIT_UNDO: OnEditUndo(); return true;
    default: return Window::OnCommand(id);
    }
}

bool CHexEditor::OnUpdateCommand(unsigned id, bool* enabled) {
    using namespace platform;
    switch (id) {
    case ID_EDIT_CLEAR:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_SELECT_ALL:
    case ID_EDIT_UNDO:
        *enabled = IsEditCommandEnabled(id);
        return true;
    default:
        return Window::OnUpdateCommand(id, enabled);
    }
}
