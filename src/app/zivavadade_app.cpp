#include "app/zivavadade_app.h"

#include <cstdio>
#include <new>

#include "app/about_dlg.h"
#include "app/main_frame.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/modal.h"
#include "platform/resources.h"
#include "platform/types.h"
#include "res/resources.h"

CZIVavadadeApp::CZIVavadadeApp() = default;

CZIVavadadeApp::~CZIVavadadeApp() { DestroyMainFrame(); }

bool CZIVavadadeApp::InitInstance() {
    if (!platform::Application::InitInstance()) return false;
    if (!OleInit()) {
        platform::AppMessageBox(platform::LoadString(res::IDP_OLE_INIT_FAILED), platform::MB_OK);
        return false;
    }
    EnableControlContainer();
    SetRegistryKey(kRegistryKey);

    m_pFrame.reset(new (std::nothrow) CMainFrame);
    if (!m_pFrame) return false;
    m_pMainWnd = m_pFrame.get();
    platform::SetMainFrame(m_pFrame.get());
    // As the window system would: the result is not looked at, the frame is shown either way.
    m_pFrame->LoadFrame(res::IDR_MAINFRAME, platform::WS_OVERLAPPEDWINDOW | platform::FWS_ADDTOTITLE);
    m_pFrame->ShowWindow(platform::SW_SHOW);
    m_pFrame->UpdateWindow();
    // The shown frame is the active window and holds the focus itself; its OnSetFocus passes it
    // to no pane, so neither pane has it until the user clicks one.
    m_pFrame->SetFocus();

    if (!m_strStartupFile.empty()) OpenStartupFile();
    return true;
}

void CZIVavadadeApp::OpenStartupFile() {
    if (!platform::PathFileExists(m_strStartupFile)) {
        std::fprintf(stderr, "marrowscope: 文件不存在：%s\n", platform::EscapeForTerminal(m_strStartupFile).c_str());
        return;
    }
    platform::RunCommand([this] {
        m_bStartupLoaded = m_pFrame->OpenPath(m_strStartupFile, FileNamePart(m_strStartupFile));
    });
}

void CZIVavadadeApp::DestroyMainFrame() {
    if (!m_pFrame) return;
    // No longer the main window first: the message loop has ended (or never ran), and losing
    // the main window must not ask the platform to end a loop again.
    if (platform::GetMainFrame() == m_pFrame.get()) platform::SetMainFrame(nullptr);
    if (m_pMainWnd == m_pFrame.get()) m_pMainWnd = nullptr;
    if (m_pFrame->IsWindow()) m_pFrame->DestroyWindow();
    m_pFrame.reset();
}

bool CZIVavadadeApp::OnCommand(unsigned id) {
    if (id == platform::ID_APP_ABOUT) {
        OnAppAbout();
        return true;
    }
    return platform::Application::OnCommand(id);
}

bool CZIVavadadeApp::OnUpdateCommand(unsigned id, bool* enabled) {
    if (id == platform::ID_APP_ABOUT) {
        if (enabled) *enabled = true;
        return true;
    }
    return platform::Application::OnUpdateCommand(id, enabled);
}

void CZIVavadadeApp::OnAppAbout() {
    CAboutDlg dlg;
    dlg.DoModal();
}
