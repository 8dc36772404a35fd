/*
 * Builds a dialog from its template and sets its text when shown or hidden.
 */
#include "app/about_dlg.h"

#include "res/resources.h"

CAboutDlg::CAboutDlg() : platform::Dialog(res::IDD_ABOUTBOX) {}

void CAboutDlg::OnShowWindow(bool show, unsigned status) {
    platform::Dialog::OnShowWindow(show, status);
    // A null field is skipped, never dereferenced.
    if (platform::Window* field = GetDlgItem(res::IDC_ABOUT_TEXT)) field->SetWindowText(kAboutText);
}
