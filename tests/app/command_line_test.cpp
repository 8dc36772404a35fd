// The command line: which action each argument list asks for, what is wrong with the ones that
// are not allowed, and what it refuses before the viewer starts.
#include "app/command_line.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../model/coff_builder.h"
#include "../temp_dir.h"

namespace {

using Action = CommandLine::Action;
using Args = std::vector<std::string>;

// One row of the parse table: the arguments and what the parsed result must hold. Rows are
// brace-initialised by position, so a field added in the middle shifts every row; the last three
// have defaults, which lets rows without dump options stop at error.
struct ParseCase {
    Args args;
    Action action;
    // A dump leaves file empty even for a single name, which goes in files; the window and
    // screenshot actions do the reverse.
    std::string file, png, node;
    std::string error;  // a part of the message, for usage errors
    bool values = false, json = false;  // --dump's options
    Args files = {};                    // --dump's
};

// Runs the whole table twice, the second time with POSIXLY_CORRECT set, and expects the same
// results both times.
TEST(CommandLineTest, ParsesEveryActionAndRefusesWhatIsNotAllowed) {
    const ParseCase cases[] = {
        {{}, Action::Window, "", "", "", ""},
        {{"a.obj"}, Action::Window, "a.obj", "", "", ""},
        {{"a.obj", "b.obj"}, Action::UsageError, "", "", "", "窗口只能打开一个 FILE"},
        {{"--dump", "a.obj"}, Action::Dump, "", "", "", "", false, false, {"a.obj"}},
        {{"--dump"}, Action::UsageError, "", "", "", "--dump 需要 FILE"},
        {{"--dump", "a", "b"}, Action::Dump, "", "", "", "", false, false, {"a", "b"}},
        {{"--dump", "--values", "a.obj"}, Action::Dump, "", "", "", "", true, false, {"a.obj"}},
        {{"--dump", "a.obj", "--json"}, Action::Dump, "", "", "", "", false, true, {"a.obj"}},
        {{"--dump", "--values", "--json", "a.obj"}, Action::UsageError, "", "", "", "--values 和 --json 不能同时使用"},
        {{"--dump", "--json"}, Action::UsageError, "", "", "", "--dump 需要 FILE"},
        // Options and files in any order, "-" a file, "--" the end of the options.
        {{"a.obj", "--dump", "b.obj"}, Action::Dump, "", "", "", "", false, false, {"a.obj", "b.obj"}},
        {{"--json", "a.obj", "--dump"}, Action::Dump, "", "", "", "", false, true, {"a.obj"}},
        {{"--dump", "-", "a.obj", "-"}, Action::Dump, "", "", "", "", false, false, {"-", "a.obj", "-"}},
        {{"--dump", "--", "-x.obj", "--json"}, Action::Dump, "", "", "", "", false, false, {"-x.obj", "--json"}},
        {{"--dump", "-x.obj"}, Action::UsageError, "", "", "", "无法识别的选项 '-x'"},
        {{"--", "-x.obj"}, Action::Window, "-x.obj", "", "", ""},
        {{"--dum", "--val", "a.obj"}, Action::Dump, "", "", "", "", true, false, {"a.obj"}},
        {{"--v", "a.obj"}, Action::UsageError, "", "", "", "选项 '--v' 有歧义：可以是 --values、--version"},
        {{"--dump=x", "a.obj"}, Action::UsageError, "", "", "", "选项 --dump 不带参数"},
        {{"--values", "a.obj"}, Action::UsageError, "", "", "", "--values 只能与 --dump 一起使用"},
        {{"--json", "--screenshot", "s.png"}, Action::UsageError, "", "", "", "--json 只能与 --dump 一起使用"},
        {{"--dump", "a.obj", "--screenshot", "s.png"},
         Action::UsageError,
         "",
         "",
         "",
         "--dump 和 --screenshot 不能同时使用"},
        {{"--screenshot", "s.png"}, Action::Screenshot, "", "s.png", "", ""},
        {{"--screenshot", "s.png", "a.obj"}, Action::Screenshot, "a.obj", "s.png", "", ""},
        {{"--screenshot", "s.png", "a.obj", "COFF Header"}, Action::Screenshot, "a.obj", "s.png", "COFF Header", ""},
        {{"a.obj", "--screenshot=s.png", "COFF Header"}, Action::Screenshot, "a.obj", "s.png", "COFF Header", ""},
        {{"--screenshot", "s.png", "--", "-x.obj", "-n"}, Action::Screenshot, "-x.obj", "s.png", "-n", ""},
        {{"--screenshot"}, Action::UsageError, "", "", "", "--screenshot 需要 PNG 路径"},
        {{"--screenshot", "s", "a", "n", "x"}, Action::UsageError, "", "", "", "--screenshot 只接受 PNG、FILE 和 NODE"},
        {{"--screenshot", "s", "--screenshot", "t"}, Action::UsageError, "", "", "", "--screenshot 只能给一次"},
        {{"--screenshot", "s.png", "-"}, Action::UsageError, "", "", "", "标准输入（-）只能用于 --dump"},
        {{"--help"}, Action::Help, "", "", "", ""},
        {{"-h"}, Action::Help, "", "", "", ""},
        {{"--help", "x"}, Action::UsageError, "", "", "", "--help 不带其他参数"},
        {{"--version"}, Action::Version, "", "", "", ""},
        {{"--version", "x"}, Action::UsageError, "", "", "", "--version 不带其他参数"},
        {{"--frobnicate"}, Action::UsageError, "", "", "", "无法识别的选项 '--frobnicate'"},
        {{"-hx"}, Action::UsageError, "", "", "", "无法识别的选项 '-x'"},
        {{"--frob\x1b]0;x\a"}, Action::UsageError, "", "", "", "无法识别的选项 '--frob\\x1B]0;x\\x07'"},
        {{"-"}, Action::UsageError, "", "", "", "标准输入（-）只能用于 --dump"},
    };
    // The order of options and files is free whatever the environment asks of getopt.
    for (const bool posixlyCorrect : {false, true}) {
        // GNU getopt stops at the first non-option when this is set, which would turn the --dump
        // of "a.obj --dump b.obj" into a file name. It stays set until the loop ends, so the false
        // pass has to come first.
        if (posixlyCorrect) ::setenv("POSIXLY_CORRECT", "1", 1);
        for (const ParseCase& c : cases) {
            std::string shown;
            // The brackets keep an argument with a space in one piece: [COFF Header] is one
            // argument, not two.
            for (const std::string& a : c.args) shown += " [" + a + "]";
            SCOPED_TRACE(shown + (posixlyCorrect ? " POSIXLY_CORRECT" : ""));
            const CommandLine cl = ParseCommandLine(c.args);
            EXPECT_EQ(cl.action, c.action);
            EXPECT_EQ(cl.file, c.file);
            EXPECT_EQ(cl.files, c.files);
            EXPECT_EQ(cl.png, c.png);
            EXPECT_EQ(cl.node, c.node);
            // Checked for usage errors too: "--dump --values --json a.obj" must come back with
            // both options false and no files, so a refused command line carries no half-parsed
            // result.
            EXPECT_EQ(cl.dump.values, c.values);
            EXPECT_EQ(cl.dump.json, c.json);
            if (c.action == Action::UsageError) {
                EXPECT_NE(cl.error.find(c.error), std::string::npos) << cl.error;
                // The message has to stay on one line because the caller adds the program's name
                // before it and the help hint after it.
                EXPECT_EQ(cl.error.find('\n'), std::string::npos) << cl.error;
            } else {
                EXPECT_EQ(cl.error, "");
            }
        }
    }
    ::unsetenv("POSIXLY_CORRECT");
}

// Runs argv as marrowscope would, in dir, with standard input read from the file stdinPath
// ("" leaves it alone): the status and what reached stdout and stderr.
struct Ran {
    // What RunCommandLine returned; the tests below expect 0 for success, 1 when a file could not
    // be dumped and 2 for a usage error.
    int status;
    std::string out, err;
};

// Runs in this process, so the current folder and descriptor 0 are changed for the whole test
// program and put back before returning. args is taken by value because it gains the program name
// and its characters are handed out as writable pointers.
Ran RunIn(const std::string& dir, Args args, const std::string& stdinPath) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // Saved even when stdinPath is empty, so that the restore below needs no condition.
    const int savedStdin = ::dup(STDIN_FILENO);
    if (!stdinPath.empty()) {
        // A folder opens read-only without error and fails only when read, which is how the "."
        // case reaches the message about reading standard input.
        const int fd = ::open(stdinPath.c_str(), O_RDONLY);
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    }
    // Inserted before any pointer is taken: the insertion can move the strings and leave earlier
    // pointers dangling.
    args.insert(args.begin(), "marrowscope");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Stands in for the viewer. Calls through RunIn must finish without it, so reaching it fails
    // the test.
    const int status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), [](const CommandLine&) {
        ADD_FAILURE() << "the viewer was started";
        return 0;
    });
    Ran run{status, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
    ::dup2(savedStdin, STDIN_FILENO);
    ::close(savedStdin);
    std::filesystem::current_path(before);
    return run;
}

// Several files, standard input and "--" as a user gives them; each dump is held beside the one
// the file gets alone, which the committed dumps check.
TEST(CommandLineTest, DumpsSeveralFilesAndStandardInput) {
    testing_support::TempDir dir;
    for (const char* name : {"tiny.obj", "sample.obj", "bigobj.obj"}) dir.Fixture(name);
    // The same bytes as tiny.obj under a name that reads as an option, so it can be dumped only
    // after "--".
    dir.Write("-x.obj", testing_coff::ReadFileBytes(dir.Path("tiny.obj")));
    // Section count 0xFFFF with a real machine: a damaged header, as the loader tells it.
    std::string damaged = testing_coff::ReadFileBytes(dir.Path("tiny.obj"));
    // Bytes 2 and 3 are the little-endian section count, so two 0xFF bytes give the 65535 named in
    // the message.
    damaged[2] = damaged[3] = '\xFF';
    dir.Write("damaged.obj", damaged);
    const std::string damagedSays = "Obj可能已经损坏\n注意：文件头声明了 65535 个节头，只显示前 9 个\n";
    // Settles the text for a file dumped alone before the table relies on it; a mismatch ends the
    // test here.
    ASSERT_EQ(RunIn(dir.Path(""), {"--dump", "damaged.obj"}, "").err, damagedSays);

    struct Shown {
        std::string file, name;  // the file whose dump it is; the name it goes by
    };
    // One command line and all it must produce. A file that fails is left out of shown and appears
    // only in err.
    struct Case {
        Args args;
        std::string stdinFile;
        int status;
        std::vector<Shown> shown;  // in order
        std::string err;
    };
    // One failed file makes the status 1 although the others are still dumped, while a damaged
    // header is only a warning and keeps 0. With several files each warning line starts with the
    // file's name; with one it has no prefix.
    const Case cases[] = {
        {{"--dump", "tiny.obj", "sample.obj"}, "", 0, {{"tiny.obj", "tiny.obj"}, {"sample.obj", "sample.obj"}}, ""},
        {{"tiny.obj", "--dump", "missing.obj", "--values", "sample.obj"},
         "",
         1,
         {{"tiny.obj", "tiny.obj"}, {"sample.obj", "sample.obj"}},
         "missing.obj：文件不存在\n"},
        {{"--dump", "missing.obj", "."}, "", 1, {}, "missing.obj：文件不存在\n.：文件打开失败：这是一个文件夹\n"},
        {{"--dump", "-"}, "tiny.obj", 0, {{"tiny.obj", "<stdin>"}}, ""},
        {{"--dump", "-"}, "damaged.obj", 0, {{"damaged.obj", "<stdin>"}}, damagedSays},
        {{"--dump", "bigobj.obj", "-"},
         "damaged.obj",
         0,
         {{"bigobj.obj", "bigobj.obj"}, {"damaged.obj", "<stdin>"}},
         "<stdin>：Obj可能已经损坏\n<stdin>：注意：文件头声明了 65535 个节头，只显示前 9 个\n"},
        {{"--dump", "-"}, ".", 1, {}, "读取标准输入时出错：这是一个文件夹\n"},
        {{"--dump", "--", "-x.obj"}, "", 0, {{"-x.obj", "-x.obj"}}, ""},
        {{"--json", "--dump", "-"}, "sample.obj", 0, {{"sample.obj", "<stdin>"}}, ""},
        {{"--dump", "--json", "tiny.obj", "missing.obj", "-"},
         "sample.obj",
         1,
         {{"tiny.obj", "tiny.obj"}, {"sample.obj", "<stdin>"}},
         "missing.obj：文件不存在\n"},
        {{"--dump", "--json", "missing.obj", "."},
         "",
         1,
         {},
         "missing.obj：文件不存在\n.：文件打开失败：这是一个文件夹\n"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " [" + a + "]";
        SCOPED_TRACE(shown + " < " + c.stdinFile);
        // An empty name has to stay empty: dir.Path("") is the folder itself and would be opened
        // as standard input.
        const Ran run = RunIn(dir.Path(""), c.args, c.stdinFile.empty() ? "" : dir.Path(c.stdinFile));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        const CommandLine cl = ParseCommandLine(c.args);
        // Counts the files asked for, not those that could be dumped: "missing.obj ." is several
        // although nothing is shown.
        const bool several = cl.files.size() > 1;
        // Each file alone, as the one-file dump writes it.
        const auto alone = [&](const Shown& s) {
            // Rebuilds the command for one file with the same dump options. The file is given by
            // name even where the case read it from standard input, and "--" lets "-x.obj"
            // through.
            Args args = {"--dump"};
            if (cl.dump.values) args.push_back("--values");
            if (cl.dump.json) args.push_back("--json");
            args.insert(args.end(), {"--", s.file});
            const std::string out = RunIn(dir.Path(""), args, "").out;
            // Without this, two empty outputs would compare equal and the case would prove
            // nothing.
            EXPECT_NE(out, "") << s.file;
            return out;
        };
        // Compared as parsed values, so spacing and key order do not matter.
        if (cl.dump.json) {
            nlohmann::json want = nlohmann::json::array();
            for (const Shown& s : c.shown) {
                nlohmann::json doc = nlohmann::json::parse(alone(s));
                // The lone dump carries the real file name; for standard input the expected name
                // is "<stdin>".
                doc["file"] = s.name;
                want.push_back(doc);
            }
            // A single file is written as a bare object, several as an array, which is [] when all
            // of them fail.
            if (!several) want = want.at(0);
            EXPECT_EQ(nlohmann::json::parse(run.out), want);
        } else {
            std::string want;
            // Several files each get a blank line and a "File:" line before their dump; one file
            // gets neither. For tiny.obj, missing.obj and sample.obj that makes two headings, none
            // for the missing one.
            for (const Shown& s : c.shown) want += (several ? "\nFile: " + s.name + "\n" : "") + alone(s);
            EXPECT_EQ(run.out, want);
        }
    }
}

// A usage error is one line and the way to the help; nothing on stdout.
TEST(CommandLineTest, AUsageErrorIsOneLineAndTheWayToTheHelp) {
    testing_support::TempDir dir;
    const struct {
        Args args;
        std::string line;
    } cases[] = {
        {{"--frobnicate", "a.obj"}, "无法识别的选项 '--frobnicate'"},
        {{"--dump"}, "--dump 需要 FILE"},
        {{"a.obj", "--values"}, "--values 只能与 --dump 一起使用"},
        {{"--screenshot"}, "--screenshot 需要 PNG 路径"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Ran run = RunIn(dir.Path(""), c.args, "");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Compared whole, unlike the parse table's partial match, so anything extra on stderr
        // fails.
        EXPECT_EQ(run.err, "marrowscope: " + c.line + "\n用 --help 查看用法\n");
    }
}

// The picture's path never names the file the viewer opens, however it is named: the run is
// refused as a usage error before the viewer starts, and the file keeps its bytes.
TEST(CommandLineTest, AScreenshotIsNeverWrittenOverTheFileItShows) {
    testing_support::TempDir dir;
    const std::string object = dir.Fixture("tiny.obj");
    const std::string bytes = testing_coff::ReadFileBytes(object);
    // A hard link has a path of its own but is the same file, so comparing path text would miss
    // it.
    ASSERT_EQ(::link(object.c_str(), dir.Path("hard.obj").c_str()), 0);
    // The relative target is resolved from the link's own folder, so it reaches tiny.obj whatever
    // the current folder is.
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
        // Built here and not through RunIn, which treats a started viewer as a failure; two of
        // these cases must start it.
        std::vector<std::string> args = {"marrowscope", "--screenshot", c.png, object};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        bool started = false;
        ::testing::internal::CaptureStderr();
        // The callback only notes that it ran. Its 0 becomes the status, so the accepted cases
        // write no picture.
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
