// The program's resources by number, and installing them as the table the platform reads.
#pragma once

#include "platform/resources.h"

namespace res {

// Resource and control numbers.
constexpr unsigned IDR_MAINFRAME = 128;        // menu, accelerator table, title string, icon
constexpr unsigned IDR_HEXEDIT_POPUP = 130;    // the hex editor's context menu
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDP_OLE_INIT_FAILED = 100;  // string
constexpr unsigned IDC_ABOUT_TEXT = 1001;      // the About box's text field
constexpr unsigned ID_INDICOTAR_SELINFO = 0xE142;  // status pane 1 (and its sizing string)

// Makes this program's table the one in force (platform::SetResources); idempotent.
void Install();
// The table itself, built once.
const platform::ResourceTable& Table();

}  // namespace res
