// The hex editor in real Qt widgets (offscreen): a drag with mouse events, typed keys, and copy
// and paste through the system clipboard as text and as "BinaryData".
#include "hexedit/hex_editor.h"
#include "platform/controls.h"
#include "platform/qt/qt_native.h"

#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using platform::Point;

// Clipboard format name for the raw bytes: the copy test reads this format back, and the paste
// test offers its own bytes under it.
const char* const kBinaryMime = "application/x-qt-windows-mime;value=\"BinaryData\"";

class GuiFrame : public platform::FrameWindow {
public:
    // Hands out the frame's own bar, so text the editor reports through the main frame can be read
    // back from `status`, as the drag test does.
    platform::StatusBar* GetMessageBar() override { return &status; }
    platform::StatusBar status;
};

// Puts the editor as a child into a frame with a status bar. Tests send events straight to the
// client widget and then compare the editor's fields, so each point is worked out from metrics
// that exist only after the first paint in SetUp.
class HexEditorGui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.Create(nullptr, "Marrowscope", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE,
                                 {0, 0, 900, 500}, nullptr, 0));
        // Registered before the editor exists and withdrawn in TearDown.
        platform::SetMainFrame(&frame);
        ASSERT_TRUE(frame.status.CreateBar(&frame, platform::WS_CHILD | platform::WS_VISIBLE | platform::CBRS_BOTTOM,
                                           platform::AFX_IDW_STATUS_BAR));
        // Two panes, because the selection text is read from pane 1, the second one.
        const unsigned panes[] = {platform::ID_SEPARATOR, platform::ID_SEPARATOR};
        ASSERT_TRUE(frame.status.SetIndicators(panes, 2));
        ASSERT_TRUE(editor.Create(nullptr, nullptr, platform::WS_CHILD | platform::WS_VISIBLE, {0, 0, 700, 300}, &frame,
                                  platform::AFX_IDW_PANE_FIRST + 1));
        frame.ShowWindow(platform::SW_SHOW);
        client = platform::qt::NativeOf(&editor)->Container();
        ASSERT_NE(client, nullptr);
        // The tests count offsets by hand in rows of 16, so the row width is fixed here before the
        // data goes in.
        editor.m_nBytesPerRow = 16;
        editor.m_bLayoutDirty = true;
        // Each of the 100 bytes holds its own offset, so an expected value can be read off its
        // position: offset 0x4C holds 4C.
        for (int i = 0; i < 100; ++i) data.push_back(static_cast<unsigned char>(i));
        ASSERT_TRUE(editor.SetData(data.data(), static_cast<int>(data.size())));
        editor.SetFocus();
        client->repaint();  // the first paint sets the metrics the mouse works with
        QApplication::processEvents();
        // With a zero width the points of all bytes would fall on the same x, and the tests would
        // click the wrong byte.
        ASSERT_GT(editor.m_nCharWidth, 0);
    }
    // The frame is a member and dies after TearDown, so the global pointer to it has to be cleared
    // first.
    void TearDown() override { platform::SetMainFrame(nullptr); }

    // The client point of byte j's high digit on row 0, from the editor's own metrics.
    QPoint HighDigit(int j) const {
        // A byte takes three character cells, two digits and a blank: byte 5 starts 15 cells right
        // of m_nHexX. The extra pixel keeps the point inside the cell instead of on its edge.
        return {editor.m_nHexX + 3 * j * editor.m_nCharWidth + 1, editor.m_nRowHeight / 2};
    }
    QPoint Character(int j) const { return {editor.m_nTextX + j * editor.m_nCharWidth + 1, editor.m_nRowHeight / 2}; }

    // The event is handled before this returns. `button` is the one that changed and `held` those
    // still down, so a drag move passes NoButton with the left button held, and a release passes
    // nothing held.
    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(p), QPointF(client->mapToGlobal(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    std::vector<unsigned char> Bytes() const { return {editor.m_pBuffer, editor.m_pBuffer + editor.m_nDataSize}; }

    GuiFrame frame;
    CHexEditor editor;
    QWidget* client = nullptr;
    std::vector<unsigned char> data;
};

TEST_F(HexEditorGui, DragWithTheMouseSelectsAndWritesTheStatusPane) {
    Mouse(QEvent::MouseButtonPress, HighDigit(2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(editor.m_nSelStart, -1) << "no drag before the pointer has moved";
    Mouse(QEvent::MouseMove, HighDigit(2) + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, HighDigit(5), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, HighDigit(5), Qt::LeftButton, Qt::NoButton);
    // The end is exclusive: dragging from byte 2 to byte 5 selects 2, 3, 4 and 5, stored as 2 and
    // 6, with the length 4 in the pane.
    EXPECT_EQ(editor.m_nSelStart, 2);
    EXPECT_EQ(editor.m_nSelEnd, 6);
    EXPECT_EQ(frame.status.GetPaneText(1), "0x2－0x6 L:0x4");

    // A click without movement clears it again.
    Mouse(QEvent::MouseButtonPress, HighDigit(9), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, HighDigit(9), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(editor.m_nSelStart, -1);
    EXPECT_EQ(editor.m_nCaretOffset, 9);
}

TEST_F(HexEditorGui, DraggingAboveOrBelowThePaneScrollsOneRowPerMove) {
    // 100 rows of 16, enough to scroll both ways from the starting place.
    std::vector<unsigned char> many(1600, 0x5A);
    ASSERT_TRUE(editor.SetData(many.data(), static_cast<int>(many.size())));
    QApplication::processEvents();
    for (int i = 0; i < 5; ++i) editor.ScrollVertically(platform::SB_LINEDOWN, false);
    ASSERT_EQ(editor.m_nTopOffset, 80);
    // Two rows below the top row at byte 2, which with the view at 80 is offset 80 + 32 + 2 = 114.
    const QPoint from = HighDigit(2) + QPoint(0, 2 * editor.m_nRowHeight);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Moves far enough to count as a drag; the selection starts at the byte pressed, not at the
    // one the pointer has reached.
    Mouse(QEvent::MouseMove, from + QPoint(0, QApplication::startDragDistance()), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(editor.m_nSelStart, 80 + 32 + 2);
    const QPoint above(HighDigit(5).x(), -20);
    // Each move above the pane takes one row off the top: 80, 64, then 48. The start stays at 114
    // while the end drops to 54, so during an upward drag the end is smaller than the start.
    Mouse(QEvent::MouseMove, above, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(editor.m_nTopOffset, 64);
    Mouse(QEvent::MouseMove, above, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(editor.m_nTopOffset, 48);
    EXPECT_EQ(editor.m_nSelEnd, 48 + 5 + 1) << "the end on the top row";
    const QPoint below(HighDigit(5).x(), client->height() + 20);
    Mouse(QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(editor.m_nTopOffset, 64);
    // The release is also below the pane, yet it must not scroll another row: the top stays at 64.
    Mouse(QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(editor.m_nSelStart, 114);
    EXPECT_EQ(editor.m_nTopOffset, 64) << "no scrolling once the button is up";
}

TEST_F(HexEditorGui, TypedKeysChangeBytes) {
    Mouse(QEvent::MouseButtonPress, HighDigit(5), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, HighDigit(5), Qt::LeftButton, Qt::NoButton);
    // The first key sets the high digit and the second the low one, after which the caret moves on
    // to byte 6.
    QTest::keyClicks(client, "4c");
    EXPECT_EQ(editor.m_pBuffer[5], 0x4C);
    EXPECT_EQ(editor.m_nCaretOffset, 6);
    QTest::keyClick(client, Qt::Key_Tab);  // to the character column, same byte
    EXPECT_EQ(editor.m_nCaretArea, 1);
    QTest::keyClicks(client, "Hi");
    EXPECT_EQ(editor.m_pBuffer[6], 'H');
    EXPECT_EQ(editor.m_pBuffer[7], 'i');
    {
        // Text that is no key of its own, as an input method hands it over.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("中"));
        // Sent as a hand-made event because the character has no key code for keyClick to press.
        QApplication::sendEvent(client, &press);
    }
    // Code page 936 bytes D6 D0, one character message each.
    EXPECT_EQ(editor.m_pBuffer[8], 0xD6);
    EXPECT_EQ(editor.m_pBuffer[9], 0xD0);
    EXPECT_EQ(editor.m_nCaretOffset, 10);
    // From 10 the two steps go back to byte 8 in the character column, and Shift+Tab then lands on
    // that byte's high digit.
    QTest::keyClick(client, Qt::Key_Left);
    QTest::keyClick(client, Qt::Key_Left);
    QTest::keyClick(client, Qt::Key_Backtab);
    EXPECT_EQ(editor.m_nCaretArea, 2) << "Shift+Tab stays in the editor";
    // Left from a high digit goes to the low digit of the byte before, so both the offset and the
    // area change: 8 and 2 become 7 and 3.
    QTest::keyClick(client, Qt::Key_Left);
    EXPECT_EQ(editor.m_nCaretOffset, 7);
    EXPECT_EQ(editor.m_nCaretArea, 3);
}

TEST_F(HexEditorGui, CopyReachesTheSystemClipboardAndPasteLands) {
    editor.m_nCaretArea = 2;
    // The end offset 0x4F is not part of the selection.
    editor.SetSelection(0x4C, 0x4F);  // the bytes 4C 4D 4E
    editor.OnEditCopy();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text().toStdString(), "4C 4D 4E ");
    EXPECT_EQ(mime->data(kBinaryMime), QByteArray("\x4C\x4D\x4E", 3));

    // Another program puts raw bytes; a paste over a selection of two replaces them.
    auto* from = new QMimeData;
    from->setData(kBinaryMime, QByteArray("\xAA\xBB", 2));
    from->setText("ignored");
    // The clipboard takes ownership of the object, so the test must not delete it. Both formats
    // are offered, and the binary one has to win over the text.
    QApplication::clipboard()->setMimeData(from);
    editor.SetSelection(10, 12);
    editor.OnEditPaste();
    EXPECT_EQ(editor.m_pBuffer[10], 0xAA);
    EXPECT_EQ(editor.m_pBuffer[11], 0xBB);
    // Two bytes replaced two, so the size is unchanged.
    EXPECT_EQ(editor.m_nDataSize, 100);

    // Plain text from a text editor is pasted as its bytes, through Ctrl+V on the keyboard.
    QApplication::clipboard()->setText("AB");
    editor.m_nCaretOffset = 20;
    editor.m_nCaretArea = 2;
    QTest::keyClick(client, Qt::Key_V, Qt::ControlModifier);
    // "AB" would also read as the hex byte AB, and the caret is in the hex digits; the expected
    // result is still the two characters, 41 and 42.
    EXPECT_EQ(editor.m_pBuffer[20], 'A');
    EXPECT_EQ(editor.m_pBuffer[21], 'B');
}

}  // namespace
