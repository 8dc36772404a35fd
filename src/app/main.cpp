// marrowscope: the command line of the COFF object file viewer. It links no window system, so
// --dump, --help and --version start at once; the window and --screenshot belong to
// marrowscope-viewer, which replaces this process with the same arguments.
#include "app/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr const char* kViewerName = "marrowscope-viewer";
constexpr int kViewerNotStarted = 127;

// The viewer beside this program's own file (never looked up on PATH): "" when this program's
// file cannot be found.
std::string ViewerPath() {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0) return {};
    if (static_cast<std::size_t>(n) >= self.size()) {
        errno = ENAMETOOLONG;
        return {};
    }
    self.resize(static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + kViewerName;
}

// Exit status, stdin/stdout and signals are the viewer's, since it takes over the process.
int ExecViewer(char** argv) {
    const std::string viewer = ViewerPath();
    if (viewer.empty()) {
        std::cerr << "marrowscope: the program's own file cannot be found: " << std::strerror(errno) << '\n';
        return kViewerNotStarted;
    }
    ::execv(viewer.c_str(), argv);
    std::cerr << "marrowscope: " << viewer << " cannot be started: " << std::strerror(errno) << '\n';
    return kViewerNotStarted;
}

}  // namespace

int main(int argc, char** argv) {
    return RunCommandLine(argc, argv, [argv](const CommandLine&) { return ExecViewer(argv); });
}
