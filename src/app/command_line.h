// The command line of marrowscope, shared by the command-line program (which links no window
// code) and the viewer it starts for the window. Neither needs Qt to parse or to dump.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tree/dump.h"

// The line after a usage error.
inline constexpr const char* kSeeHelpText = "用 --help 查看用法";

// What the command line asks for.
struct CommandLine {
    enum class Action { Window, Screenshot, Help, Version, Dump, UsageError } action = Action::UsageError;
    std::string file;                // Window and Screenshot: "" for none
    std::vector<std::string> files;  // Dump: as given, "-" for standard input
    std::string png;                 // Screenshot
    std::string node;                // Screenshot: the node to pick, "" for none
    std::string error;               // UsageError: what was wrong, one line
    DumpOptions dump;                // Dump: --values, --json
};

// args are the arguments after the program name. Options and operands come in any order, "--"
// ends the options, long options take their argument after '=' too and may be abbreviated
// (getopt_long's rules).
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// What the window and --screenshot need; the command line alone does the rest.
using RunViewer = std::function<int(const CommandLine&)>;

// Parses argv and carries it out: --help, --version and --dump here (stdout, stderr), a usage
// error as status 2 with its line and kSeeHelpText on stderr, the window and --screenshot through
// runViewer. Returns the exit status.
int RunCommandLine(int argc, char** argv, const RunViewer& runViewer);
