/*
 * Keeps the pointer to the application object and drives its run. RunApplication needs an
 * Application and a backend in place first, then calls InitInstance and enters the backend's loop.
 */
#include "app.h"

#include "controls.h"
#include "native.h"
#include "resources.h"
#include "types.h"

namespace platform {

namespace {
Application* g_app = nullptr;
}

Application::Application() { g_app = this; }

Application::~Application() {
    if (g_app == this) g_app = nullptr;
}

bool Application::OnCommand(unsigned id) {
    if (id != ID_APP_EXIT) return false;
    if (FrameWindow* frame = m_pMainWnd ? m_pMainWnd : GetMainFrame()) frame->DestroyWindow();
    return true;
}

bool Application::OleInit() { return HasBackend() && GetBackend().OleInitialize(); }

std::string Application::AppName() const { return LoadString(AFX_IDS_APP_TITLE); }

Application* GetApp() { return g_app; }

int RunApplication() {
    Application* app = GetApp();
    if (!app || !HasBackend()) return 1;
    if (!app->InitInstance()) {
        if (FrameWindow* frame = GetMainFrame()) frame->DestroyWindow();
        return 1;
    }
    // InitInstance may succeed without leaving a main window; the loop is then skipped and the
    // exit code is 0.
    if (!GetMainFrame() || !GetMainFrame()->IsWindow()) return 0;
    return GetBackend().RunLoop();
}

}  // namespace platform
