// CHexEditor's mouse side: hit-testing, click, Shift+click and drag selection.
#include "hex_editor.h"
#include "hit_test.h"

using platform::MK_LBUTTON;
using platform::MK_SHIFT;
using platform::Point;

namespace {

constexpr Point kNoCell{-1, -1};

}  // namespace

Point CHexEditor::HitTest(int x, int y) {
    const hexedit::Hit hit = hexedit::HitTestPoint(HitGeometryNow(), x, y);
    if (!hit.onColumn) return kNoCell;
    m_nCaretOffset = hit.offset;
    m_nCaretArea = hit.area;
    return {hit.column, hit.row};
}

void CHexEditor::OnLButtonDown(unsigned flags, Point point) {
    SetFocus();
    if (!m_pBuffer) return;
    const bool shift = (flags & MK_SHIFT) != 0;
    if (shift) m_nSelStart = m_nCaretOffset;  // the caret before the click becomes the anchor

    const Point cell = HitTest(point.x, point.y);
    if (cell != kNoCell) {
        const Point px{cell.x * m_nCharWidth, cell.y * m_nRowHeight};
        m_ptCaretPos = px;
        if (m_nCaretArea == hexedit::kAreaAddress && m_bShowAddress)
            CreateAddressCaret();
        else
            CreateCellCaret();
        // Placed even when the cell is not wholly in view; it stays hidden for now.
        SetCaretPos(px);
        if (shift) m_nSelEnd = hexedit::PointerSelectionEndAt(m_nCaretOffset, m_nCaretArea, m_nDataSize);
    }
    if (shift) {
        // Also on no column: the new anchor alone changes the band (0 up to the anchor).
        RepaintNow();
        FinishPress();
        return;
    }
    m_bDragPending = true;
    DragDetect(point, [this](bool drag) {
        m_bDragPending = false;
        if (drag) {
            // An empty selection at the caret; the pointer moves its end from now on.
            m_nSelStart = m_nSelEnd = m_nCaretOffset;
            SetCapture();
        } else {
            const bool hadSelection = m_nSelStart != -1;
            m_nSelStart = m_nSelEnd = -1;
            if (hadSelection) RepaintNow();
        }
        FinishPress();
    });
}

void CHexEditor::FinishPress() {
    if (m_nSelStart == -1 && m_bShowCaret) ShowCaret();
    NoteCaretAndSelection();
}

void CHexEditor::OnMouseMove(unsigned flags, Point point) {
    if (!m_pBuffer || !(flags & MK_LBUTTON) || m_nSelStart == -1 || m_bDragPending) return;
    const platform::Rect client = GetClientRect();
    int y = point.y;
    if (!client.Contains(point)) {
        // One row per pointer message; a pointer resting outside scrolls nothing.
        if (y < 0) {
            ScrollVertically(platform::SB_LINEUP, true);
            y = 0;
        } else if (y > client.Height()) {
            ScrollVertically(platform::SB_LINEDOWN, true);
            y = client.Height() - 1;
        }
    }
    const int old = m_nSelEnd;
    if (HitTest(point.x, y) != kNoCell)
        m_nSelEnd = hexedit::PointerSelectionEndAt(m_nCaretOffset, m_nCaretArea, m_nDataSize);
    DestroyCaret();
    ShowSelectionStatus();
    if (m_nSelEnd != old) RepaintNow();
}

void CHexEditor::OnLButtonUp(unsigned flags, Point point) {
    if (m_nSelStart != -1) ReleaseCapture();
    Window::OnLButtonUp(flags, point);
}

void CHexEditor::OnLButtonDblClk(unsigned, Point) {}
