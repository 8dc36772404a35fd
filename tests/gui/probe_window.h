// A small window for the host wiring tests: paints known colours, records what reaches its
// handlers, keeps its caret while focused and answers scroll requests the way a view does.
#pragma once

#include "platform/gdi.h"
#include "platform/native.h"
#include "platform/qt/qt_native.h"
#include "platform/window.h"

#include <vector>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace probe {

using namespace platform;

constexpr ColorRef kBack = Rgb(255, 255, 255);
constexpr ColorRef kSel = 0xFF9933;  // RGB 51, 153, 255

class ProbeWindow : public Window {
public:
    struct Scroll {
        unsigned code;
        int trackPos;
    };
    std::vector<short> wheels;
    std::vector<Scroll> scrolls;
    std::vector<unsigned> keys;
    std::vector<unsigned> chars;
    std::vector<bool> shiftAtKey;
    std::vector<bool> drags;
    std::vector<Point> menus;
    int focusIns = 0;
    int paints = 0;
    // How the window answers SB_THUMBTRACK: the position it sets is the track position / divisor.
    int trackDivisor = 1;
    long printClient = 0;  // what OnPrintClient answers (1: it drew)

    bool CreateTopLevel(int cx, int cy, std::uint32_t style = WS_VSCROLL) {
        if (!Create(nullptr, "probe", style | WS_VISIBLE, Rect{0, 0, cx, cy}, nullptr, 1)) return false;
        LogFont lf;
        lf.height = -12;
        lf.faceName = "Courier New";
        font_.CreateFontIndirect(lf);
        return true;
    }
    QWidget* Client() const { return qt::NativeOf(this)->Container(); }
    QWidget* Outer() const { return qt::NativeOf(this)->Outer(); }

    void OnPaint() override {
        ++paints;
        PaintScope scope(*this);
        Draw(scope.dc(), kBack);
    }
    long OnPrintClient(DrawContext* dc) override {
        if (printClient && dc) Draw(*dc, Rgb(0, 128, 0));
        return printClient;
    }
    void Draw(DrawContext& dc, ColorRef back) {
        const Rect r = GetClientRect();
        dc.FillSolidRect(r, back);
        dc.FillSolidRect(Rect{0, 0, 20, 14}, kSel);
        Font* old = dc.SelectFont(&font_);
        dc.SetTextColor(Rgb(0, 0, 0));
        dc.SetBkColor(back);
        dc.TextOut(0, 28, "00");
        dc.SelectFont(old);
    }
    bool OnMouseWheel(unsigned, short delta, Point) override {
        wheels.push_back(delta);
        return true;
    }
    void OnVScroll(unsigned code, unsigned) override {
        ScrollInfo info;
        GetScrollInfo(SB_VERT, info, SIF_ALL);
        scrolls.push_back({code, info.trackPos});
        if (code == SB_THUMBTRACK) SetScrollPos(SB_VERT, info.trackPos / trackDivisor);
        // Line and page requests are answered by nothing: the bar must not move by itself.
    }
    void OnSetFocus(Window*) override {
        ++focusIns;
        CreateSolidCaret(7, 14);
        SetCaretPos({0, 0});
        ShowCaret();
    }
    void OnKillFocus(Window*) override { DestroyCaret(); }
    void OnKeyDown(unsigned vk, unsigned, unsigned) override {
        keys.push_back(vk);
        shiftAtKey.push_back(GetKeyState(VK_SHIFT) < 0);
    }
    void OnChar(unsigned code, unsigned, unsigned) override { chars.push_back(code); }
    void OnLButtonDown(unsigned, Point p) override {
        SetFocus();
        DragDetect(p, [this](bool drag) { drags.push_back(drag); });
    }
    void OnContextMenu(Window*, Point p) override { menus.push_back(p); }

private:
    Font font_;
};

// Shows the window and waits until Qt has painted and activated it.
inline bool ShowAndWait(ProbeWindow& w) {
    w.ShowWindow(SW_SHOW);
    QWidget* outer = w.Outer();
    outer->activateWindow();
    return QTest::qWaitForWindowExposed(outer) && QTest::qWaitForWindowActive(outer);
}

}  // namespace probe
