// The command line of marrowscope, shared by the command-line program (which links no window
// code) and the viewer it starts for the window. Neither needs Qt to parse or to dump.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tree/dump.h"

// What the command line asks for.
struct CommandLine {
    enum class Action { Window, Screenshot, Help, Version, Dump, UsageError } action = Action::UsageError;
    std::string file;   // Dump; Window and Screenshot: "" for none
    std::string png;    // Screenshot
    std::string node;   // Screenshot: the node to pick, "" for none
    std::string error;  // UsageError: what was wrong
    DumpOptions dump;   // Dump: --values, --json
};

// args are the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// What the window and --screenshot need; the command line alone does the rest.
using RunViewer = std::function<int(const CommandLine&)>;

// Parses argv and carries it out: --help, --version and --dump here (stdout, stderr), a usage
// error as status 2 with the usage text on stderr, the window and --screenshot through
// runViewer. Returns the exit status.
int RunCommandLine(int argc, char** argv, const RunViewer& runViewer);
