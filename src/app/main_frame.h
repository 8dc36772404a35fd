// CMainFrame: the main window (of a fixed size unless 视图 > 可调整窗口大小 is on) with menu,
// accelerators, status bar and the splitter of structure tree and hex editor; it owns the
// loaded object file and runs File > Open.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/navigation.h"
#include "model/coff_image.h"
#include "platform/controls.h"

class CHexEditor;

// Shown when the hex editor cannot have the memory for its copy of the file.
inline constexpr const char* kNoRoomForBytesText = "内存不足，无法显示文件的字节";
// What the window keeps free beside a file it loads: the toolkit's threads, painting and images
// fail in ways nothing can catch (a thread it waits for that never started, a null image) when
// the address space runs out, so a file that would leave less is refused as out of memory.
inline constexpr std::size_t kWindowHeadroom = std::size_t{64} << 20;
// The same for the file read ahead while the window system starts, which grows by about 40 MiB
// more until the first paint.
inline constexpr std::size_t kStartupHeadroom = kWindowHeadroom + (std::size_t{64} << 20);
class CLeftView;

class CMainFrame : public platform::FrameWindow {
public:
    CMainFrame();
    ~CMainFrame() override;

    bool PreCreateWindow(platform::CreateStruct& cs) override;
    int OnCreate(platform::CreateStruct& cs) override;
    bool OnCreateClient(platform::CreateStruct& cs) override;
    // The focus stays on the frame; it is not passed to a pane.
    void OnSetFocus(platform::Window* /*oldFocus*/) override {}
    // The edit keys go to the hex editor when it has the focus (nowhere else); the rest is routed
    // as usual: active view, frame, application.
    bool OnCmdMsg(unsigned id) override;
    bool OnCmdUpdate(unsigned id, bool* enabled) override;
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, bool* enabled) override;
    // 视图's check items: 跟随光标, and 可调整窗口大小 (a sizing border and a maximise box while
    // on; off at start and not kept from one run to the next).
    bool IsCommandChecked(unsigned id) override;
    void OnPostedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    platform::StatusBar* GetMessageBar() override { return &m_statusBar; }

    // File > Open: asks for a path, then OpenPath.
    void OnFileOpen();
    // Files dropped onto the window: the first opens as if File > Open had chosen it.
    void OnDropFiles(const std::vector<std::string>& paths) override;
    // Loads path into m_image and, when that succeeds, shows it: title, tree, hex editor.
    // fileName is the name shown in the title. Returns whether the file is shown. When reading
    // the file fails, the window shows no file (ShowNoFile) and the failure reaches the caller
    // (the command dispatch, which shows it); when the hex editor cannot take its copy, the
    // window shows no file after the box kNoRoomForBytesText, and the result is false. A file
    // that cannot be opened leaves status pane 0 saying why after the loader's box; one whose
    // bytes (and kWindowHeadroom beside them) find no memory leaves it saying
    // kNoMemoryForFileText, and no file shown.
    bool OpenPath(const std::string& path, const std::string& fileName);
    // What pane 0 says about the last failed open ("" once a file opened since).
    const std::string& OpenFailureNote() const { return m_openFailureNote; }
    // The window as before any file: title string 128 alone, empty tree and hex editor, no
    // selection in status pane 1, and m_image holding nothing (the file released).
    void ShowNoFile();

    CLeftView* GetLeftView() const;
    CHexEditor* GetHexEditor() const;

    platform::StatusBar m_statusBar;
    platform::Splitter m_splitter;
    CoffImage m_image;
    // The 查找 and 视图 commands and the ties between the two panes.
    CNavigation m_navigation{*this};

private:
    // Pane 0 says note now and again once the messages queued before (the first idle prompt)
    // have been handled.
    void SayOpenFailure(const std::string& note);
    std::string m_openFailureNote;
};

// The current file name: the file-name part of the last path opened successfully.
const std::string& CurrentFileName();
// The file-name part of a path: the text after its last '/'.
std::string FileNamePart(const std::string& path);
