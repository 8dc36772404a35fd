/*
 * Drives platform windows through the headless backend and checks both what their handlers
 * received and what headless::Record kept. Before each test the fixture installs the backend, a
 * resource table and a visible top window; Child then adds probes under that window. A Probe turns
 * handler calls into strings, so a test can compare a whole sequence at once, and because creating
 * a child already logs a size event, tests clear the log before comparing it exactly. Posted
 * messages wait until headless::RunPosted delivers them, while focus, capture, caret and key state
 * are shared by the windows rather than held per probe.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/modal.h"
#include "platform/native.h"
#include "platform/resources.h"
#include "platform/window.h"

namespace platform {
namespace {

// A window that notes what reached its handlers.
class Probe : public Window {
public:
    std::vector<std::string> events;
    // Runs at the start of each posted delivery when set. A test can make it throw to simulate a
    // failing handler.
    std::function<void()> onPosted;
    void OnSize(unsigned, int cx, int cy) override { events.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
    void OnSetFocus(Window*) override { events.push_back("setfocus"); }
    void OnKillFocus(Window*) override { events.push_back("killfocus"); }
    void OnVScroll(unsigned code, unsigned pos) override {
        events.push_back("vscroll " + std::to_string(code) + " " + std::to_string(pos));
    }
    // The hook goes first, so an exception from it leaves before the base class can dispatch the
    // message. Without one, the base call turns a posted WM_VSCROLL into OnVScroll.
    void OnPostedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        if (onPosted) onPosted();
        Window::OnPostedMessage(message, wParam, lParam);
    }
    // The answer OnMouseWheel gives; false lets the wheel go on to the parent.
    bool wheelHandled = false;
    void OnMouseMove(unsigned, Point p) override { events.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    bool OnMouseWheel(unsigned, short delta, Point p) override {
        events.push_back("wheel " + std::to_string(delta) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
        return wheelHandled;
    }
    // Fills the client area with one known colour, so a single pixel shows whether painting
    // reached the window.
    void OnPaint() override {
        PaintScope ps(*this);
        ps.dc().FillSolidRect(GetClientRect(), Rgb(1, 2, 3));
    }
};

class WindowTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so tests can rely on top_ existing.
    // The title string is the caption expected on message boxes.
    void SetUp() override {
        headless::Install();
        resources_.strings[AFX_IDS_APP_TITLE] = "Marrowscope";
        SetResources(&resources_);
        ASSERT_TRUE(top_.Create(nullptr, "top", WS_VISIBLE, Rect{0, 0, 400, 300}, nullptr, 0));
    }
    // Runs before the fixture's members are destroyed, so the table is withdrawn while resources_
    // still exists.
    void TearDown() override { SetResources(nullptr); }

    // The fixture keeps ownership; the returned pointer stays valid when the vector grows and also
    // after DestroyWindow. Children all start on the same 100 by 70 rectangle, so a test that
    // needs them apart has to move them. EXPECT is used because ASSERT needs a function returning
    // void.
    Probe* Child(unsigned id, std::uint32_t style = WS_CHILD | WS_VISIBLE | WS_VSCROLL) {
        children_.push_back(std::make_unique<Probe>());
        EXPECT_TRUE(children_.back()->Create(nullptr, "", style, Rect{0, 0, 100, 70}, &top_, id));
        return children_.back().get();
    }

    ResourceTable resources_;
    Probe top_;
    // Declared after top_ so that the children are destroyed before their parent.
    std::vector<std::unique_ptr<Probe>> children_;
};

struct ScrollCase {
    int min, max;
    unsigned page;
    int pos;
    unsigned expectPage;
    int expectPos;
};

// The page is cut to max - min + 1, and the position is then held between min and max - page + 1.
// For 0..5 with page 10 the page becomes 6, which leaves 0 as the highest position, so 3 becomes
// 0.
TEST_F(WindowTest, SetScrollInfoClampsLikeWin32) {
    const ScrollCase cases[] = {
        {0, 5, 4, 9, 4, 2},     // largest position is max - page + 1
        {0, 5, 4, -3, 4, 0},
        {0, 1, 0, 7, 0, 1},     // no page: up to max
        {0, 5, 10, 3, 6, 0},    // page no larger than the range
        {2, 9, 1, 0, 1, 2},
        {0, 99, 10, 90, 10, 90},
        {0, 99, 10, 91, 10, 90},
    };
    // One window serves all rows; each call sets range, page and position together, so nothing
    // carries over from the row before.
    Probe* w = Child(1);
    for (const auto& c : cases) {
        ScrollInfo in{c.min, c.max, c.page, c.pos, 0};
        EXPECT_EQ(w->SetScrollInfo(SB_VERT, in, SIF_RANGE | SIF_PAGE | SIF_POS), c.expectPos);
        ScrollInfo out;
        ASSERT_TRUE(w->GetScrollInfo(SB_VERT, out));
        EXPECT_EQ(out.page, c.expectPage) << c.min << ".." << c.max;
        EXPECT_EQ(out.pos, c.expectPos) << c.min << ".." << c.max;
        EXPECT_EQ(out.trackPos, c.expectPos);  // outside a drag the track position is the position
    }
    // Position alone is clamped against the range and page in force.
    EXPECT_EQ(w->SetScrollPos(SB_VERT, 50), 90);  // returns the previous position
    EXPECT_EQ(w->SetScrollPos(SB_VERT, 500), 50);
    EXPECT_EQ(w->GetScrollPos(SB_VERT), 90);
}

// Without redraw the values are set at once and the bar is drawn with them at its next redraw.
TEST_F(WindowTest, SetScrollInfoWithoutRedrawLeavesTheBarToItsNextDrawing) {
    Probe* w = Child(1, WS_CHILD | WS_VISIBLE | WS_VSCROLL);
    // Drops anything recorded so far, so the list holds just the drawings these calls cause.
    headless::Record(*w).barsDrawn.clear();
    w->SetScrollInfo(SB_VERT, ScrollInfo{0, 99, 10, 40, 0}, SIF_ALL, false);
    EXPECT_EQ(w->GetScrollPos(SB_VERT), 40);
    EXPECT_TRUE(headless::Record(*w).barsDrawn.empty());
    w->SetScrollPos(SB_VERT, 41, true);
    EXPECT_EQ(headless::Record(*w).barsDrawn, std::vector<int>{SB_VERT});
}

TEST_F(WindowTest, ScrollBarNeedsItsStyleAndKeepsArrowsAndTrack) {
    Probe* w = Child(1, WS_CHILD | WS_VISIBLE);
    ScrollInfo info;
    EXPECT_FALSE(w->GetScrollInfo(SB_VERT, info));
    EXPECT_FALSE(w->IsScrollBarShown(SB_VERT));
    w->ModifyStyle(0, WS_VSCROLL);
    EXPECT_TRUE(w->IsScrollBarShown(SB_VERT));
    w->SetScrollInfo(SB_VERT, ScrollInfo{0, 9, 3, 2, 0}, SIF_ALL);
    EXPECT_TRUE(w->EnableScrollBar(SB_VERT, ESB_DISABLE_BOTH));
    EXPECT_FALSE(w->ScrollArrowsEnabled(SB_VERT));
    EXPECT_FALSE(w->EnableScrollBar(SB_VERT, ESB_DISABLE_BOTH));  // already so

    // In the logged event the first 5 is SB_THUMBTRACK and the second the track position. Probe
    // only logs and does not call SetScrollPos, so the position stays 2, and ending the scroll
    // brings the track position back to it.
    headless::ScrollBarAction(*w, SB_VERT, SB_THUMBTRACK, 5);
    EXPECT_EQ(w->events.back(), "vscroll 5 5");
    ASSERT_TRUE(w->GetScrollInfo(SB_VERT, info));
    EXPECT_EQ(info.trackPos, 5);
    EXPECT_EQ(info.pos, 2);  // the bar does not move itself
    headless::ScrollBarAction(*w, SB_VERT, SB_ENDSCROLL);
    ASSERT_TRUE(w->GetScrollInfo(SB_VERT, info));
    EXPECT_EQ(info.trackPos, 2);

    // Hiding the bar clears the style bit itself, so the style and the bar's visibility stay one
    // state.
    w->ShowScrollBar(SB_VERT, false);
    EXPECT_EQ(w->GetStyle() & WS_VSCROLL, 0u);
}

struct CaretCase {
    Point pos;
    Size size;
    bool show;
    bool visible;
};

// The client area is the 100 by 70 that Child gives. A 7 by 14 caret at 93,56 ends at exactly
// 100,70 and fits; at 94 it would end at 101.
TEST_F(WindowTest, CaretIsVisibleOnlyWhenShownWhollyInsideTheClientArea) {
    const CaretCase cases[] = {
        {{0, 0}, {7, 14}, true, true},
        {{93, 56}, {7, 14}, true, true},     // touching the right and bottom edges
        {{94, 0}, {7, 14}, true, false},     // one pixel out on the right
        {{0, 57}, {7, 14}, true, false},     // a partial row at the bottom
        {{0, -14}, {7, 14}, true, false},    // above the view
        {{10, 10}, {7, 14}, false, false},   // created hidden
    };
    Probe* w = Child(1);
    for (const auto& c : cases) {
        // A new caret starts hidden even if the previous row left one shown, so every row needs
        // its own ShowCaret.
        w->CreateSolidCaret(c.size.cx, c.size.cy);
        EXPECT_FALSE(Window::Caret().shown);
        w->SetCaretPos(c.pos);
        if (c.show) w->ShowCaret();
        EXPECT_EQ(Window::IsCaretVisible(), c.visible) << c.pos.x << "," << c.pos.y;
        EXPECT_EQ(Window::Caret().owner, w);
    }
    // Hiding nests; only the owner's calls count.
    w->CreateSolidCaret(7, 14);
    // Counting hides: creation gives 1, the show 0, two hides 2. The call on top_ changes nothing
    // because it is not the owner, the next show leaves 1 and the last reaches 0.
    w->ShowCaret();
    w->HideCaret();
    w->HideCaret();
    top_.ShowCaret();
    w->ShowCaret();
    EXPECT_FALSE(Window::Caret().shown);
    w->ShowCaret();
    EXPECT_TRUE(Window::Caret().shown);
    // Destroying the owner takes the caret with it.
    w->DestroyWindow();
    EXPECT_EQ(Window::Caret().owner, nullptr);
}

TEST_F(WindowTest, RepaintIsSynchronousAndRespectsRedrawAndVisibility) {
    Probe* w = Child(1);
    // A reference, so it follows later changes. The paint counts below are running totals, and
    // creating the window has not painted it.
    auto& rec = headless::Record(*w);
    w->RedrawWindow();
    EXPECT_EQ(rec.paints, 1);
    EXPECT_EQ(headless::PixelAt(*w, 5, 5), Rgb(1, 2, 3));

    w->SetRedraw(false);
    w->RedrawWindow();
    EXPECT_EQ(rec.paints, 1);  // nothing painted while redraw is off
    w->SetRedraw(true);
    EXPECT_EQ(rec.paints, 1);  // switching on does not paint by itself
    w->UpdateWindow();
    EXPECT_EQ(rec.paints, 2);  // the invalidation made while off is still there
    EXPECT_EQ(rec.redrawSwitches, (std::vector<bool>{false, true}));
    w->UpdateWindow();
    EXPECT_EQ(rec.paints, 2);  // nothing invalid

    top_.ShowWindow(SW_HIDE);
    w->RedrawWindow();
    EXPECT_EQ(rec.paints, 2);  // a window under a hidden parent does not paint
    top_.ShowWindow(SW_SHOW);
    // The count covers top_ and w, while rec counts w alone and so rises by one. The child's
    // invalidation survived the time its parent was hidden.
    EXPECT_EQ(headless::PaintInvalid(), 2);  // the idle loop paints what is left invalid (both)
    EXPECT_EQ(rec.paints, 3);

    w->RecalcFrame();
    EXPECT_EQ(rec.frameChanges, 1);
}

TEST_F(WindowTest, SizeFromCreationAndFromTheTest) {
    Probe* w = Child(1);
    EXPECT_EQ(w->events.front(), "size 100x70");
    headless::SetClientSize(*w, 250, 140);
    EXPECT_EQ(w->events.back(), "size 250x140");
    EXPECT_EQ(w->GetClientRect(), (Rect{0, 0, 250, 140}));
    // Both w and top_ sit at 0,0 of their parents, so only the screen origin is added.
    EXPECT_EQ(w->ClientToScreen(Point{1, 2}), (Point{headless::kScreenOrigin.x + 1, headless::kScreenOrigin.y + 2}));
}

TEST_F(WindowTest, PostedMessagesRunInOrderAcrossWindowsAndDieWithTheirWindow) {
    Probe* a = Child(1);
    Probe* b = Child(2);
    a->events.clear();
    b->events.clear();
    std::vector<std::string> order;
    a->onPosted = [&] { order.push_back("a"); };
    b->onPosted = [&] { order.push_back("b"); };
    a->PostMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
    // The low 16 bits of wParam carry the scroll code and the high ones the position, which
    // arrives as "vscroll 1 7".
    b->PostMessage(WM_VSCROLL, SB_LINEDOWN | (7u << 16), 0);
    a->PostMessage(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(headless::Record(*a).posted.size(), 2u);
    EXPECT_TRUE(a->events.empty());  // queued, not sent
    EXPECT_EQ(headless::RunPosted(), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(b->events, (std::vector<std::string>{"vscroll 1 7"}));
    EXPECT_TRUE(headless::Record(*a).posted.empty());

    a->PostMessage(WM_VSCROLL, SB_TOP, 0);
    // The message is still queued when its window goes, so it is dropped and the delivered count
    // is 0.
    a->DestroyWindow();
    EXPECT_EQ(headless::RunPosted(), 0);
}

// An exception leaving a handler is turned into a message box, and the message still counts as
// delivered. The first row shows the exception's own text; the memory failures show the general
// one.
TEST_F(WindowTest, FailuresInsideDeliveredMessagesAreReported) {
    struct Row {
        std::function<void()> fail;
        std::string text;
    };
    const Row rows[] = {
        {[] { throw FileException("读取文件时出错。"); }, "读取文件时出错。"},
        {[] { throw FileException(""); }, kCommandFailedText},
        {[] { throw MemoryException(); }, kCommandFailedText},
        {[] { throw std::bad_alloc(); }, kCommandFailedText},
    };
    Probe* w = Child(1);
    for (const auto& row : rows) {
        w->onPosted = row.fail;
        w->PostMessage(WM_VSCROLL, SB_TOP, 0);
        EXPECT_EQ(headless::RunPosted(), 1);
        // Stops the test before back() is called on an empty list.
        ASSERT_FALSE(headless::Records().messageBoxes.empty());
        const MessageBoxRequest& box = headless::Records().messageBoxes.back();
        EXPECT_EQ(box.text, row.text);
        EXPECT_EQ(box.caption, "Marrowscope");
        EXPECT_TRUE(box.ownedByMainWindow);
    }
    // One box per row, so no failure was reported twice.
    EXPECT_EQ(headless::Records().messageBoxes.size(), 4u);
}

TEST_F(WindowTest, SiblingWalkFocusAndCapture) {
    Probe* a = Child(1);
    Probe* b = Child(2);
    Probe* c = Child(3);
    EXPECT_EQ(a->GetWindow(Relation::Next), b);
    EXPECT_EQ(c->GetWindow(Relation::Next), nullptr);
    EXPECT_EQ(b->GetWindow(Relation::Previous), a);
    EXPECT_EQ(c->GetWindow(Relation::First), a);
    EXPECT_EQ(a->GetWindow(Relation::Last), c);
    EXPECT_EQ(top_.GetDlgItem(2), b);

    a->events.clear();
    b->events.clear();
    // SetFocus returns the window that had the focus before; null here because creating the
    // children gave it to none of them.
    EXPECT_EQ(a->SetFocus(), nullptr);
    EXPECT_EQ(b->SetFocus(), a);
    EXPECT_EQ(a->events, (std::vector<std::string>{"setfocus", "killfocus"}));
    EXPECT_EQ(b->events, (std::vector<std::string>{"setfocus"}));
    EXPECT_TRUE(b->HasFocus());
    // Destroying the focused window leaves no focus instead of passing it on, and closes the gap
    // between a and c in the sibling order.
    b->DestroyWindow();
    EXPECT_EQ(Window::GetFocus(), nullptr);
    EXPECT_EQ(a->GetWindow(Relation::Next), c);

    a->SetCapture();
    EXPECT_EQ(Window::GetCapture(), a);
    Window::ReleaseCapture();
    EXPECT_EQ(Window::GetCapture(), nullptr);
}

TEST_F(WindowTest, MouseGoesToTheCaptureNotToDisabledWindowsAndWheelsBubble) {
    Probe* a = Child(1);
    Probe* b = Child(2);
    // Sets b beside a so their coordinates differ: 5,6 in b is 105,6 in a.
    b->MoveWindow(Rect{100, 0, 200, 70});
    a->events.clear();
    b->events.clear();
    a->SetCapture();
    headless::MouseMove(*b, Point{5, 6});
    EXPECT_EQ(a->events, (std::vector<std::string>{"move 105,6"}));  // in the capture's coordinates
    EXPECT_TRUE(b->events.empty());
    Window::ReleaseCapture();

    b->EnableWindow(false);
    headless::MouseMove(*b, Point{5, 6});
    EXPECT_TRUE(b->events.empty());
    b->EnableWindow(true);

    top_.events.clear();
    headless::Wheel(*b, -120);  // b does not handle it: on to the parent, with the screen point
    // The wheel is reported at b's client origin in screen coordinates. Both windows log the same
    // text because the point is not converted for the parent.
    const Point screen = b->ClientToScreen(Point{0, 0});
    const std::string at = " at " + std::to_string(screen.x) + "," + std::to_string(screen.y);
    EXPECT_EQ(b->events, (std::vector<std::string>{"wheel -120" + at}));
    EXPECT_EQ(top_.events, (std::vector<std::string>{"wheel -120" + at}));
    b->wheelHandled = true;
    headless::Wheel(*b, 120);
    // Still the one event from the first turn, since b has now handled the wheel.
    EXPECT_EQ(top_.events.size(), 1u);
}

TEST_F(WindowTest, DragDetectAnswersFromTheScript) {
    Probe* w = Child(1);
    std::vector<bool> answers;
    // One scripted answer serves one DragDetect call; the second call finds none and reports
    // false.
    headless::AnswerDragDetect(true);
    w->DragDetect(Point{3, 3}, [&](bool drag) { answers.push_back(drag); });
    w->DragDetect(Point{3, 3}, [&](bool drag) { answers.push_back(drag); });
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST_F(WindowTest, KeyStateHighBitWhileHeldToggleBitForLocks) {
    headless::SetKeyState(VK_SHIFT, true);
    headless::SetKeyToggled(VK_CAPITAL, true);
    // A held key sets the high bit, which makes the signed result negative; a toggled key that is
    // not held gives exactly 1.
    EXPECT_LT(Window::GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(Window::GetKeyState(VK_CAPITAL), 1);
    EXPECT_EQ(Window::GetKeyState(VK_CONTROL), 0);
    headless::SetKeyState(VK_SHIFT, false);
    EXPECT_EQ(Window::GetKeyState(VK_SHIFT), 0);
}

}  // namespace
}  // namespace platform
