// marrowscope: the COFF object file viewer and its command line.
#include <iostream>
#include <string>
#include <vector>

#include "tree/dump.h"

namespace {

constexpr const char* kUsage =
    "Usage: marrowscope --dump FILE\n"
    "       marrowscope --help\n"
    "\n"
    "  --dump FILE  print FILE's structure tree (COFF header, section table, symbol table and\n"
    "               their fields) to stdout, one node per line in display order: two spaces per\n"
    "               depth, the label, a tab, the offset (0x%08X), a tab, the length (0x%X).\n"
    "               Labels are code page 936 shown as UTF-8; a backslash prints as \\\\, control\n"
    "               characters and bytes that are not GBK as \\xNN. Messages go to stderr.\n"
    "  --help       show this text\n"
    "\n"
    "Exit status: 0 when the file was loaded, 1 when it could not be, 2 on a usage error.\n";

// What the command line asks for.
struct CommandLine {
    enum class Action { Help, Dump, UsageError } action = Action::UsageError;
    std::string file;   // Dump
    std::string error;  // UsageError: what was wrong
};

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    if (args.empty()) {
        cl.error = "no option given";
        return cl;
    }
    const std::string& option = args[0];
    if (option == "--help" || option == "-h") {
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

}  // namespace

int main(int argc, char** argv) {
    const CommandLine cl = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (cl.action) {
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
