// The main window at twice the size (QT_SCALE_FACTOR=2) on Qt offscreen, whose screen of 800 by
// 600 device pixels is then 400 by 300: every size is in device-independent pixels, and the whole
// window, status bar and hex pane included, shows on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include "../temp_dir.h"
#include "app/main_frame.h"
#include "app/zivavadade_app.h"
#include "hexedit/hex_editor.h"
#include "platform/qt/qt_native.h"
#include "res/resources.h"
#include "tree/left_view.h"

namespace {

// Before main makes the application: this executable's windows are scaled by 2.
const bool kScaled = setenv("QT_SCALE_FACTOR", "2", 1) == 0;

// The rectangle of w in the coordinates of top.
QRect In(const QWidget* w, const QWidget* top) { return {w->mapTo(top, QPoint(0, 0)), w->size()}; }

TEST(WindowAtScale2, ShowsWholeOnTheScreenWithItsPanesLaidOutInIt) {
    ASSERT_TRUE(kScaled);
    res::Install();
    CZIVavadadeApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    QWidget* top = platform::qt::NativeOf(frame)->Outer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    testing_support::TempDir dir;
    ASSERT_TRUE(frame->OpenPath(dir.Fixture("sample.obj"), "sample.obj"));
    QApplication::processEvents();

    QScreen* screen = top->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->devicePixelRatio(), 2.0);
    const QRect area = screen->availableGeometry();
    // The window inside the screen's free area, its decoration too.
    EXPECT_TRUE(area.contains(top->frameGeometry()));

    // The status bar along the bottom of the window, the panes side by side above it, the hex
    // pane reaching the right edge: all inside the window.
    QWidget* client = platform::qt::NativeOf(frame)->Container();
    QWidget* bar = platform::qt::NativeOf(&frame->m_statusBar)->Outer();
    QWidget* tree = platform::qt::NativeOf(frame->GetLeftView())->Outer();
    QWidget* hex = platform::qt::NativeOf(frame->GetHexEditor())->Outer();
    const QRect window = top->rect();
    for (const QWidget* w : {client, bar, tree, hex}) EXPECT_TRUE(window.contains(In(w, top)));
    EXPECT_EQ(In(bar, top).bottom(), window.bottom());
    EXPECT_EQ(In(hex, top).right(), window.right());
    EXPECT_EQ(In(hex, top).bottom() + 1, In(bar, top).top());
    EXPECT_GT(hex->width(), 0);
    // The pane's text is shown in the bar.
    EXPECT_FALSE(bar->findChildren<QLabel*>().isEmpty());
    app.DestroyMainFrame();
}

}  // namespace
