#include "app/command_line.h"

#include <iostream>

#include "app/usage.h"
#include "tree/dump.h"

namespace {

using Args = std::vector<std::string>;

CommandLine Error(std::string what) {
    CommandLine cl;
    cl.error = std::move(what);
    return cl;
}

CommandLine Action(CommandLine::Action action) {
    CommandLine cl;
    cl.action = action;
    return cl;
}

CommandLine ParseScreenshot(const Args& args) {
    if (args.size() < 2) return Error("--screenshot needs a PNG path");
    if (args.size() > 4) return Error("--screenshot takes PNG, FILE and NODE");
    CommandLine cl = Action(CommandLine::Action::Screenshot);
    cl.png = args[1];
    if (args.size() >= 3) cl.file = args[2];
    if (args.size() == 4) cl.node = args[3];
    return cl;
}

CommandLine ParseDump(const Args& args) {
    CommandLine cl = Action(CommandLine::Action::Dump);
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--values") cl.dump.values = true;
        else if (args[i] == "--json") cl.dump.json = true;
        else files.push_back(args[i]);
    }
    if (cl.dump.values && cl.dump.json) return Error("--values and --json cannot be combined");
    if (files.empty()) return Error("--dump needs a FILE");
    if (files.size() > 1) return Error("--dump takes one FILE");
    cl.file = files[0];
    return cl;
}

CommandLine ParseAlone(const Args& args, CommandLine::Action action) {
    if (args.size() > 1) return Error(args[0] + " takes no arguments");
    return Action(action);
}

// The options, by the first argument; each parser sees every argument, the option first.
struct OptionParser {
    const char* name;
    CommandLine (*parse)(const Args& args);
};

constexpr OptionParser kOptions[] = {
    {"--screenshot", ParseScreenshot},
    {"--dump", ParseDump},
    {"--version", [](const Args& a) { return ParseAlone(a, CommandLine::Action::Version); }},
    {"--help", [](const Args& a) { return ParseAlone(a, CommandLine::Action::Help); }},
    {"-h", [](const Args& a) { return ParseAlone(a, CommandLine::Action::Help); }},
};

}  // namespace

CommandLine ParseCommandLine(const Args& args) {
    if (args.empty()) return Action(CommandLine::Action::Window);
    const std::string& first = args[0];
    if (first.rfind("-", 0) != 0) {
        if (args.size() > 1) return Error("only one FILE can be opened");
        CommandLine cl = Action(CommandLine::Action::Window);
        cl.file = first;
        return cl;
    }
    for (const OptionParser& option : kOptions)
        if (first == option.name) return option.parse(args);
    return Error("unknown option '" + first + "'");
}

int RunCommandLine(int argc, char** argv, const RunViewer& runViewer) {
    const CommandLine cl = ParseCommandLine(Args(argv + 1, argv + argc));
    switch (cl.action) {
    case CommandLine::Action::Window:
    case CommandLine::Action::Screenshot:
        return runViewer(cl);
    case CommandLine::Action::Help:
        std::cout << UsageText();
        return 0;
    case CommandLine::Action::Version:
        std::cout << VersionText();
        return 0;
    case CommandLine::Action::Dump:
        return RunDump(cl.file, std::cout, std::cerr, cl.dump);
    case CommandLine::Action::UsageError:
        break;
    }
    std::cerr << "marrowscope: " << cl.error << "\n\n" << UsageText();
    return 2;
}
