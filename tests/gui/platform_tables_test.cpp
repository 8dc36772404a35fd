// The Qt backend's pure mappings: keys to virtual keys and character codes, and a Win32-style
// scroll bar's values to a QScrollBar's.
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_scroll.h"
#include "platform/types.h"

#include <gtest/gtest.h>

#include <Qt>

namespace {

using namespace platform;
using namespace platform::qt;

// Each row is one lookup: a Qt key and the keypad flag go in, one virtual key comes out. Several
// Qt keys may share a code: Tab and Backtab both expect VK_TAB, and a shifted symbol expects the
// key it is typed on, so Key_Exclam gives '1' and Key_Colon the same 0xBA as Key_Semicolon.
TEST(QtKeyTable, VirtualKeys) {
    struct Row {
        int key;
        // Qt uses the same key code for a digit on either part of the keyboard, so this flag must
        // tell them apart: Key_5 with true expects 0x65, Key_9 with false expects '9'.
        bool keypad;
        // 0 stands for no virtual key, as Key_unknown expects.
        unsigned vk;
    };
    const Row rows[] = {
        {Qt::Key_A, false, 'A'},          {Qt::Key_Z, false, 'Z'},         {Qt::Key_0, false, '0'},
        {Qt::Key_9, false, '9'},          {Qt::Key_5, true, 0x65},         {Qt::Key_Plus, true, 0x6B},
        {Qt::Key_F6, false, VK_F6},       {Qt::Key_F10, false, VK_F10},    {Qt::Key_Tab, false, VK_TAB},
        {Qt::Key_Backtab, false, VK_TAB}, {Qt::Key_Return, false, VK_RETURN}, {Qt::Key_Enter, true, VK_RETURN},
        {Qt::Key_Backspace, false, VK_BACK}, {Qt::Key_Escape, false, VK_ESCAPE}, {Qt::Key_Insert, false, VK_INSERT},
        {Qt::Key_Delete, false, VK_DELETE}, {Qt::Key_Home, false, VK_HOME}, {Qt::Key_End, false, VK_END},
        {Qt::Key_PageUp, false, VK_PRIOR}, {Qt::Key_PageDown, false, VK_NEXT}, {Qt::Key_Left, false, VK_LEFT},
        {Qt::Key_Down, false, VK_DOWN},   {Qt::Key_Shift, false, VK_SHIFT}, {Qt::Key_Control, false, VK_CONTROL},
        {Qt::Key_Alt, false, VK_MENU},    {Qt::Key_CapsLock, false, VK_CAPITAL}, {Qt::Key_NumLock, false, VK_NUMLOCK},
        {Qt::Key_ScrollLock, false, VK_SCROLL}, {Qt::Key_Menu, false, VK_APPS}, {Qt::Key_Exclam, false, '1'},
        {Qt::Key_Colon, false, 0xBA},     {Qt::Key_Semicolon, false, 0xBA}, {Qt::Key_unknown, false, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(VirtualKeyForQtKey(row.key, row.keypad), row.vk) << row.key;
}

// The codes can't come from the text alone: Ctrl+C arrives with empty text and still expects 3,
// the letter's place in the alphabet, and Backtab expects 9.
TEST(QtKeyTable, CharacterCodes) {
    struct Row {
        int key;
        // Shift leaves a control code as it is: Ctrl+Shift+V expects 22.
        bool shift, control, alt;
        const char* text;
        // One entry per byte, lead byte first: "中" expects 0xD6 then 0xD0. Empty means no
        // character, which Delete expects although its text is "\x7f".
        std::vector<unsigned> codes;
    };
    const Row rows[] = {
        {Qt::Key_Backspace, false, false, false, "\b", {8}},
        {Qt::Key_Return, false, false, false, "\r", {13}},
        {Qt::Key_Enter, false, false, false, "\r", {13}},
        {Qt::Key_Escape, false, false, false, "\x1b", {27}},
        {Qt::Key_Tab, false, false, false, "\t", {9}},
        {Qt::Key_Backtab, true, false, false, "", {9}},
        {Qt::Key_A, false, true, false, "\x01", {1}},
        {Qt::Key_C, false, true, false, "", {3}},
        {Qt::Key_V, true, true, false, "", {22}},
        {Qt::Key_Z, false, true, false, "", {26}},
        {Qt::Key_A, false, false, false, "a", {'a'}},
        {Qt::Key_A, true, false, false, "A", {'A'}},
        {Qt::Key_A, false, false, true, "a", {}},       // Alt+A is a system key: no character
        {Qt::Key_Delete, false, false, false, "\x7f", {}},
        {Qt::Key_Left, false, false, false, "", {}},
        {Qt::Key_unknown, false, false, false, "中", {0xD6, 0xD0}},
        {Qt::Key_unknown, false, false, false, "\xF0\x9F\x98\x80", {'?'}},  // outside code page 936
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CharCodesForKey(row.key, row.shift, row.control, row.alt, row.text), row.codes) << row.key;
    }
}

// The maximum is the last position at which a full page still fits, max - page + 1: 99 - 10 + 1 =
// 90. It is held at the minimum when the page is larger (3 - 10 + 1 = -6 gives 0), and a page of 0
// leaves the range's own maximum.
TEST(QtScrollValues, ShowTheWin32Values) {
    struct Row {
        ScrollInfo info;
        // The bar is enabled only when both arrows and windowEnabled are true; tracking chooses
        // the track position, 55, over the set position, 20.
        bool arrows, windowEnabled, tracking;
        int min, max, page, value;
        bool enabled;
    };
    const Row rows[] = {
        {{0, 5, 4, 2, 2}, true, true, false, 0, 2, 4, 2, true},        // maxTop = 5 - 4 + 1 = 2
        {{0, 1, 0, 0, 0}, false, true, false, 0, 1, 0, 0, false},      // inert bar
        {{0, 9, 1, 9, 9}, true, true, false, 0, 9, 1, 9, true},
        {{0, 99, 10, 20, 55}, true, true, true, 0, 90, 10, 55, true},  // during a drag the thumb is the track
        {{0, 99, 10, 20, 55}, true, true, false, 0, 90, 10, 20, true},
        {{0, 3, 10, 0, 0}, true, true, false, 0, 0, 10, 0, true},      // page over the range
        {{0, 5, 4, 2, 2}, true, false, false, 0, 2, 4, 2, false},      // a disabled window
    };
    for (const Row& row : rows) {
        // A fresh state for each row, so nothing carries over from the row before.
        Window::ScrollBarState state;
        state.info = row.info;
        state.arrowsEnabled = row.arrows;
        const QtBarValues v = QtBarValuesFor(state, row.windowEnabled, row.tracking);
        EXPECT_EQ(v.minimum, row.min);
        EXPECT_EQ(v.maximum, row.max);
        EXPECT_EQ(v.pageStep, row.page);
        EXPECT_EQ(v.value, row.value);
        EXPECT_EQ(v.enabled, row.enabled);
    }
}

}  // namespace
