// The hex editor's state, painting, scrolling, caret and data interface on the headless platform
// (characters 7 x 14): members, drawn rows and colours, bar values, caret visibility, ranges
// brought into view and the status text.
#include "hexedit/buffer_edit.h"
#include "hexedit/hex_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/headless.h"

namespace {

using namespace platform;
namespace hl = platform::headless;

constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBlack = 0x000000;
// Colours hold red in the low byte and blue in the high one: 0xFF9933 is red 0x33, green 0x99,
// blue 0xFF.
constexpr ColorRef kSelBack = 0xFF9933;

// Hands out its own bar as the main frame's message bar, so the text the editor writes on a
// selection change can be read back from pane 1.
class StatusFrame : public FrameWindow {
public:
    StatusBar* GetMessageBar() override { return &status; }
    StatusBar status;
};

// Byte i holds i modulo 256, so in the first 256 bytes the hex cells repeat the offset: row
// 00000010 starts with 10.
std::vector<unsigned char> Bytes(int n) {
    std::vector<unsigned char> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    return v;
}

// A frame with a status bar and an editor as its child. With characters of 7 x 14 the columns
// start at fixed places: 8 address digits and a blank put the hex column at 9 * 7 = 63, and 16
// cells of 3 characters put the character column at 63 + 336 = 399. Pixel positions in the tests
// rest on these numbers.
class HexEditorView : public ::testing::Test {
protected:
    // A row of 16 bytes ends at 399 + 16 * 7 = 511, so it fits this width without horizontal
    // scrolling.
    static constexpr int kWidth = 600;

    // The headless platform goes in before any window is created, and the frame becomes the main
    // frame before the editor exists, so the bar can be reached from the editor's first message
    // on.
    void SetUp() override {
        hl::Install();
        hexedit::SetBlockAllocationFails(false);
        ASSERT_TRUE(frame.Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 {0, 0, 900, 700}, nullptr, 0));
        SetMainFrame(&frame);
        ASSERT_TRUE(frame.status.CreateBar(&frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                                           AFX_IDW_STATUS_BAR));
        const unsigned panes[] = {ID_SEPARATOR, ID_SEPARATOR};
        ASSERT_TRUE(frame.status.SetIndicators(panes, 2));
        frame.status.SetPaneText(1, "none selected");
        ASSERT_TRUE(editor.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, {200, 0, 200 + kWidth, 140},
                                  &frame, AFX_IDW_PANE_FIRST + 1));
    }
    // Runs before the members are destroyed, so the main frame pointer is cleared while the frame
    // still exists and cannot dangle into the next test.
    void TearDown() override {
        hexedit::SetBlockAllocationFails(false);
        SetMainFrame(nullptr);
    }

    // What the frame does after Open: 16 bytes per row, then the data; height in pixels.
    void Open(int n, int height = 70) {
        // The size is set first so that the data is laid out for the wanted rows. SetData posts a
        // refresh; running it here keeps it out of the paint counts a test takes afterwards.
        hl::SetClientSize(editor, kWidth, height);
        data = Bytes(n);
        editor.m_nBytesPerRow = 16;
        editor.m_bLayoutDirty = true;
        editor.PlaceCaret(editor.m_nCaretOffset);
        ASSERT_TRUE(editor.SetData(data.data(), n));
        hl::RunPosted();
    }
    // UpdateScrollBars pulls a top past the last full view back, so the check stops a case whose
    // start position could not hold. The top is a byte offset, not a row number.
    void SetTop(int top) {
        editor.m_nTopOffset = top;
        editor.UpdateScrollBars();
        ASSERT_EQ(editor.m_nTopOffset, top);
    }

    // Texts of the last paint whose cells start at client x.
    std::vector<std::string> TextsAt(int x) const {
        // A row without a highlight is drawn as three texts, at x 0, 63 and 399 when not scrolled
        // sideways. A highlighted column is drawn cell by cell, and then only its first cell
        // starts at the column's x.
        std::vector<std::string> out;
        for (const hl::DrawOp& op : hl::Record(editor).lastPaint)
            if (op.kind == hl::DrawOp::Kind::Text && op.rect.left == x) out.push_back(op.text);
        return out;
    }
    std::vector<std::string> Addresses() const { return TextsAt(0); }
    std::string Status() const { return frame.status.GetPaneText(1); }
    // There is one caret for all windows, so being shown is not enough: it must also belong to the
    // editor.
    bool CaretShown() const { return Window::Caret().owner == &editor && Window::Caret().shown; }

    // Pixel colours in the middle of a byte's hex cell, its trailing blank and its character.
    ColorRef HexPixel(int byte) const {
        // The byte counts from the top of the view, not from the start of the data. A cell is 21
        // pixels wide: byte 17 is column 1 of row 1, so its first digit is probed at x 63 + 21 + 3
        // = 87 and y 14 + 7 = 21.
        return hl::PixelAt(editor, 63 + 21 * (byte % 16) + 3, 14 * (byte / 16) + 7);
    }
    ColorRef BlankPixel(int byte) const {
        // The blank is the cell's third character, from 14 to 20 pixels in; 17 is its middle.
        return hl::PixelAt(editor, 63 + 21 * (byte % 16) + 17, 14 * (byte / 16) + 7);
    }
    ColorRef CharPixel(int byte) const {
        return hl::PixelAt(editor, 399 + 7 * (byte % 16) + 3, 14 * (byte / 16) + 7);
    }

    // Members are destroyed in reverse order, so the editor goes before the frame that is its
    // parent window.
    StatusFrame frame;
    CHexEditor editor;
    std::vector<unsigned char> data;
};

// The state before a window exists. Sizes in pixels are 0 and the layout is marked dirty because
// measuring waits for a device context; -1 for both selection ends stands for no selection.
TEST_F(HexEditorView, NewControl) {
    CHexEditor fresh;
    EXPECT_EQ(fresh.m_nDataSize, 0);
    EXPECT_EQ(fresh.m_nTopOffset, 0);
    EXPECT_EQ(fresh.m_nCaretOffset, 0);
    EXPECT_EQ(fresh.m_nSelStart, -1);
    EXPECT_EQ(fresh.m_nSelEnd, -1);
    // The default is 8 bytes per row; Open raises it to 16, which the positions in the other tests
    // assume.
    EXPECT_EQ(fresh.m_nBytesPerRow, 8);
    EXPECT_EQ(fresh.m_nRowsVisible, 1);
    EXPECT_EQ(fresh.m_nRowHeight, 0);
    EXPECT_EQ(fresh.m_nCharWidth, 0);
    EXPECT_TRUE(fresh.m_bAllowDelete);
    EXPECT_FALSE(fresh.m_bFitRowToWidth);
    EXPECT_TRUE(fresh.m_bShowAddress && fresh.m_bShowText && fresh.m_bShowHex);
    EXPECT_TRUE(fresh.m_bLongAddress);
    EXPECT_TRUE(fresh.m_bLayoutDirty);
    EXPECT_EQ(fresh.m_nMaxDataSize, 0);
    EXPECT_EQ(fresh.m_nAddressBase, 0);
    EXPECT_EQ(fresh.m_ptCaretPos, (Point{0, 0}));
    EXPECT_EQ(fresh.m_pBuffer, nullptr);
    EXPECT_EQ(fresh.m_nCaretArea, 0);
    EXPECT_TRUE(fresh.m_bShowCaret);
    EXPECT_EQ(fresh.m_sizeCaret, (Size{0, 0}));

    const std::vector<ColorRef> colours = {
        fresh.m_crBack,    fresh.m_crText,    fresh.m_crBackDisabled,    fresh.m_crTextDisabled,
        fresh.m_crSelText, fresh.m_crSelBack, fresh.m_crSelTextDisabled, fresh.m_crSelBackDisabled};
    EXPECT_EQ(colours, (std::vector<ColorRef>{0xFFFFFF, 0x000000, 0xF0F0F0, 0x6D6D6D, 0xFFFFFF,
                                              0xFF9933, 0xFFFFFF, 0xA0A0A0}));
    EXPECT_EQ(RedOf(fresh.m_crSelBack), 51);
    EXPECT_EQ(GreenOf(fresh.m_crSelBack), 153);
    EXPECT_EQ(BlueOf(fresh.m_crSelBack), 255);

    ASSERT_TRUE(fresh.m_font.IsCreated());
    const LogFont& lf = fresh.m_font.Logical();
    // As in a Windows LOGFONT, a negative height asks for the height of the characters, not of the
    // whole cell.
    EXPECT_EQ(lf.height, -12);
    EXPECT_EQ(lf.width, 0);
    EXPECT_EQ(lf.weight, 0);
    EXPECT_FALSE(lf.italic || lf.underline || lf.strikeOut);
    EXPECT_EQ(lf.charSet, 0);
    EXPECT_EQ(lf.faceName, "Courier New");
}

// The fixture asks for a visible child window only; the vertical bar is added by the editor during
// creation. The horizontal bar stays off until a test adds its style.
TEST_F(HexEditorView, CreationAddsTheVerticalBarAndTheFont) {
    EXPECT_EQ(editor.GetStyle() & (WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_READONLY),
              WS_CHILD | WS_VISIBLE | WS_VSCROLL);
    EXPECT_EQ(editor.GetFont(), &editor.m_font);
    // In a dialog this answer has Tab, Enter and the arrow keys sent to the control instead of
    // moving the focus.
    EXPECT_EQ(editor.OnGetDlgCode(), DLGC_WANTALLKEYS);
}

// No SetData has run, so there is no block and not even an address is drawn. That differs from
// data of 0 bytes, which shows one address row. The paint still measures the font and runs the
// layout step: 100 / 14 gives 7 rows.
TEST_F(HexEditorView, WithoutDataOnlyTheBackgroundIsPainted) {
    hl::SetClientSize(editor, kWidth, 100);
    editor.RepaintNow();
    EXPECT_EQ(editor.m_nCharWidth, 7);
    EXPECT_EQ(editor.m_nRowHeight, 14);
    EXPECT_EQ(editor.m_nRowsVisible, 7);
    EXPECT_FALSE(editor.m_bLayoutDirty);
    for (const hl::DrawOp& op : hl::Record(editor).lastPaint) {
        EXPECT_EQ(op.kind, hl::DrawOp::Kind::Fill);
        EXPECT_EQ(op.bkColor, kWhite);
    }
    EXPECT_EQ(hl::PixelAt(editor, 10, 10), kWhite);
}

// Narrowing the client to 300 cuts the row off but moves no column: the columns depend on the
// character width and the bytes per row.
TEST_F(HexEditorView, LayoutOfTheWorkedExample) {
    Open(100, 100);
    hl::SetClientSize(editor, 300, 100);
    EXPECT_EQ(editor.m_nCharWidth, 7);
    EXPECT_EQ(editor.m_nRowHeight, 14);
    EXPECT_EQ(editor.m_nAddressX, 0);
    EXPECT_EQ(editor.m_nHexX, 63);
    EXPECT_EQ(editor.m_nTextX, 399);
    EXPECT_EQ(editor.m_nRowsVisible, 7);  // 100 / 14, whole rows only

    // The horizontal scroll counts cells of the width measured before the layout step.
    editor.ModifyStyle(0, WS_HSCROLL);
    // Gives the new bar its range, 73 cells with a page of 42, so that position 3 lies within it.
    editor.UpdateScrollBars();
    editor.SetScrollPos(SB_HORZ, 3);
    // The column positions are stored, so the layout must be marked dirty for the next paint to
    // take in the new scroll position: 3 cells of 7 pixels move each column left by 21.
    editor.m_bLayoutDirty = true;
    editor.RepaintNow();
    EXPECT_EQ(editor.m_nAddressX, -21);
    EXPECT_EQ(editor.m_nHexX, 42);
    EXPECT_EQ(editor.m_nTextX, 378);
}

// When the data ends exactly at a row's end, one more address follows, because the position after
// the last byte falls on that row. A short row's hex text is padded to the full 48 characters,
// here 4 cells and 36 blanks, while its character text is not padded.
TEST_F(HexEditorView, RowsOfTheData) {
    struct Row {
        const char* name;
        int size;
        std::vector<std::string> addresses;
        std::vector<std::string> hex;
        std::vector<std::string> text;
    };
    auto blanks = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
    const std::vector<Row> rows = {
        {"no bytes: one address", 0, {"00000000"}, {}, {}},
        {"32 bytes: two full rows and the end row",
         32,
         {"00000000", "00000010", "00000020"},
         {"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ",
          "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "},
         {"................", "................"}},
        {"20 bytes: a short second row",
         20,
         {"00000000", "00000010"},
         {"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ", "10 11 12 13 " + blanks(36)},
         {"................", "...."}},
    };
    for (const Row& r : rows) {
        Open(r.size);
        EXPECT_EQ(Addresses(), r.addresses) << r.name;
        EXPECT_EQ(TextsAt(63), r.hex) << r.name;
        EXPECT_EQ(TextsAt(399), r.text) << r.name;
    }
}

// Codes 0x20 to 0x7E are shown as they are and others as a dot; the bytes sit on both sides of the
// upper bound, 0x7E and 0x7F.
TEST_F(HexEditorView, CharacterCells) {
    hl::SetClientSize(editor, kWidth, 70);
    const unsigned char bytes[] = {0x41, 0x00, 0x7E, 0x7F, 0xFF, 0x20, 0x30};
    editor.m_nBytesPerRow = 16;
    ASSERT_TRUE(editor.SetData(bytes, 7));
    EXPECT_EQ(TextsAt(399), (std::vector<std::string>{"A.~.. 0"}));
    EXPECT_EQ(hl::CharAt(editor, 399 + 2, 5), 'A');
    EXPECT_EQ(hl::CharAt(editor, 399 + 7 * 2 + 2, 5), '~');
}

// The height of 100 holds 7 rows in 98 pixels. The data has rows beyond that, so the last address
// is that of row 6, 6 * 16 = 0x60, and row 7 is left out although its top 2 pixels would show.
TEST_F(HexEditorView, OnlyWholeRowsAreDrawn) {
    Open(200, 100);
    EXPECT_EQ(Addresses().size(), 7u);
    EXPECT_EQ(Addresses().back(), "00000060");
    EXPECT_EQ(hl::PixelAt(editor, 66, 99), kWhite);  // the 2 pixels below row 7 stay background
    EXPECT_EQ(hl::CharAt(editor, 66, 99), '\0');
}

// A context whose clip box is a band of the client; it records the top of every text it draws.
class BandContext : public DrawContext {
public:
    // The character size is a parameter so that a font measuring 0 by 0 can be played through the
    // layout step.
    explicit BandContext(Rect clip, int charWidth = 7, int rowHeight = 14)
        : clip_(clip), charWidth_(charWidth), rowHeight_(rowHeight) {}
    // Filling also sets the background colour, as FillSolidRect does in MFC, so the next
    // SetBkColor returns the fill colour as the old one.
    void FillSolidRect(const Rect&, ColorRef c) override { bk_ = c; }
    int SaveDC() override { return 1; }
    void RestoreDC(int) override {}
    Font* SelectFont(Font*) override { return nullptr; }
    void SetBoundsAccumulation(bool) override {}
    ColorRef SetTextColor(ColorRef c) override { return c; }
    ColorRef SetBkColor(ColorRef c) override { std::swap(c, bk_); return c; }
    ColorRef GetTextColor() const override { return 0; }
    ColorRef GetBkColor() const override { return bk_; }
    // Both text calls record a top, so the count does not depend on which of them the editor draws
    // with.
    void DrawText(std::string_view, const Rect& r, unsigned) override { tops.push_back(r.top); }
    void TextOut(int, int y, std::string_view) override { tops.push_back(y); }
    Size GetTextExtent(std::string_view t) override {
        return {charWidth_ * static_cast<int>(t.size()), rowHeight_};
    }
    int GetCharWidth(char) override { return charWidth_; }
    Rect GetClipBox() const override { return clip_; }
    void IntersectClipRect(const Rect&) override {}
    std::unique_ptr<DrawContext> CreateCompatible(Size) override { return nullptr; }
    void BitBlt(const Rect&, DrawContext&) override {}
    std::vector<int> tops;

private:
    Rect clip_;
    int charWidth_;
    int rowHeight_;
    ColorRef bk_ = 0;
};

// The clip's bottom is exclusive. Row 1 covers y 14 to 27, so a band of 20 to 27 touches it alone,
// and one reaching to 30 also takes in row 2, which starts at 28. A plain row makes 3 texts; with
// the hex column highlighted it makes 1 address, 16 cells and 1 character text, 18 in all.
TEST_F(HexEditorView, OnlyTheRowsTheClipReachesAreDrawn) {
    struct Row {
        const char* name;
        bool selection;
        Rect clip;
        int firstTop, lastTop;
        std::size_t texts;
    };
    // 2000 bytes, 5 rows of 14: rows 1 and 2 lie within y 20..30 (row 1) and 28..42 (row 2).
    const std::vector<Row> rows = {
        {"band inside row 1, row by row", false, {0, 20, 600, 27}, 14, 14, 3},
        {"band over rows 1 and 2", false, {0, 20, 600, 30}, 14, 28, 6},
        {"band inside row 1, cell by cell", true, {0, 20, 600, 27}, 14, 14, 1 + 16 + 1},
        {"whole client", false, {0, 0, 600, 70}, 0, 56, 15},
        {"only the space below the rows", false, {0, 70, 600, 80}, -1, -1, 0},
    };
    Open(2000, 70);
    // Area 2 makes the hex column the one highlighted, which the cell by cell case needs.
    editor.m_nCaretArea = 2;
    for (const Row& r : rows) {
        editor.m_nSelStart = r.selection ? 0 : -1;
        editor.m_nSelEnd = r.selection ? 100 : -1;
        BandContext dc(r.clip);
        editor.DrawContents(dc);
        ASSERT_EQ(dc.tops.size(), r.texts) << r.name;
        // The smallest and largest top cannot be read from an empty list.
        if (r.texts == 0) continue;
        EXPECT_EQ(*std::min_element(dc.tops.begin(), dc.tops.end()), r.firstTop) << r.name;
        EXPECT_EQ(*std::max_element(dc.tops.begin(), dc.tops.end()), r.lastTop) << r.name;
    }
}

// Without raising the measures to 1, counting rows would divide the height by 0. At 1 x 1 the
// client holds 70 rows and the hex column starts after 9 cells, at 9.
TEST_F(HexEditorView, AFontThatMeasuresNothingCountsAsOnePixel) {
    Open(100, 70);
    // Open has already laid out with 7 x 14; without the mark those measures would be kept and the
    // empty font never asked.
    editor.m_bLayoutDirty = true;
    BandContext dc({0, 0, 600, 70}, 0, 0);
    editor.DrawContents(dc);
    EXPECT_EQ(editor.m_nCharWidth, 1);
    EXPECT_EQ(editor.m_nRowHeight, 1);
    EXPECT_EQ(editor.m_nRowsVisible, 70);
    EXPECT_EQ(editor.m_nHexX, 9);
    EXPECT_EQ(editor.HitTest(20, 3).y, 3);  // and nothing divides by zero afterwards
}

// The column in which the caret stands decides where the selection shows: areas 2 and 3 are the
// digits of the hex column, 1 is the character column and 0 the address column. The ends may come
// in either order and are cut to the data when painting, so 30 to 40 in 32 bytes colours bytes 30
// and 31.
TEST_F(HexEditorView, SelectionHighlight) {
    enum class Col { None, Hex, Text };
    struct Row {
        const char* name;
        int area;
        int selStart, selEnd;
        Col column;
        int lo, hi;  // highlighted bytes lo..hi-1
    };
    const std::vector<Row> rows = {
        {"caret on a hex digit: the hex column", 2, 12, 16, Col::Hex, 12, 16},
        {"low digit too", 3, 12, 16, Col::Hex, 12, 16},
        {"caret in the character column", 1, 12, 16, Col::Text, 12, 16},
        {"caret in the address column: nothing", 0, 12, 16, Col::None, 0, 0},
        {"ends swapped look the same", 2, 16, 12, Col::Hex, 12, 16},
        {"end beyond the data stops at the last byte", 2, 30, 40, Col::Hex, 30, 32},
        {"equal ends: nothing", 2, 20, 20, Col::None, 0, 0},
        {"end below 0 reaches back to byte 0", 2, 5, -1, Col::Hex, 0, 5},
        {"across rows", 1, 14, 18, Col::Text, 14, 18},
    };
    Open(32);
    for (const Row& r : rows) {
        editor.m_nCaretArea = r.area;
        editor.m_nSelStart = r.selStart;
        editor.m_nSelEnd = r.selEnd;
        editor.RepaintNow();
        for (int b = 0; b < 32; ++b) {
            // Each byte is checked in both columns, so a highlight that spills over by one cell or
            // shows in the other column fails too.
            const bool in = b >= r.lo && b < r.hi;
            const ColorRef hexWant = (in && r.column == Col::Hex) ? kSelBack : kWhite;
            const ColorRef textWant = (in && r.column == Col::Text) ? kSelBack : kWhite;
            EXPECT_EQ(HexPixel(b), hexWant) << r.name << ", byte " << b;
            EXPECT_EQ(BlankPixel(b), hexWant) << r.name << ", blank after byte " << b;
            EXPECT_EQ(CharPixel(b), textWant) << r.name << ", character " << b;
        }
        // Nothing is drawn after the last byte, whatever the selection.
        EXPECT_EQ(HexPixel(32), kWhite) << r.name;
    }
}

// A cell's text takes its trailing blank along, so the blank gets the selection background with
// the digits.
TEST_F(HexEditorView, SelectedCellsUseTheSelectionTextColour) {
    Open(32);
    editor.m_nCaretArea = 2;
    editor.m_nSelStart = 1;
    editor.m_nSelEnd = 2;
    editor.RepaintNow();
    std::vector<std::pair<std::string, ColorRef>> cells;
    // Keeps the first three hex cells of row 0, those with x from 63 to 125; the middle one is the
    // selected byte 1.
    for (const hl::DrawOp& op : hl::Record(editor).lastPaint)
        if (op.kind == hl::DrawOp::Kind::Text && op.rect.top == 0 && op.rect.left >= 63 &&
            op.rect.left < 63 + 3 * 21)
            cells.emplace_back(op.text, op.textColor);
    EXPECT_EQ(cells, (std::vector<std::pair<std::string, ColorRef>>{
                         {"00 ", kBlack}, {"01 ", kWhite}, {"02 ", kBlack}}));
}

// Disabling changes the background, the text and the selection background; read-only changes just
// the plain background, so selected bytes look as in an enabled editor.
TEST_F(HexEditorView, ColoursFollowTheWindowState) {
    struct Row {
        const char* name;
        bool disabled;
        bool readOnly;
        ColorRef back, text, selText, selBack;
    };
    const std::vector<Row> rows = {
        {"enabled", false, false, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xFF9933},
        {"disabled", true, false, 0xF0F0F0, 0x6D6D6D, 0xFFFFFF, 0xA0A0A0},
        {"read-only changes the background only", false, true, 0xF0F0F0, 0x000000, 0xFFFFFF,
         0xFF9933},
    };
    Open(32);
    for (const Row& r : rows) {
        editor.EnableWindow(!r.disabled);
        // The first argument holds the styles to remove and the second those to add. Both ways are
        // written out because one editor serves all rows of the table.
        editor.ModifyStyle(r.readOnly ? 0 : ES_READONLY, r.readOnly ? ES_READONLY : 0);
        editor.m_nCaretArea = 2;
        editor.m_nSelStart = 0;
        editor.m_nSelEnd = 1;
        editor.RepaintNow();
        EXPECT_EQ(HexPixel(1), r.back) << r.name;
        // This pixel lies right of the character column, which ends at 511, and below the last
        // address row, so it shows the plain background.
        EXPECT_EQ(hl::PixelAt(editor, 590, 60), r.back) << r.name;
        EXPECT_EQ(HexPixel(0), r.selBack) << r.name;
        // The flags make the row fail if neither text was drawn, since the colour checks in the
        // loop would then never run.
        bool sawSel = false, sawPlain = false;
        for (const hl::DrawOp& op : hl::Record(editor).lastPaint) {
            if (op.kind != hl::DrawOp::Kind::Text) continue;
            if (op.text == "00 ") {
                sawSel = true;
                EXPECT_EQ(op.textColor, r.selText) << r.name;
                EXPECT_EQ(op.bkColor, r.selBack) << r.name;
            } else if (op.text == "00000000") {
                sawPlain = true;
                EXPECT_EQ(op.textColor, r.text) << r.name;
                EXPECT_EQ(op.bkColor, r.back) << r.name;
            }
        }
        EXPECT_TRUE(sawSel && sawPlain) << r.name;
    }
}

// The selection starts 22 bytes above the view. Painting must begin the highlight at the first
// visible byte and end it at byte 39, which is the eighth cell because the view starts at 32.
TEST_F(HexEditorView, SelectionAboveTheViewIsHighlightedFromTheFirstVisibleByte) {
    Open(200);
    SetTop(32);
    editor.m_nCaretArea = 2;
    editor.m_nSelStart = 10;
    editor.m_nSelEnd = 40;
    editor.RepaintNow();
    for (int j = 0; j < 8; ++j) EXPECT_EQ(HexPixel(j), kSelBack) << j;  // bytes 32..39
    EXPECT_EQ(HexPixel(8), kWhite);
}

// The bar counts rows. 100 bytes make 6 full rows and a part of one; with 5 rows in view the range
// ends at 5 and the page is 4, which allows 5 - 4 + 1 = 2 as the last position. From row 2 the
// view shows rows 2 to 6, the end of the data. When all rows fit, the bar stays visible but with
// its arrows disabled, and the top goes back to 0.
TEST_F(HexEditorView, VerticalBarValues) {
    struct Row {
        const char* name;
        int size, height, top;
        int max, page, pos;
        bool arrows;
        int topAfter;
    };
    const std::vector<Row> rows = {
        {"100 bytes in 5 rows", 100, 70, 0, 5, 4, 0, true, 0},
        {"at the end", 100, 70, 32, 5, 4, 2, true, 32},
        {"past the end pulled back", 100, 70, 96, 5, 4, 2, true, 32},
        {"100 bytes in 7 rows: inert", 100, 98, 48, 1, 0, 0, false, 0},
        {"100 bytes in 9 rows: inert", 100, 126, 16, 1, 0, 0, false, 0},
    };
    for (const Row& r : rows) {
        Open(r.size, r.height);
        // Sets the top without SetTop, because these cases include tops that are expected to be
        // pulled back.
        editor.m_nTopOffset = r.top;
        editor.UpdateScrollBars();
        const Window::ScrollBarState& bar = editor.ScrollState(SB_VERT);
        EXPECT_EQ(bar.info.min, 0) << r.name;
        EXPECT_EQ(bar.info.max, r.max) << r.name;
        EXPECT_EQ(static_cast<int>(bar.info.page), r.page) << r.name;
        EXPECT_EQ(bar.info.pos, r.pos) << r.name;
        EXPECT_EQ(bar.arrowsEnabled, r.arrows) << r.name;
        EXPECT_TRUE(editor.IsScrollBarShown(SB_VERT)) << r.name;
        EXPECT_EQ(editor.m_nTopOffset, r.topAfter) << r.name;
    }
}

// A page is one row less than the view, so the last row of one page stays as the first of the
// next.
TEST_F(HexEditorView, PageDownStopsAtTheLastFullView) {
    Open(200, 70);  // n = 12, maxTop = row 8
    hl::ScrollBarAction(editor, SB_VERT, SB_PAGEDOWN);
    EXPECT_EQ(editor.m_nTopOffset, 64);  // one page: 4 rows
    hl::ScrollBarAction(editor, SB_VERT, SB_PAGEDOWN);
    EXPECT_EQ(editor.m_nTopOffset, 128);
    hl::ScrollBarAction(editor, SB_VERT, SB_PAGEDOWN);
    EXPECT_EQ(editor.m_nTopOffset, 128);  // row 11 would pass the end: back to maxTop
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"00000080", "00000090", "000000A0",
                                                     "000000B0", "000000C0"}));
    // The last row starts at 0xC0 = 192, so 8 of the 200 bytes are on it and 8 cells of 3 blanks
    // fill it up.
    EXPECT_EQ(TextsAt(63).back(), "C0 C1 C2 C3 C4 C5 C6 C7 " + std::string(24, ' '));
}

// Just the sign of the wheel delta counts: a positive one moves up a row and a negative one down a
// row, whatever its size. Scrolling leaves the caret's offset alone, except that page up with the
// view at the top moves it to 0. The thumb position is a row number, so 1 gives offset 16.
TEST_F(HexEditorView, ScrollRequests) {
    enum class Input { Wheel, Bar };
    struct Row {
        const char* name;
        Input input;
        int arg;  // wheel delta or scroll code
        int trackPos;
        int top, caret;
        int topAfter, caretAfter;
    };
    // 100 bytes, 5 visible rows: maxTop is row 2.
    const std::vector<Row> rows = {
        {"wheel away at the top", Input::Wheel, 120, 0, 0, 40, 0, 40},
        {"wheel toward the user", Input::Wheel, -120, 0, 0, 40, 16, 40},
        {"a big delta is still one row", Input::Wheel, -240, 0, 0, 40, 16, 40},
        {"wheel away", Input::Wheel, 360, 0, 32, 40, 16, 40},
        {"wheel at the end", Input::Wheel, -120, 0, 32, 40, 32, 40},
        {"line down at the last position", Input::Bar, SB_LINEDOWN, 0, 32, 40, 32, 40},
        {"line up", Input::Bar, SB_LINEUP, 0, 32, 40, 16, 40},
        {"page up at the top sends the caret to 0", Input::Bar, SB_PAGEUP, 0, 0, 40, 0, 0},
        {"page up", Input::Bar, SB_PAGEUP, 0, 32, 40, 0, 40},
        {"thumb track", Input::Bar, SB_THUMBTRACK, 1, 0, 40, 16, 40},
        {"end scroll", Input::Bar, SB_ENDSCROLL, 0, 16, 40, 16, 40},
    };
    for (const Row& r : rows) {
        Open(100, 70);
        SetTop(r.top);
        editor.m_nCaretOffset = r.caret;
        // Taken after Open and SetTop, so the paints and switches they cause are not counted for
        // the request.
        const int paints = hl::Record(editor).paints;
        const int frames = hl::Record(editor).frameChanges;
        hl::Record(editor).redrawSwitches.clear();
        if (r.input == Input::Wheel) {
            hl::Wheel(editor, static_cast<short>(r.arg));
        } else {
            hl::ScrollBarAction(editor, SB_VERT, static_cast<unsigned>(r.arg), r.trackPos);
        }
        EXPECT_EQ(editor.m_nTopOffset, r.topAfter) << r.name;
        EXPECT_EQ(editor.m_nCaretOffset, r.caretAfter) << r.name;
        EXPECT_EQ(editor.ScrollState(SB_VERT).info.pos, r.topAfter / 16) << r.name;
        // Every request repaints once, with redrawing off around the bar changes.
        EXPECT_EQ(hl::Record(editor).paints, paints + 1) << r.name;
        // This holds for requests that do not move the view as well, such as a line down at the
        // end.
        EXPECT_EQ(hl::Record(editor).frameChanges, frames + 1) << r.name;
        EXPECT_EQ(hl::Record(editor).redrawSwitches, (std::vector<bool>{false, true})) << r.name;
    }
}

// The check for data comes before redrawing is switched off, so no switch and no paint may be
// recorded.
TEST_F(HexEditorView, ScrollingWithoutDataDoesNothing) {
    hl::SetClientSize(editor, kWidth, 70);
    hl::Record(editor).redrawSwitches.clear();
    const int paints = hl::Record(editor).paints;
    hl::Wheel(editor, -120);
    editor.EnsureRangeVisible(0, 10);
    EXPECT_EQ(editor.m_nTopOffset, 0);
    EXPECT_EQ(hl::Record(editor).paints, paints);
    EXPECT_TRUE(hl::Record(editor).redrawSwitches.empty());
}

// The position is worked out from the offset relative to the top row and the area. Character 11 is
// at 399 + 11 * 7 = 476; the high digit of byte 5 is at 63 + 5 * 21 = 168 and its low digit 7
// further. In the address column the caret spans all 8 digits, 56 pixels. Position and size are
// also kept for a caret outside the whole rows, which is then hidden.
TEST_F(HexEditorView, CaretPlacement) {
    struct Row {
        const char* name;
        int size, height;
        int offset, area, top;
        Point pos;
        Size size_;
        bool shown;
    };
    const std::vector<Row> rows = {
        {"character 11", 100, 70, 11, 1, 0, {476, 0}, {7, 14}, true},
        {"character 11 after a wheel step down: row -1", 100, 70, 11, 1, 16, {476, -14}, {7, 14},
         false},
        {"high digit", 100, 70, 5, 2, 0, {168, 0}, {7, 14}, true},
        {"low digit", 100, 70, 5, 3, 0, {175, 0}, {7, 14}, true},
        {"address column", 100, 70, 48, 0, 0, {0, 42}, {56, 14}, true},
        {"last whole row above a partial one", 200, 100, 96, 2, 0, {63, 84}, {7, 14}, true},
        {"in the partial row", 200, 100, 112, 2, 0, {63, 98}, {7, 14}, false},
        {"below the view", 200, 70, 150, 1, 0, {441, 126}, {7, 14}, false},
    };
    for (const Row& r : rows) {
        Open(r.size, r.height);
        // The focus is needed first: without it PlaceCaret makes no system caret.
        editor.SetFocus();
        // This case scrolls by a wheel step, so the caret is also checked after the route a user
        // takes to move the view.
        if (r.top == 16) {
            hl::Wheel(editor, -120);
        } else {
            SetTop(r.top);
        }
        editor.m_nCaretOffset = r.offset;
        editor.m_nCaretArea = r.area;
        editor.PlaceCaret(r.offset);
        EXPECT_EQ(editor.m_ptCaretPos, r.pos) << r.name;
        EXPECT_EQ(editor.m_sizeCaret, r.size_) << r.name;
        EXPECT_EQ(Window::Caret().owner, &editor) << r.name;
        EXPECT_EQ(Window::Caret().size, r.size_) << r.name;
        EXPECT_EQ(CaretShown(), r.shown) << r.name;
        if (r.shown) {
            EXPECT_EQ(Window::Caret().pos, r.pos) << r.name;
        }
    }
}

// Focus and data decide whether the editor owns the caret. Losing the focus gives it up, so
// another window can use it.
TEST_F(HexEditorView, CaretOnlyWithTheFocus) {
    Open(100);
    EXPECT_NE(Window::Caret().owner, &editor);  // placing without the focus does nothing
    editor.SetFocus();
    EXPECT_TRUE(CaretShown());
    EXPECT_EQ(Window::Caret().pos, (Point{63, 0}));  // SetData: offset 0, high digit
    frame.SetFocus();
    EXPECT_NE(Window::Caret().owner, &editor);

    // With a selection, gaining the focus creates no caret.
    editor.m_nSelStart = 2;
    editor.m_nSelEnd = 4;
    editor.SetFocus();
    EXPECT_NE(Window::Caret().owner, &editor);
}

// Having the focus does not bring a caret as long as no data was set.
TEST_F(HexEditorView, NoCaretWithoutData) {
    editor.SetFocus();
    EXPECT_NE(Window::Caret().owner, &editor);
}

// The view moves only if needed and by the side on which the range lies. A range below ends on the
// last visible row; one above gets a row of context before it if there is room; one longer than
// the view shows its start.
TEST_F(HexEditorView, SelectionBroughtIntoView) {
    // Bytes 200 to 209 end on row 13, so the top becomes row 13 - 4 = 9, offset 144. Byte 512 is
    // on row 32, so the top is row 31, offset 496. Bytes 400 to 479 fill 5 rows, exactly the view,
    // and leave no row for context. A range on the first visible row, row 10, ends up on the last
    // one, with the top at row 6.
    struct Row {
        const char* name;
        int top, start, end;
        int topAfter;
    };
    // 2000 bytes at 16 per row, 5 visible rows.
    const std::vector<Row> rows = {
        {"below the view: its last row at the bottom", 0, 200, 210, 144},
        {"above the view: one row above it", 160, 16, 20, 0},
        {"longer than the view: first row at the top", 0, 400, 500, 400},
        {"starting on the first visible row moves the view up", 160, 160, 170, 96},
        {"far above the view: one row above it, not 16", 1000, 512, 520, 496},
        {"as many rows as the view, above it: all of it, no context", 800, 400, 480, 400},
        {"in view: no move", 0, 20, 40, 0},
        {"empty range: no move", 160, 20, 20, 160},
        {"clearing: no move", 160, -1, -1, 160},
    };
    for (const Row& r : rows) {
        Open(2000, 70);
        SetTop(r.top);
        editor.SetSelection(r.start, r.end);
        EXPECT_EQ(editor.m_nTopOffset, r.topAfter) << r.name;
        // The bar must follow the view, or the next scroll request would start from the old row.
        EXPECT_EQ(editor.ScrollState(SB_VERT).info.pos, r.topAfter / 16) << r.name;
        EXPECT_EQ(editor.m_nSelStart, r.start) << r.name;
        EXPECT_EQ(editor.m_nSelEnd, r.end) << r.name;
    }
}

// Checks what is really drawn, not just the stored top: the first row is 0x1F0 and the range
// starts on the second.
TEST_F(HexEditorView, RangeFarAboveTheViewEndsUpOnScreen) {
    Open(2000, 70);
    // Rounds 1000 down to 992, the start of row 62, so that the view begins on a row.
    SetTop(1000 - 1000 % 16);
    editor.m_nCaretArea = 2;
    editor.SetSelection(512, 520);
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"000001F0", "00000200", "00000210",
                                                     "00000220", "00000230"}));
    EXPECT_EQ(HexPixel(16), kSelBack);  // byte 512: row 1 of the view
}

// Redrawing is switched off before it is known whether the view must move. The path without a move
// has to switch it on again, or the editor would stop painting.
TEST_F(HexEditorView, RangeInViewSwitchesRedrawBackOn) {
    Open(200, 70);
    hl::Record(editor).redrawSwitches.clear();
    const int frames = hl::Record(editor).frameChanges;
    editor.EnsureRangeVisible(20, 40);
    EXPECT_EQ(hl::Record(editor).redrawSwitches, (std::vector<bool>{false, true}));
    EXPECT_EQ(hl::Record(editor).frameChanges, frames);
}

// The text shows the ends as they were given, not cut to the data: 150 to 170 in 100 bytes gives
// 0x96, 0xAA and a length of 0x14. An end of -1 is printed as an unsigned 32-bit number, so no
// selection reads 0xFFFFFFFF twice with length 0.
TEST_F(HexEditorView, StatusText) {
    struct Row {
        int start, end;
        const char* text;
    };
    const std::vector<Row> rows = {
        {12, 16, "0xC－0x10 L:0x4"},
        {20, 20, "0x14－0x14 L:0x0"},
        {150, 170, "0x96－0xAA L:0x14"},
        {-1, -1, "0xFFFFFFFF－0xFFFFFFFF L:0x0"},
    };
    Open(100);
    for (const Row& r : rows) {
        editor.SetSelection(r.start, r.end);
        EXPECT_EQ(Status(), r.text);
        EXPECT_EQ(editor.m_nSelStart, r.start);
        EXPECT_EQ(editor.m_nSelEnd, r.end);
        unsigned id = 0, style = 0;
        int width = 0;
        frame.status.GetPaneInfo(1, id, style, width);
        EXPECT_EQ(style, SBPS_NORMAL) << r.text;
        // The pane is resized to its text, so a longer range is not cut off.
        EXPECT_EQ(width, frame.status.TextWidth(r.text)) << r.text;
    }
}

// Selecting moves the view but not the caret, which is hidden or shown by where its offset falls.
TEST_F(HexEditorView, SelectionKeepsTheCaretOffset) {
    Open(2000, 70);
    editor.SetFocus();
    editor.m_nCaretOffset = 5;
    editor.m_nCaretArea = 2;
    editor.PlaceCaret(5);
    editor.SetSelection(200, 210);
    EXPECT_EQ(editor.m_nCaretOffset, 5);
    EXPECT_FALSE(CaretShown());  // offset 5 is above the view now
    // This range lies above the view, so the view goes back to row 0, where offset 5 is visible
    // again.
    editor.SetSelection(10, 12);
    EXPECT_EQ(editor.m_nCaretOffset, 5);
    EXPECT_TRUE(CaretShown());
    EXPECT_EQ(Window::Caret().pos, (Point{168, 0}));
}

// New data drops the view, caret and selection of the old, since those offsets may lie beyond the
// new end: caret offset 70 does not exist in 40 bytes.
TEST_F(HexEditorView, SetDataStartsAfresh) {
    Open(200, 70);
    editor.SetFocus();
    SetTop(48);
    editor.m_nCaretOffset = 70;
    editor.m_nCaretArea = 1;
    editor.SetSelection(3, 9);
    // Forgets what was posted so far, so that the single message found below comes from SetData.
    hl::Record(editor).posted.clear();

    std::vector<unsigned char> bytes = Bytes(40);
    ASSERT_TRUE(editor.SetData(bytes.data(), 40));
    bytes[0] = 0xEE;  // the editor keeps its own copy
    EXPECT_EQ(editor.m_pBuffer[0], 0);
    EXPECT_EQ(editor.m_nDataSize, 40);
    EXPECT_EQ(editor.m_nMaxDataSize, 40);
    EXPECT_EQ(editor.m_nCaretOffset, 0);
    // Area 2 is the high digit, so typing starts at the first digit of byte 0.
    EXPECT_EQ(editor.m_nCaretArea, 2);
    EXPECT_EQ(editor.m_nTopOffset, 0);
    EXPECT_EQ(editor.m_nSelStart, -1);
    EXPECT_EQ(editor.m_nSelEnd, -1);
    EXPECT_EQ(Status(), "0xFFFFFFFF－0xFFFFFFFF L:0x0");
    EXPECT_TRUE(CaretShown());
    EXPECT_EQ(Window::Caret().pos, (Point{63, 0}));

    // The refresh after the queue: WM_VSCROLL with wParam 0xFFFFFFFF, then a full repaint.
    const auto& posted = hl::Record(editor).posted;
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, WM_VSCROLL);
    // The value holds no valid scroll code, so handling it repaints without moving the view.
    EXPECT_EQ(posted[0].second, 0xFFFFFFFFu);
    const int paints = hl::Record(editor).paints;
    EXPECT_EQ(hl::RunPosted(), 1);
    EXPECT_EQ(hl::Record(editor).paints, paints + 1);
    EXPECT_EQ(editor.m_nTopOffset, 0);
}

// A refused call leaves the old data as it was: the same block, size and limit. So the new block
// must be obtained before the old one is released, and the arguments checked before anything
// changes.
TEST_F(HexEditorView, SetDataRefusesWhatItCannotKeep) {
    Open(100);
    unsigned char* block = editor.m_pBuffer;
    const std::vector<unsigned char> other = Bytes(10);

    EXPECT_FALSE(editor.SetData(other.data(), -1));
    hexedit::SetBlockAllocationFails(true);
    EXPECT_FALSE(editor.SetData(other.data(), 10));
    hexedit::SetBlockAllocationFails(false);
    // A null pointer is refused for a positive count only; with a count of 0 it is accepted.
    EXPECT_FALSE(editor.SetData(nullptr, 10));

    EXPECT_EQ(editor.m_pBuffer, block);
    EXPECT_EQ(editor.m_nDataSize, 100);
    EXPECT_EQ(editor.m_nMaxDataSize, 100);
    EXPECT_EQ(editor.m_pBuffer[99], 99);
}

// The size is not a round number, so a copy made in larger units must also take the last 5 bytes.
// The factor 131 is odd, so the pattern repeats only after 256 bytes, and a part copied to a place
// shifted by less would show.
TEST_F(HexEditorView, SetDataKeepsEveryByteOfALargeBlock) {
    hl::SetClientSize(editor, kWidth, 70);
    std::vector<unsigned char> big((3u << 20) + 5);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 131 + 7);
    ASSERT_TRUE(editor.SetData(big.data(), static_cast<int>(big.size())));
    ASSERT_EQ(editor.m_nDataSize, static_cast<int>(big.size()));
    EXPECT_TRUE(std::equal(big.begin(), big.end(), editor.m_pBuffer));
}

// Data may be set before Create. Nothing can be measured or painted then, so the layout stays
// dirty for the first paint.
TEST_F(HexEditorView, SetDataBeforeTheWindowExists) {
    CHexEditor lone;
    const std::vector<unsigned char> bytes = Bytes(8);
    ASSERT_TRUE(lone.SetData(bytes.data(), 8));
    EXPECT_EQ(lone.m_nDataSize, 8);
    EXPECT_EQ(lone.m_nSelStart, -1);
    EXPECT_TRUE(lone.m_bLayoutDirty);
    ASSERT_TRUE(lone.SetData(nullptr, 0));
    EXPECT_NE(lone.m_pBuffer, nullptr);  // a real block, also for no bytes
}

// For a width of 693, 630 pixels remain after the address column; two thirds are 420, which is 20
// cells of 21. At 70 no cell fits and the row is raised to 1 byte. At 4000 the rule alone would
// give 124, but the row is held to 85.
TEST_F(HexEditorView, FitRowToWidth) {
    struct Row {
        int width;
        int bytesPerRow;
    };
    // The hex column starts at 63: two thirds of the rest go to three cells per byte.
    const std::vector<Row> rows = {{693, 20}, {70, 1}, {4000, 85}, {600, 17}};
    Open(100);
    editor.m_bFitRowToWidth = true;
    for (const Row& r : rows) {
        hl::SetClientSize(editor, r.width, 70);
        EXPECT_EQ(editor.m_nBytesPerRow, r.bytesPerRow) << r.width;
        EXPECT_EQ(editor.m_nTextX, 63 + 21 * r.bytesPerRow) << r.width;  // the resize repainted
    }
}

// A taller client must also enlarge the bar's page, which stays one less than the rows in view.
TEST_F(HexEditorView, ResizeRecountsRows) {
    Open(2000, 70);
    EXPECT_EQ(editor.m_nRowsVisible, 5);
    hl::SetClientSize(editor, kWidth, 140);
    EXPECT_EQ(editor.m_nRowsVisible, 10);
    EXPECT_EQ(static_cast<int>(editor.ScrollState(SB_VERT).info.page), 9);
    EXPECT_EQ(Addresses().size(), 10u);
}

// The horizontal bar counts character cells: 9 for the address, 48 for the hex column and 16 for
// the characters make 73. The column positions move by 7 pixels for each cell.
TEST_F(HexEditorView, HorizontalScroll) {
    Open(100, 70);
    hl::SetClientSize(editor, 300, 70);
    editor.ModifyStyle(0, WS_HSCROLL);
    editor.UpdateScrollBars();
    const Window::ScrollBarState& bar = editor.ScrollState(SB_HORZ);
    EXPECT_EQ(bar.info.max, 73);                     // the total width in cells
    EXPECT_EQ(static_cast<int>(bar.info.page), 42);  // 300 / 7

    hl::ScrollBarAction(editor, SB_HORZ, SB_LINERIGHT);
    EXPECT_EQ(editor.GetScrollPos(SB_HORZ), 1);
    EXPECT_EQ(editor.m_nAddressX, -7);
    EXPECT_EQ(editor.m_nHexX, 56);

    // The bar itself keeps its position within max - page + 1.
    hl::ScrollBarAction(editor, SB_HORZ, SB_PAGERIGHT);
    hl::ScrollBarAction(editor, SB_HORZ, SB_PAGERIGHT);
    // The last position is 73 - 42 + 1 = 32, which two pages of 42 would pass.
    EXPECT_EQ(editor.GetScrollPos(SB_HORZ), 32);
    EXPECT_EQ(editor.m_nAddressX, -32 * 7);
    EXPECT_EQ(editor.m_nTextX, 63 + 336 - 224);

    hl::ScrollBarAction(editor, SB_HORZ, SB_THUMBTRACK, 0);
    EXPECT_EQ(editor.GetScrollPos(SB_HORZ), 0);
    EXPECT_EQ(editor.m_nAddressX, 0);
    const int paints = hl::Record(editor).paints;
    // Unlike a vertical request, a horizontal one that changes nothing does not repaint.
    hl::ScrollBarAction(editor, SB_HORZ, SB_LINELEFT);  // at 0 already: nothing
    EXPECT_EQ(hl::Record(editor).paints, paints);
}

// A null context is answered with 1 like a valid one, and must not be drawn on. With a context the
// editor draws straight on it.
TEST_F(HexEditorView, PrintClientDrawsWithoutABuffer) {
    Open(32);
    EXPECT_EQ(editor.OnPrintClient(nullptr), 1);
    // Marks the layout dirty so the last check can tell that printing alone runs the layout step,
    // without a paint before it.
    editor.m_bLayoutDirty = true;
    auto dc = editor.GetDC();
    EXPECT_EQ(editor.OnPrintClient(dc.get()), 1);
    EXPECT_FALSE(editor.m_bLayoutDirty);  // it ran the layout step on that context
}

}  // namespace
