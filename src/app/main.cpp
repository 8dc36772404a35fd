// marrowscope: the command line of the COFF object file viewer. It links no window system, so
// --dump, --help and --version start at once; the window and --screenshot belong to
// marrowscope-viewer, which replaces this process with the same arguments.
#include "app/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/file.h"

namespace {

constexpr const char* kViewerName = "marrowscope-viewer";
constexpr int kViewerNotStarted = 127;

#ifndef MARROWSCOPE_VIEWER_FROM_BINDIR
#error "the build defines MARROWSCOPE_VIEWER_FROM_BINDIR, the viewer's folder relative to marrowscope's"
#endif

// The viewer, found from this program's own file (never on PATH): where it is installed
// (LIBEXECDIR/marrowscope), else beside this program, as in a build folder. The installed one
// comes first, so that a viewer left in BINDIR by an older install is not taken. "" when this
// program's file cannot be found.
std::string ViewerPath() {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0) return {};
    if (static_cast<std::size_t>(n) >= self.size()) {
        errno = ENAMETOOLONG;
        return {};
    }
    self.resize(static_cast<std::size_t>(n));
    const std::filesystem::path folder = std::filesystem::path(self).parent_path();
    const std::string installed = (folder / MARROWSCOPE_VIEWER_FROM_BINDIR / kViewerName).lexically_normal();
    const std::string beside = folder / kViewerName;
    return ::access(installed.c_str(), F_OK) != 0 && ::access(beside.c_str(), F_OK) == 0 ? beside : installed;
}

// Exit status, stdin/stdout and signals are the viewer's, since it takes over the process.
int ExecViewer(char** argv) {
    const std::string viewer = ViewerPath();
    if (viewer.empty()) {
        std::cerr << "marrowscope: 找不到程序自己的文件：" << platform::ErrorText(errno) << '\n';
        return kViewerNotStarted;
    }
    ::execv(viewer.c_str(), argv);
    std::cerr << "marrowscope: 无法启动 " << platform::EscapeForTerminal(viewer) << "：" << platform::ErrorText(errno)
              << '\n';
    return kViewerNotStarted;
}

}  // namespace

int main(int argc, char** argv) {
    return RunCommandLine(argc, argv, [argv](const CommandLine&) { return ExecViewer(argv); });
}
