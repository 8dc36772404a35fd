// CHexEditor's edits: removing and inserting bytes, the edit commands with the clipboard (CF_TEXT
// and "BinaryData"), and the table of those commands that the context menu, the command route
// and the accelerators' enabling all read.
#include "buffer_edit.h"
#include "clip_text.h"
#include "hex_editor.h"
#include "layout.h"
#include "platform/clipboard.h"
#include "platform/menu.h"
#include "platform/modal.h"

#include <algorithm>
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

namespace {

bool Never(CHexEditor&) { return false; }
bool Always(CHexEditor&) { return true; }
bool HasSelection(CHexEditor& e) { return e.m_nSelStart != -1; }
bool CanDeleteSelection(CHexEditor& e) { return HasSelection(e) && e.m_bAllowDelete; }
bool CanPaste(CHexEditor& e) { return ClipboardHasPasteData(&e); }

// In the context menu's order, which is also the order the menu asks the rules in (Paste's
// looks at the clipboard). Undo is never enabled: edits are not kept.
constexpr HexEditCommand kEditCommands[] = {
    {platform::ID_EDIT_UNDO, &CHexEditor::OnEditUndo, Never},
    {platform::ID_EDIT_CUT, &CHexEditor::OnEditCut, CanDeleteSelection},
    {platform::ID_EDIT_COPY, &CHexEditor::OnEditCopy, HasSelection},
    {platform::ID_EDIT_PASTE, &CHexEditor::OnEditPaste, CanPaste},
    {platform::ID_EDIT_CLEAR, &CHexEditor::OnEditClear, CanDeleteSelection},
    {platform::ID_EDIT_SELECT_ALL, &CHexEditor::OnEditSelectAll, Always},
};

const HexEditCommand* FindEditCommand(unsigned id) {
    for (const HexEditCommand& command : kEditCommands)
        if (command.id == id) return &command;
    return nullptr;
}

}  // namespace

std::span<const HexEditCommand> HexEditCommands() { return kEditCommands; }

bool HexEditorHandles(unsigned id) { return FindEditCommand(id) != nullptr; }

void CHexEditor::OnContextMenu(platform::Window*, platform::Point point) {
    using namespace platform;
    if (point == Point{-1, -1}) {
        // From the keyboard: under the caret's cell, where the eye is; just inside the top-left
        // corner of the client area when the caret is out of view.
        Point at{5, 5};
        if (m_nBytesPerRow > 0) {
            const hexedit::CaretPoint caret = hexedit::CaretPointFor(
                m_nCaretOffset, m_nCaretArea, m_nTopOffset, m_nBytesPerRow,
                {m_nAddressX, m_nHexX, m_nTextX}, m_nCharWidth, m_nRowHeight);
            const Rect cell{caret.x, caret.y, caret.x + std::max(1, m_nCharWidth),
                            caret.y + m_nRowHeight};
            if (GetClientRect().ContainsRect(cell)) at = {cell.left, cell.bottom};
        }
        point = ClientToScreen(at);
    }
    Menu menu;
    if (!menu.LoadMenu(kContextMenu)) return;
    if (Menu* popup = menu.GetSubMenu(0)) {
        for (const HexEditCommand& command : kEditCommands)
            popup->EnableMenuItem(
                command.id,
                MF_BYCOMMAND | (command.enabled(*this) ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, *this);
    }
    menu.DestroyMenu();
}

bool CHexEditor::OnCommand(unsigned id) {
    const HexEditCommand* command = FindEditCommand(id);
    if (!command) return Window::OnCommand(id);
    (this->*command->run)();
    return true;
}

bool CHexEditor::OnUpdateCommand(unsigned id, bool* enabled) {
    const HexEditCommand* command = FindEditCommand(id);
    if (!command) return Window::OnUpdateCommand(id, enabled);
    *enabled = command->enabled(*this);
    return true;
}
