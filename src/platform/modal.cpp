/*
 * Routes each modal request to one seam chosen at call time, and supplies a stream-based seam that
 * answers without waiting for anyone. The message box helpers fill in a request, differing in
 * caption, icon and owner, and return whatever the seam in force answers.
 */
#include "modal.h"

#include <iostream>
#include <utility>

#include "controls.h"
#include "native.h"
#include "resources.h"

namespace platform {

namespace {

// Not owned: an installed seam must stay alive until it is replaced, as Modal() dereferences this
// pointer.
ModalSeam* g_seam = nullptr;

}  // namespace

StreamModalSeam::StreamModalSeam(std::ostream& err, std::string prefix, bool showCaption)
    : err_(err), prefix_(std::move(prefix)), showCaption_(showCaption) {}

int StreamModalSeam::MessageBox(const MessageBoxRequest& request) {
    err_ << prefix_;
    if (showCaption_) err_ << request.caption << ": ";
    err_ << request.text << '\n';
    return IDOK;
}

FileDialogResult StreamModalSeam::RunFileDialog(const FileDialogRequest& request) {
    return {false, request.initialPath, {}};
}

unsigned StreamModalSeam::TrackPopupMenu(const MenuData&, Point, unsigned, Window&) { return 0; }

int StreamModalSeam::RunModalDialog(Dialog&) { return IDCANCEL; }

void StreamModalSeam::Beep(unsigned) {}

ModalSeam& Modal() {
    // An installed seam is tried first, so it takes effect even when a backend has its own.
    if (g_seam) return *g_seam;
    if (HasBackend()) return GetBackend().DefaultModal();
    // A tool run without windows: boxes go to stderr with their captions.
    static StreamModalSeam none(std::cerr, {}, true);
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
    // Plain MB_OK gains the exclamation icon, while flags with any icon bit set pass unchanged.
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
