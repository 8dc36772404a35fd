/*
 * Checks, against the headless backend, how painting through a buffer reaches a window and what a
 * measuring context reports. Each test installs the backend and creates a window. The two paint
 * tests call RedrawWindow, which runs the window class's OnPaint before it returns; the results
 * are then read back from the window as pixels, characters and the recorded drawing operations.
 * The last test paints nothing and asks a context from GetDC for sizes and state.
 */
#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/headless.h"
#include "platform/window.h"

namespace platform {
namespace {

// Paints through CXTPBufferDC and checks, before the buffer goes, that the screen is untouched.
class Buffered : public Window {
public:
    bool screenUntouchedBeforeCopy = false;
    void OnPaint() override {
        PaintScope ps(*this);
        {
            CXTPBufferDC dc(ps.dc(), ps.invalid());
            dc.FillSolidRect(GetClientRect(), Rgb(255, 255, 0));
            dc.SetTextColor(Rgb(0, 0, 0));
            dc.SetBkColor(0xFF9933);
            dc.TextOut(7, 14, "4C");
            // Cells are 7 wide, so they start at 0, 7, 14 and 21. The right edge at 17 leaves 'C'
            // three of its columns and drops 'D' onwards.
            dc.DrawText("ABCDEF", Rect{0, 28, 17, 42}, DT_SINGLELINE | DT_NOPREFIX);  // clipped after 'C'
            // Must run while the buffer context is alive, since its end is what copies the drawing
            // to the window.
            screenUntouchedBeforeCopy = headless::PixelAt(*this, 0, 0) != Rgb(255, 255, 0);
        }
    }
};

TEST(GdiTest, BufferedPaintReachesTheWindowInOneCopy) {
    headless::Install();
    Buffered w;
    ASSERT_TRUE(w.Create(nullptr, "", WS_VISIBLE, Rect{0, 0, 70, 56}, nullptr, 0));
    w.RedrawWindow();
    EXPECT_TRUE(w.screenUntouchedBeforeCopy);
    struct Row {
        int x, y;
        ColorRef color;
        char c;
    };
    // "4C" at (7, 14) fills x 7 to 20 and y 14 to 27, so (13, 27) is the last pixel of '4', and x
    // = 21 is already plain yellow.
    const Row rows[] = {
        {0, 0, Rgb(255, 255, 0), '\0'},
        {7, 14, 0xFF9933, '4'},
        {13, 27, 0xFF9933, '4'},
        {14, 14, 0xFF9933, 'C'},
        {21, 14, Rgb(255, 255, 0), '\0'},
        {14, 30, 0xFF9933, 'C'},   // the third cell, cut at x = 17
        {17, 30, Rgb(255, 255, 0), '\0'},
        {70, 0, 0xFFFFFFFF, '\0'}, // outside the client area
    };
    for (const Row& r : rows) {
        EXPECT_EQ(headless::PixelAt(w, r.x, r.y), r.color) << r.x << "," << r.y;
        EXPECT_EQ(headless::CharAt(w, r.x, r.y), r.c) << r.x << "," << r.y;
    }
    const auto& ops = headless::Record(w).lastPaint;
    // The fill and the two texts; setting colours adds no operation.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[1].kind, headless::DrawOp::Kind::Text);
    EXPECT_EQ(ops[1].rect, (Rect{7, 14, 21, 28}));
    EXPECT_EQ(ops[2].text, "ABC");
    EXPECT_EQ(ops[2].rect, (Rect{0, 28, 17, 42}));
    EXPECT_EQ(ops[2].bkColor, 0xFF9933u);
}

// A buffered paint that draws only where told: what it leaves untouched shows the new buffer.
class PartlyBuffered : public Window {
public:
    bool fill = true;
    void OnPaint() override {
        PaintScope ps(*this);
        CXTPBufferDC dc(ps.dc(), ps.invalid());
        if (fill) {
            dc.FillSolidRect(GetClientRect(), Rgb(255, 255, 0));
            dc.TextOut(0, 0, "AB");
        }
        dc.TextOut(0, 14, "x");
    }
};

TEST(GdiTest, EveryBufferStartsBlackAndEmptyThoughTheLastOneIsReused) {
    headless::Install();
    PartlyBuffered w;
    ASSERT_TRUE(w.Create(nullptr, "", WS_VISIBLE, Rect{0, 0, 70, 56}, nullptr, 0));
    w.RedrawWindow();
    ASSERT_EQ(headless::CharAt(w, 7, 0), 'B');
    // The second paint draws only the "x" at (0, 14), so a 'B' still found at (7, 0) could come
    // only from the first paint's buffer.
    w.fill = false;
    w.RedrawWindow();
    EXPECT_EQ(headless::PixelAt(w, 7, 0), 0x000000u) << "nothing of the last paint's buffer is left";
    EXPECT_EQ(headless::CharAt(w, 7, 0), '\0');
    EXPECT_EQ(headless::PixelAt(w, 69, 55), 0x000000u);
    EXPECT_EQ(headless::CharAt(w, 0, 14), 'x');
}

TEST(GdiTest, MeasuringContextHasTheFixedMetrics) {
    headless::Install();
    Window w;
    ASSERT_TRUE(w.Create(nullptr, "", 0, Rect{0, 0, 10, 10}, nullptr, 0));
    Font font;
    LogFont lf;
    lf.height = -12;
    lf.faceName = "Courier New";
    ASSERT_TRUE(font.CreateFontIndirect(lf));
    auto dc = w.GetDC();
    EXPECT_EQ(dc->SelectFont(&font), nullptr);
    EXPECT_EQ(dc->GetCharWidth('0'), headless::kCharWidth);
    EXPECT_EQ(dc->GetTextExtent("0"), (Size{7, 14}));
    EXPECT_EQ(dc->GetTextExtent("0123"), (Size{28, 14}));
    const int saved = dc->SaveDC();
    dc->SetTextColor(Rgb(1, 1, 1));
    dc->RestoreDC(saved);
    // Black was in effect when SaveDC ran, so RestoreDC has to undo the colour set after it.
    EXPECT_EQ(dc->GetTextColor(), 0u);
}

}  // namespace
}  // namespace platform
