// CHexEditor's keyboard side: navigation keys and their Shift selections, Insert, Delete, Tab,
// typing a nibble or a character at a time, and the caret step both use.
#include "buffer_edit.h"
#include "hex_editor.h"
#include "hit_test.h"
#include "key_nav.h"
#include "platform/modal.h"


using platform::Window;

namespace {

bool KeyHeld(unsigned vk) { return Window::GetKeyState(vk) < 0; }

// Moves the view so that offset's row is visible (the end of the data on the last row), with
// the scroll bar, caret placement and repaint a scroll step gives, also when the view stays:
// in the address column nothing else places the caret.
void BringOffsetIntoView(CHexEditor& e, int offset) {
    if (!e.m_pBuffer) return;
    e.m_nTopOffset = hexedit::TopShowingOffset(e.m_nTopOffset, offset, e.m_nBytesPerRow, e.m_nRowsVisible);
    e.ScrollVertically(platform::SB_ENDSCROLL, false);  // changes nothing itself; refreshes
}

// Tab out of a column: the next (previous) sibling with WS_TABSTOP gets the focus; when the
// walk comes back round to the editor the caret goes to the hex column instead.
void FocusWalk(CHexEditor& e, bool forward) {
    using platform::Relation;
    const Relation step = forward ? Relation::Next : Relation::Previous;
    const Relation wrap = forward ? Relation::First : Relation::Last;
    Window* w = e.GetWindow(step);
    for (;;) {
        if (!w) w = e.GetWindow(wrap);
        if (!w) w = &e;  // a window without siblings
        if (w->GetStyle() & platform::WS_TABSTOP) {
            w->SetFocus();
            return;
        }
        if (w == &e) {
            e.m_nCaretArea = hexedit::kAreaHigh;
            e.MoveCaret(0, 0);
            return;
        }
        w = w->GetWindow(step);
    }
}

}  // namespace

void CHexEditor::MoveCaret(int rows, int steps) {
    if (m_nCaretArea == hexedit::kAreaAddress) return;
    const hexedit::CaretPos moved =
        hexedit::StepCaret({m_nCaretOffset, m_nCaretArea}, rows, steps, m_nBytesPerRow, m_nDataSize);
    m_nCaretOffset = moved.offset;
    m_nCaretArea = moved.area;
    if (rows != 0 || steps != 0) {
        if (m_nCaretOffset < m_nTopOffset)
            ScrollVertically(platform::SB_LINEUP, false);
        if (m_nCaretOffset >= m_nTopOffset + m_nRowsVisible * m_nBytesPerRow)
            ScrollVertically(platform::SB_LINEDOWN, false);
    }
    PlaceCaret(m_nCaretOffset);
}

void CHexEditor::OnKeyDown(unsigned vk, unsigned, unsigned) {
    using namespace platform;
    const bool shift = KeyHeld(VK_SHIFT);
    const bool control = KeyHeld(VK_CONTROL);
    const auto anchor = [this] {
        if (m_nSelStart == -1) m_nSelStart = m_nCaretOffset;
    };
    const auto endAtCaret = [this] { m_nSelEnd = m_nCaretOffset; };
    const auto endPastCaret = [this] { m_nSelEnd = hexedit::SelectionEndAt(m_nCaretOffset, m_nCaretArea); };
    const auto clearSelection = [this] { SetSelection(-1, -1); };

    // The arrows and Page keys: a move, with the Shift form extending the selection.
    const auto move = [&](auto step, bool endPast) {
        if (!shift) {
            clearSelection();
            step();
            return;
        }
        anchor();
        step();
        if (endPast)
            endPastCaret();
        else
            endAtCaret();
        RepaintNow();
    };

    switch (vk) {
    case VK_DOWN:
        move([this] { MoveCaret(1, 0); }, true);
        return;
    case VK_UP:
        move([this] { MoveCaret(-1, 0); }, false);
        return;
    case VK_RIGHT:
        move([this] { MoveCaret(0, 1); }, true);
        return;
    case VK_LEFT:
        move([this] { MoveCaret(0, -1); }, false);
        return;
    case VK_PRIOR:
        move([this] { ScrollVertically(SB_PAGEUP, true); MoveCaret(0, 0); }, false);
        return;
    case VK_NEXT:
        move([this] { ScrollVertically(SB_PAGEDOWN, true); MoveCaret(0, 0); }, false);
        return;
    case VK_HOME:
    case VK_END: {
        if (m_nCaretArea == hexedit::kAreaLow) m_nCaretArea = hexedit::kAreaHigh;
        const bool home = vk == VK_HOME;
        if (control) {
            if (shift) anchor(); else clearSelection();
            if (home) {
                // Shift+Ctrl+Home mirrors Shift+Ctrl+End: the selection runs to the start.
                m_nCaretOffset = 0;
                m_nTopOffset = 0;
                UpdateScrollBars();
                PlaceCaret(0);  // also in the address column, where MoveCaret would not
                if (shift) endAtCaret();
                RepaintNow();
                return;
            }
            // Ctrl+End brings the end into view rather than scrolling a single page.
            m_nCaretOffset = shift ? (m_nDataSize > 0 ? m_nDataSize - 1 : 0) : m_nDataSize;
            BringOffsetIntoView(*this, m_nCaretOffset);
            MoveCaret(0, 0);
            if (shift) {
                endAtCaret();
                RepaintNow();
            }
            return;
        }
        move([this, home] {
            m_nCaretOffset = home ? hexedit::RowStart(m_nCaretOffset, m_nBytesPerRow)
                                  : hexedit::RowLast(m_nCaretOffset, m_nBytesPerRow, m_nDataSize);
            MoveCaret(0, 0);
        }, false);
        return;
    }
    case VK_INSERT: {
        const int gap = m_nSelEnd - m_nSelStart;
        InsertBytes(gap < 1 ? 1 : gap, m_nCaretOffset);
        PlaceCaret(m_nCaretOffset);
        RepaintNow();
        return;
    }
    case VK_DELETE:
        if (!m_bAllowDelete) return;
        if (m_nSelStart != -1) {
            OnEditClear();
        } else if (m_nCaretOffset < m_nDataSize) {
            DeleteBytes(m_nCaretOffset, m_nCaretOffset + 1);
            RepaintNow();
        } else {
            MessageBeep(0);
        }
        return;
    case VK_TAB:
        switch (hexedit::TabDecision(m_nCaretArea, shift)) {
        case hexedit::TabAction::ToHex:
            m_nCaretArea = hexedit::kAreaHigh;
            MoveCaret(0, 0);
            break;
        case hexedit::TabAction::ToText:
            m_nCaretArea = hexedit::kAreaText;
            MoveCaret(0, 0);
            break;
        case hexedit::TabAction::FocusForward:
            FocusWalk(*this, true);
            break;
        case hexedit::TabAction::FocusBackward:
            FocusWalk(*this, false);
            break;
        }
        return;
    default:
        return;
    }
}

void CHexEditor::OnChar(unsigned code, unsigned, unsigned) {
    using namespace platform;
    if (!m_pBuffer || m_nCaretOffset < 0 || code == '\t') return;
    if (KeyHeld(VK_CONTROL)) {
        switch (code) {
        case 3:
            if (m_nSelStart != -1) OnEditCopy();
            return;
        case 22:
            OnEditPaste();
            return;
        case 24:
            if (m_nSelStart != -1) OnEditCut();
            return;
        case 26:
            return;
        default:
            break;  // any other Ctrl code is typed
        }
    }
    if (!IsWindowEnabled() || IsReadOnly()) return;

    if (code == '\b') {
        if (!m_bAllowDelete) return;
        if (m_nSelStart != -1) {
            OnEditClear();
        } else if (m_nCaretOffset <= 0) {
            MessageBeep(0);
        } else {
            --m_nCaretOffset;
            DeleteBytes(m_nCaretOffset, m_nCaretOffset + 1);
            PlaceCaret(m_nCaretOffset);
            RepaintNow();
        }
        return;
    }

    if (static_cast<unsigned>(m_nCaretOffset) >= static_cast<unsigned>(m_nMaxDataSize)) {
        MessageBeep(0);
        return;
    }
    const int digit = hexedit::HexDigitValue(code);
    const bool stored =
        m_nCaretArea == hexedit::kAreaText || (hexedit::IsHexArea(m_nCaretArea) && digit >= 0);
    if (stored && m_nCaretOffset > m_nDataSize) m_nCaretOffset = m_nDataSize;
    if (stored) WritableBytes();
    if (stored && m_nCaretOffset == m_nDataSize) {
        // Typing at the end position appends one zero byte, in the room the block has up to
        // m_nMaxDataSize, and then types into it.
        m_pBuffer[m_nDataSize++] = 0;
        m_bLayoutDirty = true;
    }
    SetSelection(-1, -1);
    if (m_nCaretArea == hexedit::kAreaAddress) return;  // nothing is typed into the address column
    if (stored) {
        unsigned char& byte = m_pBuffer[m_nCaretOffset];
        if (m_nCaretArea == hexedit::kAreaText)
            byte = static_cast<unsigned char>(code & 0xFF);
        else if (m_nCaretArea == hexedit::kAreaHigh)
            byte = hexedit::WithHighNibble(byte, digit);
        else
            byte = hexedit::WithLowNibble(byte, digit);
        MoveCaret(0, 1);
    }
    RepaintNow();
}
