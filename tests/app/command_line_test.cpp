// The command line: which action each argument list asks for, what is wrong with the ones that
// are not allowed, and what it refuses before the viewer starts.
#include "app/command_line.h"

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "../model/coff_builder.h"
#include "../temp_dir.h"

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

// The picture's path never names the file the viewer opens, however it is named: the run is
// refused as a usage error before the viewer starts, and the file keeps its bytes.
TEST(CommandLineTest, AScreenshotIsNeverWrittenOverTheFileItShows) {
    testing_support::TempDir dir;
    const std::string object = dir.Fixture("tiny.obj");
    const std::string bytes = testing_coff::ReadFileBytes(object);
    ASSERT_EQ(::link(object.c_str(), dir.Path("hard.obj").c_str()), 0);
    ASSERT_EQ(::symlink("tiny.obj", dir.Path("soft.png").c_str()), 0);
    std::filesystem::create_directory(dir.Path("sub"));
    struct Case {
        std::string png;
        int status;  // 0: the viewer runs
    };
    const Case cases[] = {
        {object, 2},
        {dir.Path("hard.obj"), 2},
        {dir.Path("soft.png"), 2},
        {dir.Path("sub/../tiny.obj"), 2},
        {dir.Path("shot.png"), 0},  // not there yet
        {dir.Path("sub"), 0},       // another file: the viewer says what is wrong with it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.png);
        std::vector<std::string> args = {"marrowscope", "--screenshot", c.png, object};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        bool started = false;
        ::testing::internal::CaptureStderr();
        const int status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), [&](const CommandLine&) {
            started = true;
            return 0;
        });
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(started, c.status == 0);
        EXPECT_EQ(err.find("不会写入") != std::string::npos, c.status == 2) << err;
        EXPECT_EQ(testing_coff::ReadFileBytes(object), bytes);
    }
}

}  // namespace
