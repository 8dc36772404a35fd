// The program's resources by number, and installing them as the table the platform reads.
#pragma once

#include "platform/resources.h"

namespace res {

// Resource and control numbers.
constexpr unsigned IDR_MAINFRAME = 128;        // menu, accelerator table, title string, icon
constexpr unsigned IDR_HEXEDIT_POPUP = 130;    // the hex editor's context menu
constexpr unsigned IDR_TREE_POPUP = 131;       // the structure tree's context menu
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDP_OLE_INIT_FAILED = 100;  // string
constexpr unsigned IDC_ABOUT_TEXT = 1001;      // the About box's text field
constexpr unsigned ID_INDICOTAR_SELINFO = 0xE142;  // status pane 1 (and its sizing string)

// The 查找 and 视图 menus: moving through the bytes and between bytes and structures.
constexpr unsigned ID_SEARCH_GOTO = 32771;        // 转到偏移, Ctrl+G
constexpr unsigned ID_SEARCH_FIND = 32772;        // 查找, Ctrl+F
constexpr unsigned ID_SEARCH_FIND_NEXT = 32773;   // F3
constexpr unsigned ID_SEARCH_FIND_PREV = 32774;   // Shift+F3
constexpr unsigned ID_SEARCH_LOCATE = 32775;      // 定位到结构, Ctrl+L
constexpr unsigned ID_VIEW_FOLLOW_CARET = 32776;  // 跟随光标 (checkable)
constexpr unsigned ID_SEARCH_BACK = 32777;        // 后退, Alt+Left: the pick before
constexpr unsigned ID_SEARCH_FORWARD = 32778;     // 前进, Alt+Right
constexpr unsigned ID_VIEW_RESIZABLE = 32779;     // 可调整窗口大小 (checkable, off at start)
constexpr unsigned IDD_GOTO = 131;
constexpr unsigned IDD_FIND = 132;
constexpr unsigned IDC_GOTO_OFFSET = 1004;   // the Go to box's field
constexpr unsigned IDC_FIND_HEX = 1005;      // the Find box's hexadecimal field
constexpr unsigned IDC_FIND_TEXT = 1006;     // the Find box's text field

// Makes this program's table the one in force (platform::SetResources); idempotent.
void Install();
// The table itself, built once.
const platform::ResourceTable& Table();

}  // namespace res
