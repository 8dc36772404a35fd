// The application object: start-up, its command handlers and the message loop.
#pragma once

#include <string>

namespace platform {

class FrameWindow;

class Application {
public:
    Application();  // registers itself as the one application
    virtual ~Application();
    virtual bool InitInstance() { return true; }
    // Commands that reach the application (after the active view and the frame).
    virtual bool OnCommand(unsigned id);  // the base handles ID_APP_EXIT (closes the main window)
    virtual bool OnUpdateCommand(unsigned /*id*/, bool* /*enabled*/) { return false; }

    // OLE initialisation: succeeds where there is no OLE (a backend can be told to fail it).
    bool OleInit();
    void EnableControlContainer() {}
    void SetRegistryKey(const std::string& key) { registryKey_ = key; }
    const std::string& RegistryKey() const { return registryKey_; }
    // The application name: string AFX_IDS_APP_TITLE.
    std::string AppName() const;

    FrameWindow* m_pMainWnd = nullptr;

private:
    std::string registryKey_;
};

Application* GetApp();

// Runs the program: InitInstance, then the message loop until the main window is gone.
// Returns the process exit code.
int RunApplication();

}  // namespace platform
