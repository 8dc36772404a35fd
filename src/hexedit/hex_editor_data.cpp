// CHexEditor: new data, the selection from outside, and the selection report in the status bar.
#include "hex_editor.h"
#include "buffer_edit.h"
#include "layout.h"

#include <utility>

#include "platform/controls.h"

bool CHexEditor::SetData(const unsigned char* pData, int nLength) {
    if (nLength < 0 || (nLength > 0 && !pData)) return false;
    // The new block first: when it cannot be had the old data stays, whole.
    platform::EditBlock block = hexedit::CopyIntoBlock(pData, static_cast<std::size_t>(nLength));
    if (!block) return false;
    m_block = std::move(block);
    m_pBuffer = m_block.data();

    m_nDataSize = nLength;
    m_nCaretOffset = 0;
    m_nNotedCaret = 0;  // new data starts afresh: its caret is not a move the window follows
    m_ptCaretPos = {0, 0};
    m_nCaretArea = hexedit::kAreaHigh;
    m_nTopOffset = 0;
    m_nMaxDataSize = nLength;
    m_bLayoutDirty = true;
    SetSelection(-1, -1);
    if (IsWindow()) {
        UpdateScrollBars();
        PlaceCaret(0);
        RepaintNow();
        // Code 0xFFFF changes nothing but gets a full refresh once the queue has been worked.
        if (GetStyle() & platform::WS_VSCROLL) PostMessage(platform::WM_VSCROLL, 0xFFFFFFFFu, 0);
    }
    return true;
}

void CHexEditor::ClearData() {
    m_block.reset();
    m_pBuffer = nullptr;
    m_nDataSize = 0;
    m_nMaxDataSize = 0;
    m_nCaretOffset = 0;
    m_nNotedCaret = 0;
    m_ptCaretPos = {0, 0};
    m_nCaretArea = hexedit::kAreaHigh;
    m_nTopOffset = 0;
    m_bLayoutDirty = true;
    SetSelection(-1, -1);
    if (IsWindow()) {
        UpdateScrollBars();
        RepaintNow();
    }
}

void CHexEditor::SetSelection(int start, int end) {
    if (HasFocus()) DestroyCaret();
    m_nSelStart = start;
    m_nSelEnd = end;
    if (!IsWindow()) return;
    EnsureRangeVisible(start, end);
    ShowSelectionStatus();
    RepaintNow();
    // With the focus the caret comes back, shown only when its cell is wholly in view: a caret
    // outside the view stays hidden rather than appearing at a stale place.
    PlaceCaret(m_nCaretOffset);
}

void CHexEditor::ShowSelectionStatus() {
    platform::FrameWindow* frame = platform::GetMainFrame();
    platform::StatusBar* bar = frame ? frame->GetMessageBar() : nullptr;
    if (!bar || bar->GetCount() < 2) return;
    const std::string text = hexedit::SelectionStatusText(m_nSelStart, m_nSelEnd);
    bar->SetPaneText(1, text, true);
    unsigned id = 0;
    unsigned style = 0;
    int width = 0;
    bar->GetPaneInfo(1, id, style, width);
    bar->SetPaneInfo(1, id, platform::SBPS_NORMAL, bar->TextWidth(text));
}
