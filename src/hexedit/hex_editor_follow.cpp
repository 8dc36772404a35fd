// CHexEditor: what the rest of the window follows. The caret and selection noticed after each
// change (for the structure tree and assistive tools), the tooltip of the byte under the pointer,
// bytes drawn muted, and the moves that go to an offset or select found bytes.
#include "accessible_text.h"
#include "hex_editor.h"
#include "hit_test.h"
#include "layout.h"

#include <algorithm>
#include <cstdio>

hexedit::HitGeometry CHexEditor::HitGeometryNow() const {
    hexedit::HitGeometry g;
    g.dataSize = m_nDataSize;
    g.topOffset = m_nTopOffset;
    g.bytesPerRow = m_nBytesPerRow;
    g.rowHeight = m_nRowHeight;
    g.charWidth = m_nCharWidth;
    g.addressX = m_nAddressX;
    g.showAddress = m_bShowAddress;
    g.showHex = m_bShowHex;
    g.showText = m_bShowText;
    g.longAddress = m_bLongAddress;
    return g;
}

void CHexEditor::SetCaretListener(std::function<void(int offset)> listener) {
    m_fnCaretListener = std::move(listener);
    m_nNotedCaret = m_nCaretOffset;
}

void CHexEditor::SetHoverText(std::function<std::string(int offset)> text) {
    m_fnHoverText = std::move(text);
}

void CHexEditor::SetPlaceText(std::function<std::string(int offset)> text) {
    m_fnPlaceText = std::move(text);
}

void CHexEditor::SetMutedRanges(std::vector<platform::ByteRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const platform::ByteRange& a, const platform::ByteRange& b) {
                  return a.first < b.first;
              });
    m_mutedRanges = std::move(ranges);
    if (IsWindow()) Invalidate(false);
}

bool CHexEditor::IsMuted(std::int64_t offset) const {
    auto it =
        std::upper_bound(m_mutedRanges.begin(), m_mutedRanges.end(), offset,
                         [](std::int64_t v, const platform::ByteRange& r) { return v < r.first; });
    // The ranges do not overlap: only the last one starting at or before the offset can hold it.
    return it != m_mutedRanges.begin() && offset < static_cast<std::int64_t>(std::prev(it)->End());
}

void CHexEditor::NoteCaretAndSelection() {
    const bool caretMoved = m_nCaretOffset != m_nNotedCaret;
    const bool caretChanged = caretMoved || m_nCaretArea != m_nNotedArea;
    const bool selectionChanged = m_nSelStart != m_nNotedSelStart || m_nSelEnd != m_nNotedSelEnd;
    m_nNotedCaret = m_nCaretOffset;
    m_nNotedArea = m_nCaretArea;
    m_nNotedSelStart = m_nSelStart;
    m_nNotedSelEnd = m_nSelEnd;
    if (caretChanged) {
        NotifyAccessible(platform::AccessibleChange::Caret);
        NotifyAccessible(platform::AccessibleChange::Description);
    }
    if (selectionChanged) NotifyAccessible(platform::AccessibleChange::Selection);
    if (caretMoved && m_fnCaretListener) m_fnCaretListener(m_nCaretOffset);
}

std::string CHexEditor::OnToolTip(platform::Point point, platform::Rect* area) {
    if (!m_pBuffer || !m_fnHoverText || m_nRowHeight <= 0 || m_nCharWidth <= 0) return {};
    const hexedit::Hit hit = hexedit::HitTestPoint(HitGeometryNow(), point.x, point.y);
    // Only a byte that is there: the hit-test gives the end position for points past the data.
    if (!hit.onColumn || hit.area == hexedit::kAreaAddress || hit.offset >= m_nDataSize) return {};
    if (area) {
        // The tip holds over the byte's cells: its blank and two digits, or its character.
        const int y = hit.row * m_nRowHeight;
        if (hexedit::IsHexArea(hit.area)) {
            const int high = hit.area == hexedit::kAreaHigh ? hit.column : hit.column - 1;
            *area = {(high - 1) * m_nCharWidth, y, (high + 2) * m_nCharWidth, y + m_nRowHeight};
        } else {
            // The blank after the hex column hits the first character: the tip holds over both.
            const int left = std::min(hit.column, point.x / m_nCharWidth);
            *area = {left * m_nCharWidth, y, (hit.column + 1) * m_nCharWidth, y + m_nRowHeight};
        }
    }
    return m_fnHoverText(hit.offset);
}

bool CHexEditor::GoToOffset(std::int64_t offset) {
    if (!m_pBuffer || offset < 0 || offset > m_nDataSize) return false;
    if (m_nCaretArea == hexedit::kAreaAddress || m_nCaretArea == hexedit::kAreaLow)
        m_nCaretArea = hexedit::kAreaHigh;
    m_nCaretOffset = static_cast<int>(offset);
    if (m_nSelStart != -1) SetSelection(-1, -1);
    const int at = static_cast<int>(offset);
    ScrollRowIntoView(at);
    if (!HasFocus()) SetFocus();
    PlaceCaret(at);
    RepaintNow();
    NoteCaretAndSelection();
    return true;
}

void CHexEditor::SelectFound(int offset, int count, bool hex) {
    m_nCaretArea = hex ? hexedit::kAreaHigh : hexedit::kAreaText;
    m_nCaretOffset = offset;
    ScrollRowIntoView(offset);
    if (!HasFocus()) SetFocus();
    SetSelection(offset, offset + count);
    NoteCaretAndSelection();
}

void CHexEditor::ScrollRowIntoView(int offset) {
    if (m_nBytesPerRow <= 0 || m_nRowsVisible <= 0) return;
    const int row = offset / m_nBytesPerRow;
    const int first = m_nTopOffset / m_nBytesPerRow;
    if (row >= first && row < first + m_nRowsVisible) return;
    // A third of the view above it, so what leads up to it shows too; the bar keeps the top
    // within the data.
    m_nTopOffset = std::max(0, row - m_nRowsVisible / 3) * m_nBytesPerRow;
    UpdateScrollBars();
    RecalcFrame();
    RepaintNow();
}

std::string CHexEditor::AccessibleName() const { return "十六进制编辑器"; }

std::string CHexEditor::AccessibleDescription() const {
    char head[64];
    if (m_nCaretOffset >= 0 && m_nCaretOffset < m_nDataSize && m_pBuffer) {
        std::snprintf(head, sizeof head, "偏移 0x%X，字节 %02X",
                      static_cast<unsigned>(m_nCaretOffset), m_pBuffer[m_nCaretOffset]);
    } else {
        std::snprintf(head, sizeof head, "偏移 0x%X，数据末尾",
                      static_cast<unsigned>(m_nCaretOffset));
    }
    std::string text = head;
    if (m_fnPlaceText && m_nCaretOffset >= 0 && m_nCaretOffset < m_nDataSize) {
        const std::string where = m_fnPlaceText(m_nCaretOffset);
        if (!where.empty()) text += "：" + where;
    }
    return text;
}

hexedit::ByteWindow CHexEditor::AccessibleWindow() const {
    if (!m_pBuffer) return {};
    return hexedit::AccessibleWindow(m_nDataSize, m_nCaretOffset, m_nTopOffset,
                                     m_nRowsVisible * m_nBytesPerRow);
}

int CHexEditor::AccessibleTextLength() const {
    return hexedit::kAccessibleCharsPerByte * AccessibleWindow().count;
}

std::string CHexEditor::AccessibleText(int start, int end) const {
    const hexedit::ByteWindow window = AccessibleWindow();
    const int length = hexedit::kAccessibleCharsPerByte * window.count;
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    std::string text;
    text.reserve(static_cast<std::size_t>(end - start));
    for (int i = start; i < end; ++i) {
        const unsigned char b = m_pBuffer[window.first + i / 3];
        const int place = i % 3;
        text += place == 0   ? hexedit::kHexDigits[b >> 4]
                : place == 1 ? hexedit::kHexDigits[b & 0x0F]
                             : ' ';
    }
    return text;
}

int CHexEditor::AccessibleCaret() const {
    return hexedit::AccessibleCaretOffset(AccessibleWindow(), m_nCaretOffset,
                                          m_nCaretArea == hexedit::kAreaLow);
}

std::pair<int, int> CHexEditor::AccessibleSelection() const {
    if (m_nSelStart == -1) return {0, 0};
    // The bytes the editor would copy, as far as the text holds them.
    return hexedit::AccessibleSelectionOffsets(AccessibleWindow(), m_nSelStart, m_nSelEnd);
}
