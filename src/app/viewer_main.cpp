// marrowscope-viewer: the main window of the COFF object file viewer, and --screenshot;
// marrowscope starts it with its own arguments.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

#include <malloc.h>

#include "app/command_line.h"
#include "app/main_frame.h"
#include "app/zivavadade_app.h"
#include "model/loader.h"
#include "platform/app.h"
#include "platform/file.h"
#include "platform/modal.h"
#include "platform/qt/qt_backend.h"
#include "res/resources.h"
#include "tree/left_view.h"

// The one application object, built before main runs.
CZIVavadadeApp theApp;

namespace {

// The command-line file is read while the window system starts; its load then waits for that.
void ReadAheadOf(const std::string& file) {
    if (!file.empty()) LoadAhead(file, kStartupHeadroom);
}

// Whether the window system has the room it needs to start: short of it, Qt waits forever for a
// thread that could not start or crashes, so the program says so and ends first.
bool RoomToStart() {
    if (platform::AddressSpaceFree(kWindowHeadroom)) return true;
    std::cerr << "marrowscope: 内存不足，无法打开窗口\n";
    return false;
}

int RunWindow(int argc, char** argv, const std::string& file) {
    if (!RoomToStart()) return 1;
    ReadAheadOf(file);
    platform::qt::Install(argc, argv);
    res::Install();
    theApp.SetStartupFile(file);
    const int code = platform::RunApplication();
    theApp.DestroyMainFrame();
    return code;
}

// Expands the way down to the node named by labels separated by '>' and selects it, as a user
// picking it would. False when there is no such node.
bool PickNode(CLeftView& tree, const std::string& path) {
    // The labels are looked up in the nodes the tree shows; only the nodes on the way get items.
    const platform::TreeSource& shown = tree.Shown();
    platform::TreeSource::Id node = platform::TreeSource::kRoot;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t to = std::min(path.find('>', from), path.size());
        const std::string label = path.substr(from, to - from);
        const std::uint32_t count = shown.ChildCount(node);
        std::uint32_t row = 0;
        while (row < count && shown.Label(shown.Child(node, row)) != label) ++row;
        if (row == count) return false;
        if (node != platform::TreeSource::kRoot) tree.Expand(tree.ItemOf(node), true);
        node = shown.Child(node, row);
        from = to + 1;
    }
    platform::TreeItem item = tree.ItemOf(node);
    return item && tree.SelectItem(item);
}

int RunScreenshot(int argc, char** argv, const std::string& png, const std::string& file,
                  const std::string& node) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!RoomToStart()) return 1;
    ReadAheadOf(file);
    platform::qt::Install(argc, argv);
    res::Install();
    platform::StreamModalSeam quiet(std::cerr, "marrowscope: ");
    platform::ScopedModalSeam scoped(quiet);
    theApp.SetStartupFile(file);
    int code = 1;
    if (theApp.InitInstance() && theApp.GetMainFrame()) {
        CMainFrame& frame = *theApp.GetMainFrame();
        bool picked = true;
        const bool loaded = file.empty() || theApp.StartupFileLoaded();
        // Why the file did not open, beside the box's own text.
        if (!loaded && !frame.OpenFailureNote().empty())
            std::cerr << "marrowscope: " << frame.OpenFailureNote() << '\n';
        if (!node.empty()) {
            // Laid out and painted once first (the first rendering settles the layout), as a
            // shown window is before a user can click: the hex editor then knows how many rows
            // it shows when the pick brings the bytes into view.
            platform::qt::RenderPng(frame);
            picked = PickNode(*frame.GetLeftView(), node);
            if (!picked) std::cerr << "marrowscope: 没有这个树节点：\"" << platform::EscapeForTerminal(node) << "\"\n";
        }
        const std::string image = platform::qt::RenderPng(frame);
        const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
        if (image.empty()) {
            // The toolkit found no memory for the picture or its PNG.
            std::cerr << "marrowscope: 无法生成图像：" << platform::ErrorText(ENOMEM) << "\n";
        } else if (const int error = platform::WriteWholeFile(png, {bytes, image.size()}); error != 0) {
            std::cerr << "marrowscope: 无法写入图像：" << platform::EscapeForTerminal(png) << "："
                      << platform::ErrorText(error) << "（未留下不完整的图像）\n";
        } else {
            code = loaded && picked ? 0 : 1;
        }
    }
    theApp.DestroyMainFrame();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // One malloc arena per thread reserves 64 MiB of address space each: with Qt's pool on many
    // cores that is most of a limited address space before any file is read.
    mallopt(M_ARENA_MAX, 1);
    return RunCommandLine(argc, argv, [&](const CommandLine& cl) {
        if (cl.action == CommandLine::Action::Screenshot) return RunScreenshot(argc, argv, cl.png, cl.file, cl.node);
        return RunWindow(argc, argv, cl.file);
    });
}
