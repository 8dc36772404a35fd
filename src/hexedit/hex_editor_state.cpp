// CHexEditor: construction, window creation, the layout step, the fit rule and the colours.
#include "hex_editor.h"
#include "layout.h"


CHexEditor::CHexEditor() {
    platform::LogFont lf;
    // A negative height asks for the height of the characters, not of the whole cell with its
    // internal leading.
    lf.height = -12;
    lf.faceName = "Courier New";
    m_font.CreateFontIndirect(lf);
}

CHexEditor::~CHexEditor() {
    // The window goes while this object is whole: its handlers, caret and font are ours.
    if (IsWindow()) DestroyWindow();
    // Deleted after the window is gone, since Create handed this font to the window.
    if (m_font.IsCreated()) m_font.DeleteObject();
    m_block.reset();
    m_pBuffer = nullptr;
}

bool CHexEditor::PreCreateWindow(platform::CreateStruct& cs) {
    if (!Window::PreCreateWindow(cs)) return false;
    // Added whatever style the caller asked for; UpdateScrollBars skips the vertical bar without
    // it.
    cs.style |= platform::WS_VSCROLL;
    return true;
}

bool CHexEditor::Create(const char* className, const char* windowName, std::uint32_t style,
                        const platform::Rect& rect, platform::Window* parent, unsigned id,
                        void* context) {
    if (!Window::Create(className, windowName, style, rect, parent, id, context)) return false;
    SetFont(&m_font, true);
    return true;
}

// Inside a dialog this sends keys such as Tab, Enter and the arrows to the editor instead of the
// dialog's own navigation.
unsigned CHexEditor::OnGetDlgCode() { return platform::DLGC_WANTALLKEYS; }

hexedit::Columns CHexEditor::ShownColumns() const {
    return {m_bShowAddress, m_bShowHex, m_bShowText, m_bLongAddress};
}

// The context must already have m_font selected. The metrics come first, as the column positions
// and the row count are computed from them.
void CHexEditor::ComputeLayout(platform::DrawContext& dc) {
    // The scroll position is in cells of the width from before this step (0 on the first).
    const int hs = GetScrollPos(platform::SB_HORZ) * m_nCharWidth;
    m_nCharWidth = hexedit::UsableMetric(dc.GetCharWidth('0'));
    m_nRowHeight = hexedit::UsableMetric(dc.GetTextExtent("0").cy);
    const hexedit::ColumnX x =
        hexedit::ColumnPositions(ShownColumns(), m_nBytesPerRow, m_nCharWidth, hs);
    m_nHexX = x.hex;
    m_nTextX = x.text;
    m_nAddressX = x.address;
    m_nRowsVisible = hexedit::RowsVisible(GetClientRect().Height(), m_nRowHeight);
    m_bLayoutDirty = false;
}

// Runs outside painting, so it fetches its own context and puts the old font back. If there is
// none, the previous character width is used. The hex position is the one from the last layout,
// and a new layout is requested because the character column moves with the row length.
void CHexEditor::FitBytesPerRowToWidth() {
    if (auto dc = GetDC()) {
        platform::Font* old = dc->SelectFont(&m_font);
        m_nCharWidth = hexedit::UsableMetric(dc->GetCharWidth('0'));
        dc->SelectFont(old);
    }
    m_nBytesPerRow = hexedit::FitBytesPerRow(ShownColumns(), GetClientRect().Width(), m_nHexX,
                                             m_nCharWidth, m_nBytesPerRow);
    m_bLayoutDirty = true;
}

// A read-only editor takes the disabled background, yet TextColor keeps the normal text colour as
// long as the window is enabled.
platform::ColorRef CHexEditor::BackColor() const {
    return (!IsWindowEnabled() || IsReadOnly()) ? m_crBackDisabled : m_crBack;
}

platform::ColorRef CHexEditor::TextColor() const {
    return IsWindowEnabled() ? m_crText : m_crTextDisabled;
}

platform::ColorRef CHexEditor::SelTextColor() const {
    return IsWindowEnabled() ? m_crSelText : m_crSelTextDisabled;
}

platform::ColorRef CHexEditor::SelBackColor() const {
    return IsWindowEnabled() ? m_crSelBack : m_crSelBackDisabled;
}
