// What the rest of the window and assistive tools follow of the hex pane, on Qt offscreen with
// real input: the caret notices after keys, clicks and typing; the tooltip of a hovered byte;
// bytes drawn muted; going to an offset; and the text interface a screen reader reads.
#include "hexedit/hex_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_window.h"
#include "platform/qt/qt_native.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

namespace {

using namespace platform;

class HexPaneFollowGui : public EditorWindowGui {
protected:
    void SetUp() override {
        EditorWindowGui::SetUp();
        editor.SetCaretListener([this](int offset) { moves.push_back(offset); });
    }
    // Client point on the high digit of byte b (first view row = offset 0).
    QPoint HexPoint(int b) const {
        return {editor.m_nHexX + 3 * (b % 16) * editor.m_nCharWidth + 1,
                (b / 16) * editor.m_nRowHeight + editor.m_nRowHeight / 2};
    }
    QPoint CharPoint(int b) const {
        return {editor.m_nTextX + (b % 16) * editor.m_nCharWidth + 1,
                (b / 16) * editor.m_nRowHeight + editor.m_nRowHeight / 2};
    }
    void Click(QPoint p) {
        QTest::mouseClick(Client(), Qt::LeftButton, Qt::NoModifier, p);
        QApplication::processEvents();
    }

    std::vector<int> moves;
};

TEST_F(HexPaneFollowGui, EveryCaretMoveIsNoticedOnceWithItsOffset) {
    Click(HexPoint(0x25));
    EXPECT_EQ(moves, (std::vector<int>{0x25}));
    QTest::keyClick(Client(), Qt::Key_Right);  // to the low digit: same byte, no notice
    QTest::keyClick(Client(), Qt::Key_Right);
    QTest::keyClick(Client(), Qt::Key_Down);
    QTest::keyClick(Client(), Qt::Key_End);
    EXPECT_EQ(moves, (std::vector<int>{0x25, 0x26, 0x36, 0x3F}));
    // Typing over a byte moves the caret on; a refused key and a plain repaint do not.
    QTest::keyClicks(Client(), "4");
    QTest::keyClicks(Client(), "c");
    EXPECT_EQ(moves.back(), 0x40);
    const std::size_t count = moves.size();
    QTest::keyClicks(Client(), "g");
    editor.RepaintNow();
    EXPECT_EQ(moves.size(), count);
    // Shift+click moves the caret (and the selection's end) to the click.
    QTest::mouseClick(Client(), Qt::LeftButton, Qt::ShiftModifier, CharPoint(0x12));
    QApplication::processEvents();
    EXPECT_EQ(moves.back(), 0x12);
}

TEST_F(HexPaneFollowGui, TheHoverTooltipNamesTheByteUnderThePointer) {
    std::vector<int> asked;
    editor.SetHoverText([&](int offset) {
        asked.push_back(offset);
        return "byte " + std::to_string(offset);
    });
    struct Row {
        const char* where;
        QPoint point;
        std::string tip;  // "" none
    };
    const int pastEnd = editor.m_nTextX + 20 * editor.m_nCharWidth;
    const Row rows[] = {
        {"hex column", HexPoint(0x13), "byte 19"},
        {"character column", CharPoint(0x2A), "byte 42"},
        {"address column", QPoint(3, 3), ""},
        {"right of every column", QPoint(pastEnd, 3), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.where);
        QHelpEvent e(QEvent::ToolTip, r.point, Client()->mapToGlobal(r.point));
        QApplication::sendEvent(Client(), &e);
        if (r.tip.empty()) {
            // The tip of the byte before goes away (Qt lets it fade first).
            EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        } else {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text().toStdString(), r.tip);
        }
    }
    // Hovering looks only: caret, selection and the noticed moves stay.
    EXPECT_EQ(editor.m_nCaretOffset, 0);
    EXPECT_EQ(editor.m_nSelStart, -1);
    EXPECT_TRUE(moves.empty());
    QToolTip::hideText();
}

TEST_F(HexPaneFollowGui, MutedBytesAreDrawnInTheMutedColourOutsideTheSelection) {
    editor.SetMutedRanges({{0x20, 0x10}});
    auto darkest = [&](QPoint cellTopLeft, int cells) {
        const QImage shot = Client()->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        int best = 255;
        for (int x = 0; x < cells * editor.m_nCharWidth; ++x)
            for (int y = 0; y < editor.m_nRowHeight; ++y)
                best =
                    std::min(best, qGray(shot.pixel(QPoint((cellTopLeft.x() + x) * dpr, (cellTopLeft.y() + y) * dpr))));
        return best;
    };
    auto hexCell = [&](int b) {
        return QPoint(editor.m_nHexX + 3 * (b % 16) * editor.m_nCharWidth, (b / 16) * editor.m_nRowHeight);
    };
    auto charCell = [&](int b) {
        return QPoint(editor.m_nTextX + (b % 16) * editor.m_nCharWidth, (b / 16) * editor.m_nRowHeight);
    };
    QApplication::processEvents();
    const int muted = qGray(0xA0, 0xA0, 0xA0);
    // Glyph pixels: black outside the range, no darker than the muted grey inside it.
    EXPECT_EQ(darkest(hexCell(0x1F), 2), 0);
    EXPECT_GE(darkest(hexCell(0x20), 2), muted - 1);
    EXPECT_GE(darkest(hexCell(0x2F), 2), muted - 1);
    EXPECT_EQ(darkest(hexCell(0x30), 2), 0);
    EXPECT_GE(darkest(charCell(0x21), 1), muted - 1);  // '!'
    // The same when a selection makes the pane draw byte by byte; selected bytes keep their colours.
    editor.m_nCaretArea = 2;
    editor.SetSelection(0x28, 0x40);
    QApplication::processEvents();
    EXPECT_GE(darkest(hexCell(0x21), 2), muted - 1);
    EXPECT_EQ(darkest(hexCell(0x10), 2), 0);
}

TEST_F(HexPaneFollowGui, GoToOffsetPutsTheCaretThereInView) {
    editor.SetSelection(4, 8);
    ASSERT_TRUE(editor.GoToOffset(0x500));
    EXPECT_EQ(editor.m_nCaretOffset, 0x500);
    EXPECT_EQ(editor.m_nSelStart, -1);
    EXPECT_TRUE(editor.HasFocus());
    // Out of view, its row comes a third of the view down; in view, nothing scrolls.
    EXPECT_EQ(editor.m_nTopOffset, 0x500 - (editor.m_nRowsVisible / 3) * 16);
    const int top = editor.m_nTopOffset;
    ASSERT_TRUE(editor.GoToOffset(0x500 + 16));
    EXPECT_EQ(editor.m_nTopOffset, top);
    EXPECT_EQ(moves.back(), 0x510);
    // The end position is a place to go; past it nothing changes.
    EXPECT_TRUE(editor.GoToOffset(2000));
    EXPECT_FALSE(editor.GoToOffset(2001));
    EXPECT_FALSE(editor.GoToOffset(-1));
    EXPECT_EQ(editor.m_nCaretOffset, 2000);
}

TEST_F(HexPaneFollowGui, AssistiveToolsReadTheCaretAndTheSelectedBytes) {
    editor.SetPlaceText([](int offset) { return "node at " + std::to_string(offset); });
    Click(HexPoint(0x41));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Client());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), "十六进制编辑器");
    EXPECT_EQ(a->text(QAccessible::Description).toStdString(), "偏移 0x41，字节 41：node at 65");
    QAccessibleTextInterface* t = a->textInterface();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->characterCount(), 3 * 2000);
    EXPECT_EQ(t->cursorPosition(), 3 * 0x41);
    EXPECT_EQ(t->text(3 * 0x41, 3 * 0x43).toStdString(), "41 42 ");
    int start = 0;
    int end = 0;
    EXPECT_EQ(t->textAtOffset(3 * 0x41 + 1, QAccessible::WordBoundary, &start, &end).toStdString(), "41 ");
    EXPECT_EQ(start, 3 * 0x41);
    EXPECT_EQ(t->textAfterOffset(3 * 0x41, QAccessible::WordBoundary, &start, &end).toStdString(), "42 ");
    EXPECT_EQ(start, 3 * 0x42);
    EXPECT_EQ(t->textBeforeOffset(3 * 0x41, QAccessible::WordBoundary, &start, &end).toStdString(), "40 ");
    EXPECT_EQ(t->textBeforeOffset(1, QAccessible::WordBoundary, &start, &end).toStdString(), "");
    EXPECT_EQ(start, -1);
    EXPECT_EQ(t->textAtOffset(4, QAccessible::CharBoundary, &start, &end).toStdString(), "1");  // byte 1's low digit
    EXPECT_EQ(t->selectionCount(), 0);
    QTest::keyClick(Client(), Qt::Key_Right);
    EXPECT_EQ(t->cursorPosition(), 3 * 0x41 + 1);
    QTest::keyClick(Client(), Qt::Key_Right, Qt::ShiftModifier);  // bytes 0x41 and 0x42
    QTest::keyClick(Client(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &start, &end);
    EXPECT_EQ(t->text(start, end).toStdString(), "41 42 ");
}

// On big data the text is a bounded stretch around the caret, and the caret, the selection and
// every text call keep to it: a tool that asks for all of it gets a few pages, not the file.
TEST_F(HexPaneFollowGui, AssistiveToolsReadABoundedStretchOfBigData) {
    std::vector<unsigned char> big(64 << 20);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(editor.SetData(big.data(), static_cast<int>(big.size())));
    const int at = 40 << 20;
    ASSERT_TRUE(editor.GoToOffset(at + 5));
    QAccessibleTextInterface* t = QAccessible::queryAccessibleInterface(Client())->textInterface();
    ASSERT_NE(t, nullptr);
    const int count = t->characterCount();
    EXPECT_GT(count, 3 * editor.m_nRowsVisible * 16);
    EXPECT_LE(count, 3 * 8 * 4096);
    const QString all = t->text(0, -1);
    EXPECT_EQ(all.size(), count);
    // The text is the bytes from its first one on; the caret stands on its byte in it.
    const int caret = t->cursorPosition();
    ASSERT_EQ(caret % 3, 0);
    const int first = at + 5 - caret / 3;
    EXPECT_EQ(all.mid(caret, 6).toStdString(), QString::asprintf("%02X %02X ", big[at + 5], big[at + 6]).toStdString());
    EXPECT_EQ(all.left(3).toStdString(), QString::asprintf("%02X ", big[first]).toStdString());
    int start = 0;
    int end = 0;
    EXPECT_EQ(t->textAtOffset(caret + 1, QAccessible::WordBoundary, &start, &end).toStdString(),
              QString::asprintf("%02X ", big[at + 5]).toStdString());
    EXPECT_EQ(start, caret);
    // A selection reaching far beyond the stretch is the part of it the stretch holds.
    editor.SetSelection(at + 5, 60 << 20);
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &start, &end);
    EXPECT_EQ(start, caret);
    EXPECT_EQ(end, count);
    editor.SetData(data.data(), static_cast<int>(data.size()));
}

}  // namespace
