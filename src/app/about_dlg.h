// CAboutDlg: the About box on dialog template 100 (icon, a read-only text field, OK).
#pragma once

#include "platform/controls.h"

class CAboutDlg : public platform::Dialog {
public:
    CAboutDlg();
    // Every show or hide puts the program's text into the field.
    void OnShowWindow(bool show, unsigned status) override;
};

// The text of the About box's field.
inline constexpr const char* kAboutText = "OBJ格式查看器";
