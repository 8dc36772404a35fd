// marrowscope: the COFF object file viewer and its command line.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/zivavadade_app.h"
#include "platform/app.h"
#include "platform/file.h"
#include "platform/modal.h"
#include "platform/qt/qt_backend.h"
#include "res/resources.h"
#include "tree/dump.h"
#include "tree/left_view.h"

// The one application object, built before main runs.
CZIVavadadeApp theApp;

namespace {

constexpr const char* kUsage =
    "Usage: marrowscope [FILE]\n"
    "       marrowscope --screenshot PNG [FILE [NODE]]\n"
    "       marrowscope --dump FILE\n"
    "       marrowscope --help\n"
    "\n"
    "  FILE         open FILE in the main window at start-up, as File > Open would; a file that\n"
    "               cannot be opened gets the same messages, a missing one a note on stderr.\n"
    "               Without FILE the window starts empty.\n"
    "  --screenshot PNG [FILE [NODE]]\n"
    "               render the main window (with FILE open) to the image PNG and exit; needs no\n"
    "               display (Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise).\n"
    "               NODE picks a tree node first, as a click would: its labels from the top\n"
    "               level down, separated by '>' (\"COFF Header>DWORD NumberOfSymbols\").\n"
    "               Messages go to stderr instead of boxes.\n"
    "  --dump FILE  print FILE's structure tree (COFF header, section table, symbol table and\n"
    "               their fields) to stdout, one node per line in display order: two spaces per\n"
    "               depth, the label, a tab, the offset (0x%08X), a tab, the length (0x%X).\n"
    "               Labels are code page 936 shown as UTF-8; a backslash prints as \\\\, control\n"
    "               characters and bytes that are not GBK as \\xNN. Messages go to stderr.\n"
    "  --help       show this text\n"
    "\n"
    "Exit status of --dump and --screenshot: 0 when the file was loaded (and the image written),\n"
    "1 when not, 2 on a usage error.\n";

// What the command line asks for.
struct CommandLine {
    enum class Action { Window, Screenshot, Help, Dump, UsageError } action = Action::UsageError;
    std::string file;   // Dump; Window and Screenshot: "" for none
    std::string png;    // Screenshot
    std::string node;   // Screenshot: the node to pick, "" for none
    std::string error;  // UsageError: what was wrong
};

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    if (args.empty()) {
        cl.action = CommandLine::Action::Window;
        return cl;
    }
    const std::string& option = args[0];
    if (option.rfind("-", 0) != 0) {
        if (args.size() == 1) {
            cl.action = CommandLine::Action::Window;
            cl.file = option;
        } else {
            cl.error = "only one FILE can be opened";
        }
    } else if (option == "--screenshot") {
        if (args.size() >= 2 && args.size() <= 4) {
            cl.action = CommandLine::Action::Screenshot;
            cl.png = args[1];
            if (args.size() >= 3) cl.file = args[2];
            if (args.size() == 4) cl.node = args[3];
        } else {
            cl.error = args.size() < 2 ? "--screenshot needs a PNG path" : "--screenshot takes PNG, FILE and NODE";
        }
    } else if (option == "--help" || option == "-h") {
        if (args.size() == 1) cl.action = CommandLine::Action::Help;
        else cl.error = "--help takes no arguments";
    } else if (option == "--dump") {
        if (args.size() == 2) {
            cl.action = CommandLine::Action::Dump;
            cl.file = args[1];
        } else {
            cl.error = args.size() < 2 ? "--dump needs a FILE" : "--dump takes one FILE";
        }
    } else {
        cl.error = "unknown option '" + option + "'";
    }
    return cl;
}

int RunWindow(int argc, char** argv, const std::string& file) {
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
    platform::TreeItem item = nullptr;
    std::size_t from = 0;
    while (from <= path.size()) {
        const std::size_t to = std::min(path.find('>', from), path.size());
        const std::string label = path.substr(from, to - from);
        platform::TreeItem child = item ? tree.GetChildItem(item) : tree.GetRootItem();
        while (child && tree.GetItemText(child) != label) child = tree.GetNextSiblingItem(child);
        if (!child) return false;
        if (item) tree.Expand(item, true);
        item = child;
        from = to + 1;
    }
    return item && tree.SelectItem(item);
}

int RunScreenshot(int argc, char** argv, const std::string& png, const std::string& file,
                  const std::string& node) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::qt::Install(argc, argv);
    res::Install();
    platform::StreamModalSeam quiet(std::cerr, "marrowscope: ");
    platform::ScopedModalSeam scoped(quiet);
    theApp.SetStartupFile(file);
    int code = 1;
    if (theApp.InitInstance() && theApp.GetMainFrame()) {
        CMainFrame& frame = *theApp.GetMainFrame();
        bool picked = true;
        if (!node.empty()) {
            // Laid out and painted once first (the first rendering settles the layout), as a
            // shown window is before a user can click: the hex editor then knows how many rows
            // it shows when the pick brings the bytes into view.
            platform::qt::SaveScreenshot(frame, png.c_str());
            picked = PickNode(*frame.GetLeftView(), node);
            if (!picked) std::cerr << "marrowscope: 没有这个树节点：\"" << platform::EscapeForTerminal(node) << "\"\n";
        }
        if (platform::qt::SaveScreenshot(frame, png.c_str()))
            code = (file.empty() || theApp.StartupFileLoaded()) && picked ? 0 : 1;
        else
            std::cerr << "marrowscope: 无法写入图像：" << platform::EscapeForTerminal(png) << "\n";
    }
    theApp.DestroyMainFrame();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine cl = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (cl.action) {
    case CommandLine::Action::Window:
        return RunWindow(argc, argv, cl.file);
    case CommandLine::Action::Screenshot:
        return RunScreenshot(argc, argv, cl.png, cl.file, cl.node);
    case CommandLine::Action::Help:
        std::cout << kUsage;
        return 0;
    case CommandLine::Action::Dump:
        return RunDump(cl.file, std::cout, std::cerr);
    case CommandLine::Action::UsageError:
        break;
    }
    std::cerr << "marrowscope: " << cl.error << "\n\n" << kUsage;
    return 2;
}
