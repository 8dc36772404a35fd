// Modal interaction (message boxes, the open-file dialog, pop-up menus, dialogs) and the beep.
// Everything modal goes through one seam, so tests can answer it without blocking.
#pragma once

#include <iosfwd>
#include <string>

#include "types.h"

namespace platform {

class Window;
class Dialog;
struct MenuData;

struct MessageBoxRequest {
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    unsigned flags = MB_OK;  // buttons and icon, as passed (the application box has its icon added)
    bool ownedByMainWindow = false;  // application box: owned by the main window; plain box: no owner
};

struct FileDialogRequest {
    bool forOpening = true;
    unsigned flags = 0;          // OFN_* as passed
    std::string initialPath;     // what the path buffer held before the dialog
};

struct FileDialogResult {
    bool ok = false;          // IDOK
    std::string path;         // full path chosen (UTF-8); left as initialPath on cancel
    std::string fileName;     // the name-and-extension part of path
};

// The answers to modal requests. The backend installs a default that shows real windows
// (Qt) or records and answers from a script (headless); a test may install its own.
class ModalSeam {
public:
    virtual ~ModalSeam() = default;
    virtual int MessageBox(const MessageBoxRequest& request) = 0;
    virtual FileDialogResult RunFileDialog(const FileDialogRequest& request) = 0;
    // Shows popup at a screen point, owned by owner; returns the chosen command, 0 for none.
    virtual unsigned TrackPopupMenu(const MenuData& popup, Point screen, unsigned flags, Window& owner) = 0;
    // Runs the dialog modally (its window is created and shown inside); returns its end code.
    virtual int RunModalDialog(Dialog& dialog) = 0;
    virtual void Beep(unsigned type) = 0;
};

// Where nobody can answer a box: each message box is answered OK and written to err as one line
// (prefix, then with showCaption the box's caption and ": ", then its text); the file dialog is
// cancelled, no menu or dialog runs, beeps are silent.
class StreamModalSeam : public ModalSeam {
public:
    explicit StreamModalSeam(std::ostream& err, std::string prefix = {}, bool showCaption = false);
    int MessageBox(const MessageBoxRequest& request) override;
    FileDialogResult RunFileDialog(const FileDialogRequest& request) override;
    unsigned TrackPopupMenu(const MenuData&, Point, unsigned, Window&) override;
    int RunModalDialog(Dialog&) override;
    void Beep(unsigned) override;

private:
    std::ostream& err_;
    std::string prefix_;
    bool showCaption_;
};

// The seam in force. SetModalSeam(nullptr) goes back to the backend's own; returns the previous one.
ModalSeam& Modal();
ModalSeam* SetModalSeam(ModalSeam* seam);

// Puts a seam in force for one scope and restores the previous one after.
class ScopedModalSeam {
public:
    explicit ScopedModalSeam(ModalSeam& seam) : previous_(SetModalSeam(&seam)) {}
    ~ScopedModalSeam() { SetModalSeam(previous_); }
    ScopedModalSeam(const ScopedModalSeam&) = delete;
    ScopedModalSeam& operator=(const ScopedModalSeam&) = delete;

private:
    ModalSeam* previous_;
};

// The application message box: caption = string AFX_IDS_APP_TITLE; a box whose flags name no
// icon gets the warning icon (MB_ICONEXCLAMATION). Returns the button pressed.
int AppMessageBox(const std::string& text, unsigned flags = MB_OK);
// A plain box with the given caption, no owner, icon only as flags say.
int PlainMessageBox(const std::string& text, const std::string& caption, unsigned flags = MB_OK);
void MessageBeep(unsigned type);

}  // namespace platform
