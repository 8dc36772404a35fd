// The command line's parse: which action each argument list asks for, and what is wrong with
// the ones that are not allowed.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;
using Args = std::vector<std::string>;

struct ParseCase {
    Args args;
    Action action;
    std::string file, png, node;
    std::string error;  // a part of the message, for usage errors
    bool values = false, json = false;  // --dump's options
};

TEST(CommandLineTest, ParsesEveryActionAndRefusesWhatIsNotAllowed) {
    const ParseCase cases[] = {
        {{}, Action::Window, "", "", "", ""},
        {{"a.obj"}, Action::Window, "a.obj", "", "", ""},
        {{"a.obj", "b.obj"}, Action::UsageError, "", "", "", "only one FILE"},
        {{"--dump", "a.obj"}, Action::Dump, "a.obj", "", "", ""},
        {{"--dump"}, Action::UsageError, "", "", "", "--dump needs a FILE"},
        {{"--dump", "a", "b"}, Action::UsageError, "", "", "", "--dump takes one FILE"},
        {{"--dump", "--values", "a.obj"}, Action::Dump, "a.obj", "", "", "", true, false},
        {{"--dump", "a.obj", "--json"}, Action::Dump, "a.obj", "", "", "", false, true},
        {{"--dump", "--values", "--json", "a.obj"}, Action::UsageError, "", "", "", "cannot be combined"},
        {{"--dump", "--json"}, Action::UsageError, "", "", "", "--dump needs a FILE"},
        {{"--screenshot", "s.png"}, Action::Screenshot, "", "s.png", "", ""},
        {{"--screenshot", "s.png", "a.obj"}, Action::Screenshot, "a.obj", "s.png", "", ""},
        {{"--screenshot", "s.png", "a.obj", "COFF Header"}, Action::Screenshot, "a.obj", "s.png", "COFF Header", ""},
        {{"--screenshot"}, Action::UsageError, "", "", "", "needs a PNG"},
        {{"--screenshot", "s", "a", "n", "x"}, Action::UsageError, "", "", "", "takes PNG, FILE and NODE"},
        {{"--help"}, Action::Help, "", "", "", ""},
        {{"-h"}, Action::Help, "", "", "", ""},
        {{"--help", "x"}, Action::UsageError, "", "", "", "--help takes no arguments"},
        {{"--version"}, Action::Version, "", "", "", ""},
        {{"--version", "x"}, Action::UsageError, "", "", "", "--version takes no arguments"},
        {{"--frobnicate"}, Action::UsageError, "", "", "", "unknown option '--frobnicate'"},
        {{"-"}, Action::UsageError, "", "", "", "unknown option '-'"},
    };
    for (const ParseCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " [" + a + "]";
        SCOPED_TRACE(shown);
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.action, c.action);
        EXPECT_EQ(cl.file, c.file);
        EXPECT_EQ(cl.png, c.png);
        EXPECT_EQ(cl.node, c.node);
        EXPECT_EQ(cl.dump.values, c.values);
        EXPECT_EQ(cl.dump.json, c.json);
        if (c.action == Action::UsageError) {
            EXPECT_NE(cl.error.find(c.error), std::string::npos) << cl.error;
        } else {
            EXPECT_EQ(cl.error, "");
        }
    }
}

}  // namespace
