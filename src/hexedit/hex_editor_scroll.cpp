// CHexEditor: caret placement and shapes, the scroll bars, vertical and horizontal scrolling,
// resizing, bringing a range into view, and the caret's life with the focus.
#include "hex_editor.h"
#include "layout.h"

#include <algorithm>
#include <optional>

// Without the focus there is no caret to place, so the position is merely noted; OnSetFocus calls
// this again when the focus comes back. The caret is created anew here because its width depends
// on the area, and a new caret starts hidden until ShowCaret.
void CHexEditor::PlaceCaret(int offset) {
    NoteCaretAndSelection();
    if (!HasFocus()) return;
    if (m_nCaretArea == hexedit::kAreaAddress)
        CreateAddressCaret();
    else
        CreateCellCaret();
    // Comes after the caret is created, as the visibility test below uses the m_sizeCaret set
    // there.
    const hexedit::CaretPoint p = hexedit::CaretPointFor(
        offset, m_nCaretArea, m_nTopOffset, m_nBytesPerRow, {m_nAddressX, m_nHexX, m_nTextX},
        m_nCharWidth, m_nRowHeight);
    m_ptCaretPos = {p.x, p.y};
    // A caret whose cell is off the view, or only partly in it, stays hidden.
    const platform::Rect cell{p.x, p.y, p.x + m_sizeCaret.cx, p.y + m_sizeCaret.cy};
    if (GetClientRect().ContainsRect(cell)) {
        SetCaretPos({p.x, p.y});
        if (m_bShowCaret) ShowCaret();
    }
}

// The address caret covers all digits of the address, while CreateCellCaret covers a single
// character.
void CHexEditor::CreateAddressCaret() {
    DestroyCaret();
    m_sizeCaret = {hexedit::AddressDigits(m_bLongAddress) * m_nCharWidth, m_nRowHeight};
    CreateSolidCaret(m_sizeCaret.cx, m_sizeCaret.cy);
}

void CHexEditor::CreateCellCaret() {
    DestroyCaret();
    m_sizeCaret = {m_nCharWidth, m_nRowHeight};
    CreateSolidCaret(m_sizeCaret.cx, m_sizeCaret.cy);
}

void CHexEditor::UpdateScrollBars() {
    if (GetStyle() & platform::WS_VSCROLL) {
        const hexedit::VerticalBar bar =
            hexedit::VerticalBarFor(m_nTopOffset, m_nDataSize, m_nBytesPerRow, m_nRowsVisible);
        // The top comes back lowered when the data or the row count no longer allows the old one.
        // The caret's pixel position depends on the top, so it has to be placed again.
        if (bar.top != m_nTopOffset) {
            m_nTopOffset = bar.top;
            PlaceCaret(m_nCaretOffset);
        }
        platform::ScrollInfo info;
        info.min = bar.min;
        info.max = bar.max;
        info.page = static_cast<unsigned>(bar.page);
        info.pos = bar.pos;
        SetScrollInfo(platform::SB_VERT, info,
                      platform::SIF_RANGE | platform::SIF_PAGE | platform::SIF_POS, true);
        EnableScrollBar(platform::SB_VERT,
                        bar.enabled ? platform::ESB_ENABLE_BOTH : platform::ESB_DISABLE_BOTH);
    }
    const std::uint32_t style = GetStyle();
    if (style & (platform::WS_HSCROLL | platform::ES_AUTOHSCROLL)) {
        const int total = hexedit::TotalWidthCells(ShownColumns(), m_nBytesPerRow);
        const int width = GetClientRect().Width();
        int page = 1;
        // Before the first layout the character width is 0; the page then stays at 1 and nothing
        // is divided by zero.
        if (m_nCharWidth != 0) page = std::min(width / m_nCharWidth, total);
        // An exact fit counts as needing the bar: 75 cells of 7 pixels make 525, so a client 525
        // wide still gets it.
        const bool needed = static_cast<long long>(total) * m_nCharWidth >= width;
        if (style & platform::ES_AUTOHSCROLL) ShowScrollBar(platform::SB_HORZ, needed);
        platform::ScrollInfo info;
        info.min = 0;
        info.max = total;
        info.page = static_cast<unsigned>(page < 0 ? 0 : page);
        // SIF_POS is left out, so the range and page change without this code setting a new
        // position.
        SetScrollInfo(platform::SB_HORZ, info, platform::SIF_RANGE | platform::SIF_PAGE, true);
        if (needed && !(style & platform::ES_AUTOHSCROLL))
            EnableScrollBar(platform::SB_HORZ, platform::ESB_ENABLE_BOTH);
    }
}

// Returns whether redraw was turned off, and a caller that gets true must turn it on again on each
// way out. A hidden window is left alone, since on Windows switching redraw on would make it
// visible.
bool CHexEditor::RedrawOffIfVisible() {
    if (!(GetStyle() & platform::WS_VISIBLE)) return false;
    SetRedraw(false);
    return true;
}

// Redraw has to be on before RepaintNow, or the repaint would have no effect.
void CHexEditor::ScrollRefresh(bool redrawWasOff) {
    if (redrawWasOff) SetRedraw(true);
    RepaintNow();
    RecalcFrame();
}

// Common path for the scroll bar, the wheel and a drag outside the client area. The drag passes
// bCaretFollows as true, so the caret offset moves along with the top; the bar and the wheel leave
// the caret at its byte.
void CHexEditor::ScrollVertically(unsigned code, bool bCaretFollows) {
    if (!m_pBuffer) return;
    const bool redrawOff = RedrawOffIfVisible();
    platform::ScrollInfo info;
    hexedit::BarReading bar;
    const bool readable = GetScrollInfo(platform::SB_VERT, info, platform::SIF_ALL);
    if (readable) {
        bar.max = info.max;
        bar.page = static_cast<int>(info.page);
        bar.pos = info.pos;
        bar.trackPos = info.trackPos;
    } else if (code == platform::SB_THUMBTRACK) {
        // Thumb tracking cannot work without the bar's track position, so it gives up, but redraw
        // must come back on first. The other codes carry on with a default reading.
        if (redrawOff) SetRedraw(true);
        return;
    }
    const hexedit::ScrollResult r =
        hexedit::ApplyVerticalScroll(code, m_nTopOffset, m_nCaretOffset, bCaretFollows,
                                     m_nBytesPerRow, m_nRowsVisible, m_nDataSize, bar);
    m_nTopOffset = r.top;
    m_nCaretOffset = r.caret;
    // UpdateScrollBars may lower the new top further, so the caret is placed after it, against the
    // final top.
    UpdateScrollBars();
    PlaceCaret(m_nCaretOffset);
    ScrollRefresh(redrawOff);
}

void CHexEditor::OnVScroll(unsigned code, unsigned) { ScrollVertically(code, false); }

// One row per message, whatever the delta.
bool CHexEditor::OnMouseWheel(unsigned, short delta, platform::Point) {
    // A delta of 0 counts as up.
    ScrollVertically(delta < 0 ? platform::SB_LINEDOWN : platform::SB_LINEUP, false);
    return true;
}

void CHexEditor::OnHScroll(unsigned code, unsigned) {
    platform::ScrollInfo info;
    if (!GetScrollInfo(platform::SB_HORZ, info, platform::SIF_ALL)) info = {};
    const int p = info.pos;
    const int target =
        hexedit::HorizontalTarget(code, p, static_cast<int>(info.page), info.max, info.trackPos);
    if (target == p) return;
    // ComputeLayout derives the column positions from the bar's position. The flag and the new
    // position must therefore be set before RepaintNow, whose paint redoes the layout, and the
    // caret is placed last, when the new column positions are known.
    m_bLayoutDirty = true;
    SetScrollPos(platform::SB_HORZ, target, true);
    RepaintNow();
    PlaceCaret(m_nCaretOffset);
}

void CHexEditor::OnSize(unsigned kind, int cx, int cy) {
    const bool redrawOff = RedrawOffIfVisible();
    Window::OnSize(kind, cx, cy);
    if (m_bFitRowToWidth) FitBytesPerRowToWidth();
    // The row count depends on the client height and is recomputed at the next paint, which then
    // updates the scroll bars again.
    m_bLayoutDirty = true;
    UpdateScrollBars();
    if (redrawOff) {
        SetRedraw(true);
        RepaintNow();
    }
}

// The end is exclusive, and an empty or reversed range is ignored. No value from TopShowingRange
// means the view can stay as it is, and then redraw still has to be switched back on.
void CHexEditor::EnsureRangeVisible(int start, int end) {
    if (!m_pBuffer || static_cast<long long>(end) - start <= 0) return;
    const bool redrawOff = RedrawOffIfVisible();
    const std::optional<int> top =
        hexedit::TopShowingRange(start, end, m_nTopOffset, m_nBytesPerRow, m_nRowsVisible);
    if (!top) {
        if (redrawOff) SetRedraw(true);
        return;
    }
    m_nTopOffset = *top;
    UpdateScrollBars();
    PlaceCaret(m_nCaretOffset);
    ScrollRefresh(redrawOff);
}

void CHexEditor::OnSetFocus(platform::Window* oldFocus) {
    Window::OnSetFocus(oldFocus);
    // While there is a selection no caret is shown, so none is created.
    if (!m_pBuffer || m_nSelStart != -1) return;
    PlaceCaret(m_nCaretOffset);  // creates the caret its area wants
}

void CHexEditor::OnKillFocus(platform::Window* newFocus) {
    // Windows keeps one caret for the windows of a thread, so it is given up before the focus goes
    // elsewhere.
    DestroyCaret();
    Window::OnKillFocus(newFocus);
}
