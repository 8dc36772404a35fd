// The hex editor on the Qt backend (offscreen): the host turns a wheel turn, a thumb drag and
// the focus into the editor's handlers, and what it paints reaches the screen.
#include "hexedit/hex_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/qt_native.h"
#include "editor_window.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

namespace {

using namespace platform;

// Adds what the view tests need on top of the 2000-byte window: the scroll bar, wheel turns, and a
// pixel whose colour is the cell background alone.
class HexEditorViewGui : public EditorWindowGui {
protected:
    // Searches the whole widget tree under the outer widget and returns null when there is no
    // vertical bar, so callers assert on it first.
    QScrollBar* VerticalBar() const {
        for (QScrollBar* bar : qt::NativeOf(&editor)->Outer()->findChildren<QScrollBar*>())
            if (bar->orientation() == Qt::Vertical) return bar;
        return nullptr;
    }
    // 120 is one notch of a standard wheel; a negative delta scrolls towards the end of the data.
    void Wheel(int delta) {
        const QPointF at(100, 50);
        QWheelEvent e(at, Client()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Client(), &e);
    }
    // Client pixel in the middle of the blank after byte b's digits (no glyph there).
    QPoint HexCell(int b) const {
        const int cw = editor.m_nCharWidth;
        // For byte 12 the digits are in cells 36 and 37 and the blank in 38, so the point lies 38
        // and a half cells right of m_nHexX.
        return {editor.m_nHexX + (3 * (b % 16) + 2) * cw + cw / 2,
                (b / 16) * editor.m_nRowHeight + editor.m_nRowHeight / 2};
    }

};

TEST_F(HexEditorViewGui, WheelScrollsOneRow) {
    QScrollBar* bar = VerticalBar();
    ASSERT_NE(bar, nullptr);
    Wheel(-120);
    // The editor counts its top in bytes while the scroll position counts rows: offset 16 is
    // position 1.
    EXPECT_EQ(editor.m_nTopOffset, 16);
    EXPECT_EQ(editor.ScrollState(SB_VERT).info.pos, 1);
    EXPECT_EQ(bar->value(), 1);
    Wheel(-120);
    Wheel(120);
    EXPECT_EQ(editor.m_nTopOffset, 16);
    Wheel(120);
    Wheel(120);  // at the top: stays
    EXPECT_EQ(editor.m_nTopOffset, 0);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(HexEditorViewGui, ThumbDragTracks) {
    QScrollBar* bar = VerticalBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isEnabled());
    // The style alone knows where the thumb is drawn, and it needs the bar's current range, value
    // and page step to work that out.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = Qt::Vertical;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.subControls = QStyle::SC_All;
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    ASSERT_FALSE(handle.isEmpty());

    const QPoint from = handle.center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    int tracked = -1;
    // Ten moves of 4 pixels each; `tracked` keeps the row reached by the last one.
    for (int dy = 4; dy <= 40; dy += 4) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, dy)),
                         bar->mapToGlobal(QPointF(from + QPoint(0, dy))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        // While dragging, the view follows the thumb.
        EXPECT_EQ(editor.m_nTopOffset % 16, 0);
        tracked = editor.m_nTopOffset / 16;
    }
    EXPECT_GT(tracked, 0);
    // Released exactly where the last move ended, so the view has no reason to shift and must stay
    // on the tracked row.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 40));
    QApplication::processEvents();
    EXPECT_EQ(editor.m_nTopOffset / 16, tracked);
    EXPECT_EQ(editor.ScrollState(SB_VERT).info.pos, tracked);
    EXPECT_EQ(bar->value(), tracked);
}

TEST_F(HexEditorViewGui, FocusCreatesTheCaret) {
    EXPECT_NE(Window::Caret().owner, &editor);
    QWidget* top = qt::NativeOf(&editor)->Outer()->window();
    // A widget gets the keyboard focus only in an active window, so the window is activated and
    // waited for before setFocus.
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    qt::NativeOf(&editor)->FocusWidget()->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(editor.HasFocus());
    EXPECT_EQ(Window::Caret().owner, &editor);
    EXPECT_TRUE(Window::Caret().shown);
    EXPECT_EQ(Window::Caret().pos, (Point{editor.m_nHexX, 0}));  // byte 0, high digit
    EXPECT_EQ(Window::Caret().size, (Size{editor.m_nCharWidth, editor.m_nRowHeight}));
}

TEST_F(HexEditorViewGui, PaintShowsTheSelectionColour) {
    editor.m_nCaretArea = 2;
    // Selects 12 to 15; 11 and 16 are the unselected neighbours, and 16 is the first byte of the
    // second row.
    editor.SetSelection(12, 16);
    QApplication::processEvents();
    const QImage shot = Client()->grab().toImage();
    // The image is in device pixels and the points are in widget units: at a ratio of 2, point
    // (10, 4) is pixel (20, 8).
    const qreal dpr = shot.devicePixelRatio();
    auto pixel = [&](QPoint p) { return shot.pixelColor(QPoint(p.x() * dpr, p.y() * dpr)); };
    EXPECT_EQ(pixel(HexCell(12)), QColor(51, 153, 255));
    EXPECT_EQ(pixel(HexCell(15)), QColor(51, 153, 255));
    EXPECT_EQ(pixel(HexCell(11)), QColor(255, 255, 255));
    EXPECT_EQ(pixel(HexCell(16)), QColor(255, 255, 255));
}

}  // namespace
