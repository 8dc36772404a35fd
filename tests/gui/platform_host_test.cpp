// The plain window host on Qt: paint, wheel, scroll bar, focus and caret, keys, drag detection.
#include "probe_window.h"

#include "platform/qt/qt_backend.h"

#include <cstdio>

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

namespace {

using namespace probe;

class HostTest : public testing::Test {
protected:
    void SetUp() override {
        platform::ResetPlatformState();
        ASSERT_TRUE(win.CreateTopLevel(300, 200));
        ASSERT_TRUE(ShowAndWait(win));
    }
    QScrollBar* VBar() const {
        for (QScrollBar* b : win.Outer()->findChildren<QScrollBar*>())
            if (b->orientation() == Qt::Vertical) return b;
        return nullptr;
    }
    QImage Grab() const { return win.Client()->grab().toImage(); }
    ProbeWindow win;
};

TEST_F(HostTest, PaintShowsTheColoursAndTheFontKeepsItsCells) {
    const int before = win.paints;
    win.RedrawWindow();
    EXPECT_EQ(win.paints, before + 1);  // painted when the call returns
    win.SetRedraw(false);
    win.RedrawWindow();
    EXPECT_EQ(win.paints, before + 1);  // nothing while redraw is off
    win.SetRedraw(true);
    win.RedrawWindow();
    EXPECT_EQ(win.paints, before + 2);
    const QImage img = Grab();
    EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(51, 153, 255));
    EXPECT_EQ(QColor(img.pixel(100, 100)), QColor(255, 255, 255));
    // Some dark pixels of the two digits lie within their 14 x 14 cells and none beyond.
    int dark = 0, outside = 0;
    for (int y = 28; y < 42; ++y)
        for (int x = 0; x < 30; ++x)
            if (qGray(img.pixel(x, y)) < 128) (x < 14 ? dark : outside)++;
    EXPECT_GT(dark, 10);
    EXPECT_EQ(outside, 0);

    LogFont lf;
    lf.height = -12;
    lf.faceName = "Courier New";
    Font font;
    font.CreateFontIndirect(lf);
    auto dc = win.GetDC();
    dc->SelectFont(&font);
    EXPECT_EQ(dc->GetTextExtent("0"), (Size{7, 14}));
    EXPECT_EQ(dc->GetTextExtent("0123456789ABCDEF").cx, 16 * 7);
    EXPECT_EQ(dc->GetCharWidth('A'), 7);
}

TEST(HostScreenshot, AWindowNeverShownStillRendersToPng) {
    platform::ResetPlatformState();
    ProbeWindow win;
    ASSERT_TRUE(win.Create(nullptr, "hidden", WS_VSCROLL, Rect{0, 0, 120, 80}, nullptr, 2));
    const std::string path = testing::TempDir() + "/hidden_probe.png";
    ASSERT_TRUE(platform::qt::SaveScreenshot(win, path.c_str()));
    const QImage img(QString::fromStdString(path));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 120);
    EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(51, 153, 255));
    std::remove(path.c_str());
}

TEST_F(HostTest, ClientSizeLeavesRoomForTheBarAndResizesReachTheWindow) {
    const Size client = win.Native()->ClientSize();
    EXPECT_EQ(client.cy, 200);
    EXPECT_LT(client.cx, 300);
    EXPECT_EQ(client.cx + VBar()->width(), 300);
    win.ShowScrollBar(SB_VERT, false);
    EXPECT_EQ(win.GetClientRect().Width(), 300);
    EXPECT_FALSE(VBar()->isVisible());
}

TEST(HostBars, HorizontalBarTakesItsRowWhenStyled) {
    platform::ResetPlatformState();
    ProbeWindow win;
    ASSERT_TRUE(win.CreateTopLevel(300, 200, WS_VSCROLL | WS_HSCROLL));
    ASSERT_TRUE(ShowAndWait(win));
    QScrollBar* h = nullptr;
    for (QScrollBar* b : win.Outer()->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Horizontal) h = b;
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(win.GetClientRect().Height() + h->height(), 200);
    win.SetScrollInfo(SB_HORZ, {0, 60, 40, 10, 10}, SIF_RANGE | SIF_PAGE | SIF_POS);
    EXPECT_EQ(h->maximum(), 21);
    EXPECT_EQ(h->value(), 10);
    win.ShowScrollBar(SB_HORZ, false);
    EXPECT_FALSE(h->isVisible());
    EXPECT_EQ(win.GetClientRect().Height(), 200);
}

TEST_F(HostTest, PostedMessagesRunInOrderAndNotAfterTheWindowIsGone) {
    std::vector<int> ran;
    win.Native()->Post([&] { ran.push_back(1); });
    win.Native()->Post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());  // queued, not run at once
    QApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    win.Native()->Post([&] { ran.push_back(3); });
    win.DestroyWindow();
    QApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(HostTest, CaretBlinksAtTheFlashTime) {
    if (QApplication::cursorFlashTime() <= 0) GTEST_SKIP() << "no blinking on this platform";
    win.SetFocus();
    win.RedrawWindow();
    const QColor inverted(255 - 51, 255 - 153, 0);
    ASSERT_EQ(QColor(Grab().pixel(3, 7)), inverted);
    // Half a flash period later it is off, then on again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QColor(Grab().pixel(3, 7)) == QColor(51, 153, 255); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QColor(Grab().pixel(3, 7)) == inverted; }, 3000));
    win.HideCaret();
    QApplication::processEvents();
    EXPECT_EQ(QColor(Grab().pixel(3, 7)), QColor(51, 153, 255));
}

TEST_F(HostTest, WheelSendsOneMessagePerNotch) {
    struct Row {
        std::vector<int> deltas;  // angle deltas of the Qt events
        std::vector<short> expected;
    };
    const Row rows[] = {
        {{120}, {120}},
        {{-240}, {-120, -120}},
        {{60, 60}, {120}},       // a fine-grained wheel: one message per full notch
        {{40}, {}},
    };
    for (const Row& row : rows) {
        win.wheels.clear();
        for (int d : row.deltas) {
            QWheelEvent e(QPointF(10, 10), win.Client()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, d),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(win.Client(), &e);
        }
        EXPECT_EQ(win.wheels, row.expected);
        // Drop what is left of the partial notch.
        if (!row.deltas.empty() && row.expected.empty()) {
            QWheelEvent e(QPointF(10, 10), QPointF(), QPoint(), QPoint(0, -40), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(win.Client(), &e);
        }
    }
}

TEST_F(HostTest, BarShowsTheValuesTheCodeSet) {
    struct Row {
        ScrollInfo info;
        bool arrows;
        int qtMax, qtPage, qtValue;
    };
    const Row rows[] = {
        {{0, 5, 4, 2, 2}, true, 2, 4, 2},   // 100 bytes, 5 rows: range 0..5, page 4, top row 2
        {{0, 1, 0, 0, 0}, false, 1, 0, 0},  // all rows fit: inert bar
        {{0, 99, 10, 50, 50}, true, 90, 10, 50},
    };
    for (const Row& row : rows) {
        win.SetScrollInfo(SB_VERT, row.info, SIF_RANGE | SIF_PAGE | SIF_POS);
        win.EnableScrollBar(SB_VERT, row.arrows ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
        QScrollBar* bar = VBar();
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), row.qtMax);
        EXPECT_EQ(bar->pageStep(), row.qtPage);
        EXPECT_EQ(bar->value(), row.qtValue);
        EXPECT_EQ(bar->isEnabled(), row.arrows);
        EXPECT_TRUE(bar->isVisible());
    }
}

QRect BarPart(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.pageStep = bar->pageStep();
    opt.singleStep = bar->singleStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

TEST_F(HostTest, ArrowAndPageClicksSendRequestsAndTheBarStaysWhereTheCodePutIt) {
    win.SetScrollInfo(SB_VERT, {0, 99, 10, 50, 50}, SIF_RANGE | SIF_PAGE | SIF_POS);
    QScrollBar* bar = VBar();
    struct Row {
        QStyle::SubControl part;
        unsigned code;
    };
    const Row rows[] = {{QStyle::SC_ScrollBarAddLine, SB_LINEDOWN}, {QStyle::SC_ScrollBarSubLine, SB_LINEUP},
                        {QStyle::SC_ScrollBarAddPage, SB_PAGEDOWN}, {QStyle::SC_ScrollBarSubPage, SB_PAGEUP}};
    for (const Row& row : rows) {
        win.scrolls.clear();
        const QRect r = BarPart(bar, row.part);
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
        ASSERT_EQ(win.scrolls.size(), 2u) << row.code;
        EXPECT_EQ(win.scrolls[0].code, row.code);
        EXPECT_EQ(win.scrolls[1].code, SB_ENDSCROLL);
        EXPECT_EQ(bar->value(), 50);  // the code did not move it
        EXPECT_EQ(win.GetScrollPos(SB_VERT), 50);
    }
}

TEST_F(HostTest, ThumbDragTracksAndEndsWhereTheCodeSetThePosition) {
    win.SetScrollInfo(SB_VERT, {0, 99, 10, 0, 0}, SIF_RANGE | SIF_PAGE | SIF_POS);
    win.trackDivisor = 2;  // this code sets half the track position
    QScrollBar* bar = VBar();
    const QRect thumb = BarPart(bar, QStyle::SC_ScrollBarSlider);
    const QRect groove = BarPart(bar, QStyle::SC_ScrollBarGroove);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb.center());
    QTest::mouseMove(bar, QPoint(thumb.center().x(), groove.center().y()));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(thumb.center().x(), groove.center().y()));
    ASSERT_GE(win.scrolls.size(), 3u);
    const auto& track = win.scrolls[win.scrolls.size() - 3];
    EXPECT_EQ(track.code, SB_THUMBTRACK);
    EXPECT_GT(track.trackPos, 20);
    EXPECT_EQ(win.scrolls[win.scrolls.size() - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(win.scrolls.back().code, SB_ENDSCROLL);
    EXPECT_EQ(win.GetScrollPos(SB_VERT), track.trackPos / 2);
    EXPECT_EQ(bar->value(), track.trackPos / 2);
    EXPECT_EQ(bar->sliderPosition(), track.trackPos / 2);
}

TEST_F(HostTest, FocusCreatesTheCaretWhichInvertsWhatItCovers) {
    ASSERT_FALSE(win.HasFocus());
    QTest::mouseClick(win.Client(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    ASSERT_TRUE(win.HasFocus());
    EXPECT_EQ(win.focusIns, 1);
    EXPECT_TRUE(Window::IsCaretVisible());
    QApplication::processEvents();
    const QImage img = Grab();
    // The caret covers (0,0)-(7,14) over the selection-coloured block: its inverse shows.
    EXPECT_EQ(QColor(img.pixel(3, 7)), QColor(255 - 51, 255 - 153, 255 - 255));
    EXPECT_EQ(QColor(img.pixel(12, 7)), QColor(51, 153, 255));

    // Another widget taking the focus ends the caret.
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    EXPECT_FALSE(win.HasFocus());
    EXPECT_EQ(Window::Caret().owner, nullptr);
    EXPECT_EQ(QColor(Grab().pixel(3, 7)), QColor(51, 153, 255));
}

TEST_F(HostTest, KeysReachTheWindowWithTabAndCodePage936Text) {
    win.SetFocus();
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
        std::vector<unsigned> keys;
        std::vector<unsigned> chars;
        bool shift;
    };
    const Row rows[] = {
        {Qt::Key_Tab, Qt::NoModifier, "\t", {VK_TAB}, {9}, false},
        {Qt::Key_Backtab, Qt::ShiftModifier, "", {VK_TAB}, {9}, true},
        {Qt::Key_A, Qt::NoModifier, "a", {'A'}, {'a'}, false},
        {Qt::Key_4, Qt::NoModifier, "4", {'4'}, {'4'}, false},
        {Qt::Key_C, Qt::ControlModifier, "", {'C'}, {3}, false},
        {Qt::Key_Z, Qt::ControlModifier, "\x1a", {'Z'}, {26}, false},
        {Qt::Key_Return, Qt::NoModifier, "\r", {VK_RETURN}, {13}, false},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", {VK_ESCAPE}, {27}, false},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", {VK_BACK}, {8}, false},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", {VK_DELETE}, {}, false},
        {Qt::Key_Right, Qt::ShiftModifier, "", {VK_RIGHT}, {}, true},
        {Qt::Key_PageDown, Qt::NoModifier, "", {VK_NEXT}, {}, false},
        {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("中"), {}, {0xD6, 0xD0}, false},
    };
    for (const Row& row : rows) {
        win.keys.clear();
        win.chars.clear();
        win.shiftAtKey.clear();
        QTest::sendKeyEvent(QTest::Press, win.Client(), row.key, row.text, row.mods);
        QTest::sendKeyEvent(QTest::Release, win.Client(), row.key, row.text, row.mods);
        // QTest presses the modifiers first, as a keyboard does: they reach OnKeyDown too.
        std::vector<unsigned> expectedKeys;
        if (row.mods & Qt::ShiftModifier) expectedKeys.push_back(VK_SHIFT);
        if (row.mods & Qt::ControlModifier) expectedKeys.push_back(VK_CONTROL);
        expectedKeys.insert(expectedKeys.end(), row.keys.begin(), row.keys.end());
        EXPECT_EQ(win.keys, expectedKeys) << int(row.key);
        EXPECT_EQ(win.chars, row.chars) << int(row.key);
        if (!row.keys.empty()) {
            EXPECT_EQ(win.shiftAtKey.back(), row.shift) << int(row.key);
        }
        EXPECT_TRUE(win.HasFocus());  // Tab did not move the focus away
    }
    // Text composed by an input method arrives the same way.
    win.chars.clear();
    QInputMethodEvent im;
    im.setCommitString(QString::fromUtf8("文A"));
    QApplication::sendEvent(win.Client(), &im);
    EXPECT_EQ(win.chars, (std::vector<unsigned>{0xCE, 0xC4, 'A'}));
}

TEST_F(HostTest, ContextMenuGetsTheScreenPointOrMinusOneFromTheKeyboard) {
    win.SetFocus();
    QTest::keyClick(win.Client(), Qt::Key_Menu);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 6), win.Client()->mapToGlobal(QPoint(5, 6)));
    QApplication::sendEvent(win.Client(), &mouse);
    const QPoint g = win.Client()->mapToGlobal(QPoint(5, 6));
    EXPECT_EQ(win.menus, (std::vector<Point>{{-1, -1}, {g.x(), g.y()}}));
}

TEST_F(HostTest, DragDetectionAnswersFromTheFollowingMouseEvents) {
    const int d = QApplication::startDragDistance();
    struct Row {
        const char* name;
        std::vector<std::pair<char, QPoint>> events;  // 'm' move with button held, 'r' release
        std::vector<bool> expected;
    };
    const Row rows[] = {
        {"release in place", {{'r', {50, 50}}}, {false}},
        {"small move then release", {{'m', {50 + d - 1, 50}}, {'r', {50 + d - 1, 50}}}, {false}},
        {"move past the distance", {{'m', {50 + d + 1, 50}}, {'r', {50 + d + 1, 50}}}, {true}},
        {"vertical move", {{'m', {50, 50 - d - 1}}, {'m', {50, 10}}, {'r', {50, 10}}}, {true}},
    };
    for (const Row& row : rows) {
        win.drags.clear();
        QTest::mousePress(win.Client(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        EXPECT_TRUE(win.drags.empty()) << row.name;  // the press itself does not decide
        for (const auto& [kind, p] : row.events) {
            if (kind == 'm') QTest::mouseMove(win.Client(), p);
            else QTest::mouseRelease(win.Client(), Qt::LeftButton, Qt::NoModifier, p);
        }
        EXPECT_EQ(win.drags, row.expected) << row.name;
    }
}

// A probe that notes, in each left-button handler, whether the key state says Shift is held.
class ShiftProbe : public ProbeWindow {
public:
    std::vector<bool> shiftAtMouse;
    void OnLButtonDown(unsigned, Point) override { Note(); }
    void OnLButtonUp(unsigned, Point) override { Note(); }
    void OnLButtonDblClk(unsigned, Point) override { Note(); }

private:
    void Note() { shiftAtMouse.push_back(GetKeyState(VK_SHIFT) < 0); }
};

TEST(HostKeyState, MouseEventsCarryTheModifiersIntoTheKeyState) {
    platform::ResetPlatformState();
    ShiftProbe win;
    ASSERT_TRUE(win.CreateTopLevel(300, 200));
    ASSERT_TRUE(ShowAndWait(win));
    struct Row {
        const char* name;
        QEvent::Type type;
        Qt::KeyboardModifiers modifiers;
        bool shift;  // what GetKeyState tells the handler
    };
    // Each row flips Shift, so a state left from the row before shows.
    const Row rows[] = {
        {"shift press", QEvent::MouseButtonPress, Qt::ShiftModifier, true},
        {"plain release", QEvent::MouseButtonRelease, Qt::NoModifier, false},
        {"shift double-click", QEvent::MouseButtonDblClick, Qt::ShiftModifier, true},
        {"plain press", QEvent::MouseButtonPress, Qt::NoModifier, false},
    };
    for (const Row& row : rows) {
        win.shiftAtMouse.clear();
        const QPoint p(40, 40);
        const Qt::MouseButtons held = row.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(row.type, p, win.Client()->mapToGlobal(p), Qt::LeftButton, held, row.modifiers);
        QApplication::sendEvent(win.Client(), &e);
        EXPECT_EQ(win.shiftAtMouse, std::vector<bool>{row.shift}) << row.name;
    }
}

TEST_F(HostTest, ALockKeyFromTheWindowSystemTogglesItsLockOnce) {
    // The window system hands the key to the top-level window, which passes it to the focus
    // widget: counted at both, a lock would toggle twice and look untouched.
    win.SetFocus();
    QWindow* handle = win.Outer()->windowHandle();
    ASSERT_TRUE(handle);
    const int keysBefore = static_cast<int>(win.keys.size());
    const short capsBefore = Window::GetKeyState(VK_CAPITAL) & 1;
    const short scrollBefore = Window::GetKeyState(VK_SCROLL) & 1;
    QTest::keyClick(handle, Qt::Key_CapsLock);
    QTest::keyClick(handle, Qt::Key_ScrollLock);
    EXPECT_EQ(static_cast<int>(win.keys.size()), keysBefore + 2);
    EXPECT_NE(Window::GetKeyState(VK_CAPITAL) & 1, capsBefore);
    EXPECT_NE(Window::GetKeyState(VK_SCROLL) & 1, scrollBefore);
}

}  // namespace
