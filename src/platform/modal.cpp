#include "modal.h"

#include <cstdio>

#include "controls.h"
#include "native.h"
#include "resources.h"

namespace platform {

namespace {

ModalSeam* g_seam = nullptr;

// Answers when no backend is installed (a tool run without windows): boxes go to stderr,
// everything else is cancelled.
class NoWindowSeam : public ModalSeam {
public:
    int MessageBox(const MessageBoxRequest& request) override {
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        return IDOK;
    }
    FileDialogResult RunFileDialog(const FileDialogRequest& request) override {
        FileDialogResult result;
        result.path = request.initialPath;
        return result;
    }
    unsigned TrackPopupMenu(const MenuData&, Point, unsigned, Window&) override { return 0; }
    int RunModalDialog(Dialog&) override { return IDCANCEL; }
    void Beep(unsigned) override {}
};

}  // namespace

ModalSeam& Modal() {
    if (g_seam) return *g_seam;
    if (HasBackend()) return GetBackend().DefaultModal();
    static NoWindowSeam none;
    return none;
}

ModalSeam* SetModalSeam(ModalSeam* seam) {
    ModalSeam* previous = g_seam;
    g_seam = seam;
    return previous;
}

int AppMessageBox(const std::string& text, unsigned flags) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = LoadString(AFX_IDS_APP_TITLE);
    request.flags = (flags & MB_ICONMASK) ? flags : (flags | MB_ICONEXCLAMATION);
    request.ownedByMainWindow = true;
    return Modal().MessageBox(request);
}

int PlainMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.flags = flags;
    request.ownedByMainWindow = false;
    return Modal().MessageBox(request);
}

void MessageBeep(unsigned type) { Modal().Beep(type); }

}  // namespace platform
