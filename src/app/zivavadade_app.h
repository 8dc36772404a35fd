// CZIVavadadeApp: the application object; starts the program into its main window and shows
// the About box.
#pragma once

#include <memory>
#include <string>

#include "platform/app.h"

class CMainFrame;

class CZIVavadadeApp : public platform::Application {
public:
    CZIVavadadeApp();
    ~CZIVavadadeApp() override;

    bool InitInstance() override;
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, bool* enabled) override;
    void OnAppAbout();

    // A file to open once the window is shown (the command line), through the same path as
    // File > Open. A missing file is reported on stderr; any other failure as Open reports it.
    void SetStartupFile(std::string path) { m_strStartupFile = std::move(path); }
    // Whether the start-up file (if any) was loaded.
    bool StartupFileLoaded() const { return m_bStartupLoaded; }

    CMainFrame* GetMainFrame() const { return m_pFrame.get(); }
    // Destroys the main window and the frame object (the end of the program; also for tests).
    void DestroyMainFrame();

private:
    void OpenStartupFile();

    std::unique_ptr<CMainFrame> m_pFrame;
    std::string m_strStartupFile;
    bool m_bStartupLoaded = false;
};

// The registry key the application's profile would be kept under; nothing is stored there.
inline constexpr const char* kRegistryKey = "Marrowscope1.0  OBJ文件结构查看器";
