// CHexEditor: the right-hand pane, an owner-drawn editor of one in-memory byte buffer shown in an
// address, a hex and a character column, with a caret, a selection and a vertical scroll bar.
//
// The members are public: the frame sets m_nBytesPerRow / m_bLayoutDirty directly after Open,
// and the behaviour tests read them. The code is split by concern, one source file each:
//   hex_editor_state.cpp   construction, creation, ComputeLayout, FitBytesPerRowToWidth, colours
//   hex_editor_paint.cpp   OnPaint, OnPrintClient, OnEraseBkgnd, OnNcPaint, DrawContents
//   hex_editor_scroll.cpp  PlaceCaret, carets, UpdateScrollBars, ScrollVertically, OnVScroll,
//                          OnMouseWheel, OnHScroll, OnSize, EnsureRangeVisible, focus
//   hex_editor_mouse.cpp   HitTest, the left-button handlers, OnMouseMove
//   hex_editor_keys.cpp    OnKeyDown, OnChar, MoveCaret
//   hex_editor_edit.cpp    buffer edits, the edit commands and their table, clipboard, context menu
//   hex_editor_data.cpp    SetData, SetSelection, ShowSelectionStatus
//   hex_editor_follow.cpp  what others follow: caret and selection notices, the hover tooltip,
//                          muted ranges, go to an offset, find, and what assistive tools read
// The arithmetic lives in window-free functions: layout.h (caret areas, geometry, scroll values,
// caret positions, status text), hit_test.h, key_nav.h, buffer_edit.h, clip_text.h,
// accessible_text.h (the stretch of the data assistive tools read).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/edit_block.h"
#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/window.h"

namespace hexedit {
struct ByteWindow;
struct Columns;
struct HitGeometry;
}

// The clipboard format number registered for "BinaryData" (hex_editor_edit.cpp).
extern unsigned short g_cfBinaryData;

class CHexEditor : public platform::Window {
public:
    CHexEditor();
    ~CHexEditor() override;

    // --- creation (hex_editor_state.cpp) -----------------------------------------------------
    // Base creation, then the font is given to the window (WM_SETFONT, redraw).
    bool Create(const char* className, const char* windowName, std::uint32_t style,
                const platform::Rect& rect, platform::Window* parent, unsigned id,
                void* context = nullptr) override;
    // Adds WS_VSCROLL: the control always has the vertical bar.
    bool PreCreateWindow(platform::CreateStruct& cs) override;
    // DLGC_WANTALLKEYS: Tab and the arrows stay with the editor.
    unsigned OnGetDlgCode() override;

    // --- layout (hex_editor_state.cpp) ------------------------------------------------------
    // Measures m_font on dc (selected by the caller) and sets the metrics and column positions.
    void ComputeLayout(platform::DrawContext& dc);
    // Derives m_nBytesPerRow from the client width (only while m_bFitRowToWidth); 1..85.
    void FitBytesPerRowToWidth();
    // Colours by the window's state at this moment (disabled; ES_READONLY for the background).
    platform::ColorRef BackColor() const;
    platform::ColorRef TextColor() const;
    platform::ColorRef SelTextColor() const;
    platform::ColorRef SelBackColor() const;
    bool IsReadOnly() const { return (GetStyle() & platform::ES_READONLY) != 0; }

    // --- painting (hex_editor_paint.cpp) -----------------------------------------------------
    void OnPaint() override;
    long OnPrintClient(platform::DrawContext* dc) override;  // draws unbuffered; returns 1
    bool OnEraseBkgnd(platform::DrawContext& dc) override;   // nothing: DrawContents fills
    void OnNcPaint() override;
    void DrawContents(platform::DrawContext& dc);
    // Invalidate with erase and paint now (RedrawWindow 0x105).
    void RepaintNow();

    // --- scrolling, sizing, caret, focus (hex_editor_scroll.cpp) -----------------------------
    // Only with the focus: a fresh caret of the shape m_nCaretArea wants, at offset's cell,
    // shown when that cell is wholly in the client area.
    void PlaceCaret(int offset);
    void CreateAddressCaret();
    void CreateCellCaret();
    void UpdateScrollBars();
    void ScrollVertically(unsigned code, bool bCaretFollows);
    void OnVScroll(unsigned code, unsigned pos) override;
    void OnHScroll(unsigned code, unsigned pos) override;
    bool OnMouseWheel(unsigned flags, short delta, platform::Point point) override;
    void OnSize(unsigned kind, int cx, int cy) override;
    void EnsureRangeVisible(int start, int end);
    void OnSetFocus(platform::Window* oldFocus) override;
    void OnKillFocus(platform::Window* newFocus) override;

    // --- mouse (hex_editor_mouse.cpp) ----------------------------------------------------------
    // The cell (column, row) under a client point, (-1, -1) for none; a hit also sets
    // m_nCaretOffset and m_nCaretArea.
    platform::Point HitTest(int x, int y);
    void OnLButtonDown(unsigned flags, platform::Point point) override;
    void OnLButtonUp(unsigned flags, platform::Point point) override;
    void OnLButtonDblClk(unsigned flags, platform::Point point) override;
    void OnMouseMove(unsigned flags, platform::Point point) override;

    // --- keys (hex_editor_keys.cpp) ----------------------------------------------------------
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnChar(unsigned code, unsigned repeat, unsigned flags) override;
    void MoveCaret(int rows, int steps);

    // --- editing, clipboard, context menu (hex_editor_edit.cpp) -----------------------------
    void NormalizeSelection();
    void DeleteBytes(int start, int end);
    void InsertBytes(int count, int at);
    void OnEditClear();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnEditUndo();
    void OnContextMenu(platform::Window* window, platform::Point point) override;
    // The commands of HexEditCommands(): runs one, or says whether it would act now. The frame
    // routes the edit keys here.
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, bool* enabled) override;

    // --- data and selection (hex_editor_data.cpp) --------------------------------------------
    // Copies nLength bytes of pData. A negative length, or a block that cannot be allocated,
    // is refused and leaves everything as it was; returns false then.
    bool SetData(const unsigned char* pData, int nLength);
    // Holds no data, as before the first SetData: the block released, caret and view at the
    // start, no selection (reported in the status bar), and every operation that adds bytes beeps.
    void ClearData();
    void SetSelection(int start, int end);
    void ShowSelectionStatus();

    // --- what others follow (hex_editor_follow.cpp) ------------------------------------------
    // Called with the caret offset after every move of the caret (keys, clicks, typing, edits);
    // new data, which starts afresh at offset 0, is not one. Nothing of the editor changes for it.
    void SetCaretListener(std::function<void(int offset)> listener);
    // The tooltip text of a byte under the pointer ("" for none), UTF-8.
    void SetHoverText(std::function<std::string(int offset)> text);
    // Where a byte lies, in a line (UTF-8): what assistive tools are told of the caret's byte.
    void SetPlaceText(std::function<std::string(int offset)> text);
    // Bytes drawn in m_crTextMuted outside the selection; the ranges do not overlap.
    void SetMutedRanges(std::vector<platform::ByteRange> ranges);
    bool IsMuted(std::int64_t offset) const;
    // Puts the caret on offset (0..m_nDataSize) in the column it is in (the hex column's high
    // digit from the address column or a low digit), clears a selection, brings it into view
    // and gives the editor the focus. False (nothing changed) when offset is out of range.
    bool GoToOffset(std::int64_t offset);
    // Selects count bytes at offset (found bytes) with the caret on the first, shown in the hex
    // column (hex) or the character column, and brought into view.
    void SelectFound(int offset, int count, bool hex);
    // Compares the caret and selection with the last ones noticed and tells the listener and
    // assistive tools of a change. The operations that move the caret call it.
    void NoteCaretAndSelection();
    std::string OnToolTip(platform::Point point, platform::Rect* area) override;
    std::string AccessibleName() const override;
    std::string AccessibleDescription() const override;
    // Read as the hex column's text: three characters per byte ("4C "), the caret on its digit,
    // over the stretch of the data AccessibleWindow holds; offsets count from its first byte.
    hexedit::ByteWindow AccessibleWindow() const;
    int AccessibleTextLength() const override;
    std::string AccessibleText(int start, int end) const override;
    int AccessibleCaret() const override;
    std::pair<int, int> AccessibleSelection() const override;
    // The hit-test's view of the editor now (hex_editor_follow.cpp).
    hexedit::HitGeometry HitGeometryNow() const;

    // --- state, in the order and with the initial values the control is built on -------------
    int m_nDataSize = 0;
    int m_nTopOffset = 0;
    int m_nCaretOffset = 0;
    int m_nSelStart = -1;
    int m_nSelEnd = -1;
    int m_nBytesPerRow = 8;       // 1..85: three characters per byte fit a 256-character row
    int m_nRowsVisible = 1;
    int m_nRowHeight = 0;         // set by the first layout
    int m_nCharWidth = 0;         // set by the first layout
    int m_nHexX = 0;
    int m_nTextX = 0;
    int m_nAddressX = 0;          // 0, or negative while scrolled to the right
    bool m_bAllowDelete = true;
    bool m_bFitRowToWidth = false;
    bool m_bShowAddress = true;
    bool m_bShowText = true;
    bool m_bShowHex = true;
    bool m_bLongAddress = true;   // 8 address digits, else 4
    bool m_bLayoutDirty = true;
    int m_nMaxDataSize = 0;       // insertions never make the data longer than this
    int m_nAddressBase = 0;
    platform::Point m_ptCaretPos;  // where the caret was last put, in client pixels
    platform::EditBlock m_block;   // owns the bytes m_pBuffer points to
    // null until the first SetData; holds m_nMaxDataSize bytes, edited in place. Read-only while
    // the block still shares the file's snapshot: every write goes through WritableBytes().
    unsigned char* m_pBuffer = nullptr;
    int m_nCaretArea = 0;         // 0 address, 1 character, 2 high digit, 3 low digit
    bool m_bShowCaret = true;
    platform::Size m_sizeCaret;
    platform::Font m_font;
    platform::ColorRef m_crBack = 0xFFFFFF;
    platform::ColorRef m_crText = 0x000000;
    platform::ColorRef m_crBackDisabled = 0xF0F0F0;
    platform::ColorRef m_crTextDisabled = 0x6D6D6D;
    platform::ColorRef m_crSelText = 0xFFFFFF;
    platform::ColorRef m_crSelBack = 0xFF9933;
    platform::ColorRef m_crSelTextDisabled = 0xFFFFFF;
    platform::ColorRef m_crSelBackDisabled = 0xA0A0A0;
    platform::ColorRef m_crTextMuted = 0xA0A0A0;  // bytes no structure claims

private:
    // The columns shown and the address width, as the layout functions take them (layout.h).
    hexedit::Columns ShownColumns() const;

    // Painting pieces (hex_editor_paint.cpp). rc: the client rectangle of this paint;
    // bottomLimit: rows whose top is at or below it are not drawn; firstRow/lastRow: the visible
    // rows the clip box reaches.
    void DrawAddressColumn(platform::DrawContext& dc, const platform::Rect& rc, int firstRow,
                           int lastRow);
    // A whole row at a time: the hex column (hex) or the character column.
    void DrawColumnRows(platform::DrawContext& dc, const platform::Rect& rc, bool hex, int firstRow,
                        int lastRow);
    void DrawColumnCells(platform::DrawContext& dc, bool hex, int firstRow, int lastRow,
                         int bottomLimit);

    // Redraw switching around scroll changes (hex_editor_scroll.cpp): off only while visible.
    bool RedrawOffIfVisible();
    // Redraw back on, full invalidation, paint now, frame (scroll bar) recalculated.
    void ScrollRefresh(bool redrawWasOff);

    // The end of every press: the caret shows again when no selection stands (hex_editor_mouse.cpp).
    void FinishPress();
    // Pointer messages that arrive while the press waits for that answer belong to the press.
    bool m_bDragPending = false;
    // m_pBuffer made the editor's own before a write (the file's bytes copied in on the first).
    unsigned char* WritableBytes();
    // Puts the selection on the clipboard (hex_editor_edit.cpp); false when nothing was put
    // there, the clipboard then left as it was.
    bool CopySelectionToClipboard();

    // hex_editor_follow.cpp
    std::function<void(int)> m_fnCaretListener;
    std::function<std::string(int)> m_fnHoverText;
    std::function<std::string(int)> m_fnPlaceText;
    std::vector<platform::ByteRange> m_mutedRanges;
    int m_nNotedCaret = 0;
    int m_nNotedArea = 0;
    int m_nNotedSelStart = -1;
    int m_nNotedSelEnd = -1;
    // Scrolls a row that is out of view into it, a third of the view down (hex_editor_follow.cpp).
    void ScrollRowIntoView(int offset);
    // Cells of one row drawn again in the muted colour (hex_editor_paint.cpp).
    void DrawMutedCells(platform::DrawContext& dc, bool hex, int row, std::int64_t first, int count);
};

// One edit command of the editor (ID_EDIT_*): what carries it out, and whether it would act now,
// which greys it in the context menu and makes its key do nothing.
struct HexEditCommand {
    unsigned id;
    void (CHexEditor::*run)();
    bool (*enabled)(CHexEditor& editor);
};

// The editor's edit commands, one row each (hex_editor_edit.cpp).
std::span<const HexEditCommand> HexEditCommands();
// Whether id is one of them: the frame sends these to the editor whichever pane has the focus.
bool HexEditorHandles(unsigned id);
