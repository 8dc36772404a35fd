// What marrowscope says about itself: the --help text, the --version line and the manual page,
// all made from one description of the command line so that they cannot drift apart.
#pragma once

#include <iosfwd>
#include <string>

// The text --help prints (and a usage error shows after its message).
std::string UsageText();

// "marrowscope VERSION\n".
std::string VersionText();

// Where the installed files are, for the manual page's FILES section.
struct ManualPaths {
    std::string viewerdir;   // the folder of marrowscope-viewer (LIBEXECDIR/marrowscope)
    std::string datadir;     // share/
    std::string appId;       // the desktop entry's id, without ".desktop"
};

// The manual page marrowscope(1) in roff (man macros, UTF-8).
void WriteManualPage(std::ostream& out, const ManualPaths& paths);
