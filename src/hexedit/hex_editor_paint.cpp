// CHexEditor: painting. Only the rows the clip box reaches are drawn, never past the last whole
// visible row, so a paint costs the same whatever the size of the data.
#include "hex_editor.h"
#include "layout.h"

#include <algorithm>
#include <cstdint>
#include <string>

// The buffer is declared after the paint scope, so it is destroyed first, while the paint's device
// context still exists.
void CHexEditor::OnPaint() {
    platform::PaintScope paint(*this);
    platform::CXTPBufferDC buffer(paint.dc(), paint.invalid());
    DrawContents(buffer);
}

// Draws straight into the caller's context, without the buffer OnPaint uses. A null context draws
// nothing and still returns 1.
long CHexEditor::OnPrintClient(platform::DrawContext* dc) {
    if (dc) DrawContents(*dc);
    return 1;
}

// Reports the erase as done, because DrawContents starts by filling the whole client area with
// BackColor(). A separate erase would show as flicker before the text appears.
bool CHexEditor::OnEraseBkgnd(platform::DrawContext&) { return true; }

void CHexEditor::OnNcPaint() { Window::OnNcPaint(); }

// RDW_UPDATENOW makes the paint run before this returns, so a caller must have set the top offset,
// caret and selection first. OnLButtonDown and ScrollVertically both change their state before
// they call it.
void CHexEditor::RepaintNow() {
    NoteCaretAndSelection();
    RedrawWindow(platform::RDW_INVALIDATE | platform::RDW_ERASE | platform::RDW_UPDATENOW);
}

void CHexEditor::DrawContents(platform::DrawContext& dc) {
    const platform::Rect rc = GetClientRect();
    dc.FillSolidRect(rc, BackColor());
    const int saved = dc.SaveDC();
    dc.SelectFont(&m_font);
    dc.SetBoundsAccumulation(false);
    dc.SetTextColor(TextColor());
    // The layout is measured with this context, so the step has to follow SelectFont(&m_font).
    // UpdateScrollBars comes second because it needs the row count and character width just
    // computed, and it may lower m_nTopOffset, which has to be settled before the rows below are
    // drawn.
    if (m_bLayoutDirty) {
        ComputeLayout(dc);
        UpdateScrollBars();
    }
    if (m_pBuffer && m_nRowHeight > 0) {
        const int bottomLimit = hexedit::BottomLimit(rc.Height(), m_nRowHeight);
        const platform::Rect clip = dc.GetClipBox();
        const hexedit::RowSpan rows =
            hexedit::RowsToPaint(clip.top, clip.bottom, m_nRowHeight, bottomLimit);
        // The highlight appears in one column, the one holding the caret. With the caret among the
        // characters, the hex column still takes the plain row path, and with the caret in the
        // address column neither column is highlighted.
        const bool hasSelection = m_nSelStart != -1;
        if (m_bShowAddress) DrawAddressColumn(dc, rc, rows.first, rows.last);
        if (m_bShowHex) {
            if (hasSelection && hexedit::IsHexArea(m_nCaretArea)) {
                DrawColumnCells(dc, true, rows.first, rows.last, bottomLimit);
            } else {
                DrawColumnRows(dc, rc, true, rows.first, rows.last);
            }
        }
        if (m_bShowText) {
            if (hasSelection && m_nCaretArea == hexedit::kAreaText) {
                DrawColumnCells(dc, false, rows.first, rows.last, bottomLimit);
            } else {
                DrawColumnRows(dc, rc, false, rows.first, rows.last);
            }
        }
    }
    // Gives back the font and colours the context came with, which matters to OnPrintClient, where
    // the context belongs to the caller.
    dc.RestoreDC(saved);
}

// Rows of the data run to the one holding the end position, which still gets its address.
void CHexEditor::DrawAddressColumn(platform::DrawContext& dc, const platform::Rect& rc,
                                   int firstRow, int lastRow) {
    for (int row = firstRow; row < lastRow; ++row) {
        const std::int64_t off = std::int64_t{m_nTopOffset} + std::int64_t{row} * m_nBytesPerRow;
        // The test is > and not >=, so that the end position has an address even when it starts a
        // new row. With 16 bytes per row, 32 bytes of data give the addresses of 0, 16 and 32, and
        // 48 stops the loop.
        if (off > m_nDataSize) break;
        const auto value = static_cast<unsigned>(off + m_nAddressBase);
        const platform::Rect r{m_nAddressX, row * m_nRowHeight, rc.right, rc.bottom};
        dc.DrawText(hexedit::AddressText(value, m_bLongAddress), r,
                    platform::DT_SINGLELINE | platform::DT_NOPREFIX);
    }
}

// Draws a row with one text call, then lets DrawMutedCells paint over the parts that need another
// colour. The string is reused from row to row.
void CHexEditor::DrawColumnRows(platform::DrawContext& dc, const platform::Rect& rc, bool hex,
                                int firstRow, int lastRow) {
    const int x = hex ? m_nHexX : m_nTextX;
    std::string text;
    for (int row = firstRow; row < lastRow; ++row) {
        const std::int64_t i = std::int64_t{m_nTopOffset} + std::int64_t{row} * m_nBytesPerRow;
        // Unlike the address column, a row that begins at the end position has no bytes to show,
        // so this stops on equality. For 40 bytes at 16 per row, the row at 32 gets a count of 8,
        // and the row at 48 ends the loop.
        if (i < 0 || i >= m_nDataSize) break;
        const int count = static_cast<int>(std::min<std::int64_t>(m_nBytesPerRow, m_nDataSize - i));
        if (hex) {
            hexedit::HexRowText(m_pBuffer + i, count, m_nBytesPerRow, text);
        } else {
            hexedit::CharRowText(m_pBuffer + i, count, text);
        }
        const platform::Rect r{x, row * m_nRowHeight, rc.right, rc.bottom};
        dc.DrawText(text, r, platform::DT_SINGLELINE | platform::DT_NOPREFIX);
        DrawMutedCells(dc, hex, row, i, count);
    }
}

// Over a row already drawn: the runs of its bytes that lie in muted ranges, in the muted colour.
void CHexEditor::DrawMutedCells(platform::DrawContext& dc, bool hex, int row, std::int64_t first, int count) {
    if (m_mutedRanges.empty()) return;
    const std::int64_t end = first + count;
    // Relies on m_mutedRanges being sorted by first. The search gives the first range that begins
    // after the row's first byte, and the range before it may still reach into the row, hence the
    // step back. For a row at 16 and ranges 10..19 and 40..49 it finds the second, steps back to
    // the first and mutes bytes 16 to 19.
    auto it = std::upper_bound(m_mutedRanges.begin(), m_mutedRanges.end(), first,
                               [](std::int64_t v, const platform::ByteRange& r) { return v < r.first; });
    if (it != m_mutedRanges.begin()) --it;
    const int x = hex ? m_nHexX : m_nTextX;
    const int cellWidth = hex ? 3 * m_nCharWidth : m_nCharWidth;
    std::string text;
    for (; it != m_mutedRanges.end() && it->first < end; ++it) {
        const std::int64_t a = std::max<std::int64_t>(first, it->first);
        const std::int64_t b = std::min<std::int64_t>(end, static_cast<std::int64_t>(it->End()));
        // The range stepped back to may end before this row. The loop goes on instead of stopping,
        // since the next range can still lie in the row.
        if (a >= b) continue;
        const int n = static_cast<int>(b - a);
        if (hex) {
            hexedit::HexRowText(m_pBuffer + a, n, n, text);
        } else {
            hexedit::CharRowText(m_pBuffer + a, n, text);
        }
        dc.SetTextColor(m_crTextMuted);
        dc.TextOut(x + static_cast<int>(a - first) * cellWidth, row * m_nRowHeight, text);
    }
    // DrawColumnRows sets no colour of its own, so without this the next row would come out muted.
    dc.SetTextColor(TextColor());
}

// Byte by byte in three runs: before the selection, the selection in its colours, after it.
// The selection is lo..hi-1 with both ends lowered to the data; bytes above the first visible
// row are not drawn, so a selection that begins there is highlighted from the first visible byte.
void CHexEditor::DrawColumnCells(platform::DrawContext& dc, bool hex, int firstRow, int lastRow,
                                 int bottomLimit) {
    // A selection dragged backwards has its end below its start, so the two are put in order here:
    // start 20 and end 5 give lo 5 and hi 20.
    const int lo = std::min(std::min(m_nSelStart, m_nSelEnd), m_nDataSize);
    const int hi = std::min(std::max(m_nSelStart, m_nSelEnd), m_nDataSize);
    const int startX = hex ? m_nHexX : m_nTextX;
    const int cellWidth = hex ? 3 * m_nCharWidth : m_nCharWidth;
    const int yLimit = std::min(bottomLimit, lastRow * m_nRowHeight);

    std::int64_t i = std::int64_t{m_nTopOffset} + std::int64_t{firstRow} * m_nBytesPerRow;
    int x = startX;
    int y = firstRow * m_nRowHeight;
    int col = 0;
    bool selected = false;
    // Draws byte i and moves i, col, x and y on together, so the three loops below continue from
    // wherever the previous one stopped, even in the middle of a row.
    auto drawOne = [&] {
        if (i >= 0) {
            const unsigned char b = m_pBuffer[i];
            // Inside the selection the muted colour is not applied, so the selection's text colour
            // holds. Outside it the colour is set for the byte at hand, since the byte before may
            // have been of the other kind.
            if (!selected && !m_mutedRanges.empty()) dc.SetTextColor(IsMuted(i) ? m_crTextMuted : TextColor());
            if (hex) {
                // Three characters match the three-character step in cellWidth. The array has no
                // terminator, so its length is passed along.
                const char cell[3] = {hexedit::kHexDigits[b >> 4], hexedit::kHexDigits[b & 0x0F], ' '};
                dc.TextOut(x, y, std::string_view(cell, 3));
            } else {
                const char cell = hexedit::CellChar(b);
                dc.TextOut(x, y, std::string_view(&cell, 1));
            }
        }
        x += cellWidth;
        if (++col == m_nBytesPerRow) {
            y += m_nRowHeight;
            x = startX;
            col = 0;
        }
        ++i;
    };
    while (i < lo && y < yLimit) drawOne();
    selected = true;
    dc.SetTextColor(SelTextColor());
    dc.SetBkColor(SelBackColor());
    while (i < hi && i < m_nDataSize && y < yLimit) drawOne();
    // Both colours must be put back before the last loop, because drawOne sets no text colour when
    // there are no muted ranges and never sets the background.
    selected = false;
    dc.SetTextColor(TextColor());
    dc.SetBkColor(BackColor());
    while (i < m_nDataSize && y < yLimit) drawOne();
}
