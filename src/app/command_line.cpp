#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <streambuf>
#include <string_view>

#include <getopt.h>
#include <unistd.h>

#include "app/usage.h"
#include "platform/file.h"
#include "tree/dump.h"

namespace {

// Standard output with every write checked. A reader that went away (`| head -1`) ends the
// program as SIGPIPE does, quietly and with the status a shell expects, even where SIGPIPE was
// left ignored; any other failure (a full disk, a closed descriptor) is kept for Error() and
// the rest of the output dropped.
class CheckedStdout final : public std::streambuf {
public:
    CheckedStdout() { setp(buffer_, buffer_ + sizeof buffer_); }
    ~CheckedStdout() override { Flush(); }
    CheckedStdout(const CheckedStdout&) = delete;
    CheckedStdout& operator=(const CheckedStdout&) = delete;

    // Writes out what is buffered; the errno of the first failure, 0 when every byte went out.
    int Flush() {
        Write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_;
    }

protected:
    int_type overflow(int_type c) override {
        if (Flush() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // Large blocks (the dump writes 1 MiB at a time) go out without a copy.
        if (n < static_cast<std::streamsize>(sizeof buffer_)) return std::streambuf::xsputn(s, n);
        if (Flush() != 0) return 0;
        Write(s, static_cast<std::size_t>(n));
        return error_ == 0 ? n : 0;
    }
    int sync() override { return Flush() == 0 ? 0 : -1; }

private:
    void Write(const char* data, std::size_t n) {
        while (n > 0 && error_ == 0) {
            const ssize_t done = ::write(STDOUT_FILENO, data, std::min<std::size_t>(n, 1 << 30));
            if (done < 0 && errno == EINTR) continue;
            if (done < 0 && errno == EPIPE) EndAsSigpipe();
            if (done <= 0) {
                error_ = done < 0 ? errno : EIO;
                break;
            }
            data += done;
            n -= static_cast<std::size_t>(done);
        }
    }
    [[noreturn]] static void EndAsSigpipe() {
        std::signal(SIGPIPE, SIG_DFL);
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
        ::raise(SIGPIPE);
        ::_exit(128 + SIGPIPE);
    }

    char buffer_[1 << 16];
    int error_ = 0;
};

using Args = std::vector<std::string>;

CommandLine Error(std::string what) {
    CommandLine cl;
    cl.error = std::move(what);
    return cl;
}

// What getopt_long returns for each option. The long ones lie above every character, so that
// after a '?' optopt tells an option given an argument it takes none (its value) from an unknown
// short option (its character) and an unknown long one (0).
enum Option : int { kHelp = 'h', kDump = 256, kValues, kJson, kMember, kScreenshot, kVersion };

constexpr option kLongOptions[] = {
    {"dump", no_argument, nullptr, kDump},
    {"values", no_argument, nullptr, kValues},
    {"json", no_argument, nullptr, kJson},
    {"member", required_argument, nullptr, kMember},
    {"screenshot", required_argument, nullptr, kScreenshot},
    {"version", no_argument, nullptr, kVersion},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// The options that choose what the program does; a command line has one of them at most.
struct Mode {
    int option;
    CommandLine::Action action;
    const char* name;
};

constexpr Mode kModes[] = {
    {kDump, CommandLine::Action::Dump, "--dump"},
    {kScreenshot, CommandLine::Action::Screenshot, "--screenshot"},
    {kVersion, CommandLine::Action::Version, "--version"},
    {kHelp, CommandLine::Action::Help, "--help"},
};

std::string Quoted(std::string_view text) { return "'" + platform::EscapeForTerminal(text) + "'"; }

// What getopt_long refused: arg is the argument it was reading, optopt what it says of it.
std::string Refused(std::string_view arg, int optopt) {
    if (optopt >= kDump)
        for (const option& o : kLongOptions)
            if (o.name && o.val == optopt) return std::string("选项 --") + o.name + " 不带参数";
    if (optopt != 0) return "无法识别的选项 " + Quoted(std::string("-") + static_cast<char>(optopt));
    // A long option that is none of ours, or the start of several.
    const std::string_view name = arg.substr(2, arg.find('=') - 2);
    std::string candidates;
    for (const option& o : kLongOptions)
        if (o.name && !name.empty() && std::string_view(o.name).starts_with(name))
            candidates += (candidates.empty() ? "--" : "、--") + std::string(o.name);
    if (candidates.find("、") != std::string::npos) return "选项 " + Quoted(arg) + " 有歧义：可以是 " + candidates;
    return "无法识别的选项 " + Quoted(arg);
}

}  // namespace

CommandLine ParseCommandLine(const Args& args) {
    // getopt_long wants writable strings: it gets copies, and the caller's argv stays as it was.
    Args copies = args;
    copies.insert(copies.begin(), "marrowscope");
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    CommandLine cl;
    cl.action = CommandLine::Action::Window;
    const char* mode = nullptr;        // the option that chose the action
    const char* dumpOption = nullptr;  // the first of --values, --json and --member
    int options = 0;
    Args operands;
    // '-': operands in their place among the options, whatever POSIXLY_CORRECT says; ':': a
    // missing argument apart from an unknown option. 0 starts getopt afresh.
    optind = 0;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv.data(), "-:h", kLongOptions, nullptr)) != -1;) {
        if (c == 1) {
            operands.emplace_back(optarg);
            continue;
        }
        ++options;
        if (c == kValues || c == kJson) {
            (c == kValues ? cl.dump.values : cl.dump.json) = true;
            if (!dumpOption) dumpOption = c == kValues ? "--values" : "--json";
            continue;
        }
        if (c == kMember) {
            if (!cl.dump.member.empty()) return Error("--member 只能给一次");
            if (!*optarg) return Error("--member 需要成员名或 #N");
            cl.dump.member = optarg;
            if (!dumpOption) dumpOption = "--member";
            continue;
        }
        if (c == ':') return Error(optopt == kMember ? "--member 需要成员名或 #N" : "--screenshot 需要 PNG 路径");
        const Mode* chosen =
            std::find_if(std::begin(kModes), std::end(kModes), [c](const Mode& m) { return m.option == c; });
        if (chosen == std::end(kModes)) return Error(Refused(argv[optind - 1], optopt));
        if (mode == chosen->name && c == kScreenshot) return Error("--screenshot 只能给一次");
        if (mode && mode != chosen->name) return Error(std::string(mode) + " 和 " + chosen->name + " 不能同时使用");
        if (c == kScreenshot) cl.png = optarg;
        cl.action = chosen->action;
        mode = chosen->name;
    }
    for (int i = optind; i < argc; ++i) operands.emplace_back(argv[i]);

    switch (cl.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        if (options > 1 || !operands.empty()) return Error(std::string(mode) + " 不带其他参数");
        return cl;
    case CommandLine::Action::Dump:
        if (cl.dump.values && cl.dump.json) return Error("--values 和 --json 不能同时使用");
        if (operands.empty()) return Error("--dump 需要 FILE");
        cl.files = std::move(operands);
        return cl;
    default:
        break;
    }
    if (dumpOption) return Error(std::string(dumpOption) + " 只能与 --dump 一起使用");
    if (cl.action == CommandLine::Action::Screenshot) {
        if (operands.size() > 2) return Error("--screenshot 只接受 PNG、FILE 和 NODE");
        if (operands.size() == 2) cl.node = operands[1];
    } else if (operands.size() > 1) {
        return Error("窗口只能打开一个 FILE");
    }
    if (!operands.empty()) cl.file = operands[0];
    if (cl.file == "-") return Error("标准输入（-）只能用于 --dump");
    return cl;
}

namespace {

// What --help, --version and --dump write to standard output, then the status: 1 after saying
// so on stderr when the output could not be written whole.
int WriteOut(const std::function<int(std::ostream& out)>& write) {
    CheckedStdout buffer;
    std::ostream out(&buffer);
    int status = write(out);
    if (const int error = buffer.Flush(); error != 0) {
        std::cerr << "写入输出时出错：" << platform::ErrorText(error) << '\n';
        status = 1;
    }
    return status;
}

}  // namespace

int RunCommandLine(int argc, char** argv, const RunViewer& runViewer) {
    const CommandLine cl = ParseCommandLine(Args(argv + 1, argv + argc));
    switch (cl.action) {
    case CommandLine::Action::Screenshot:
        // The viewer never writes the file it opens, whatever name the picture's path gives it.
        if (platform::SameFile(cl.png, cl.file)) {
            std::cerr << "marrowscope: 图像的路径就是要打开的文件，不会写入：'" << platform::EscapeForTerminal(cl.png)
                      << "'\n";
            return 2;
        }
        return runViewer(cl);
    case CommandLine::Action::Window:
        return runViewer(cl);
    case CommandLine::Action::Help:
        return WriteOut([](std::ostream& out) {
            out << UsageText();
            return 0;
        });
    case CommandLine::Action::Version:
        return WriteOut([](std::ostream& out) {
            out << VersionText();
            return 0;
        });
    case CommandLine::Action::Dump:
        return WriteOut([&](std::ostream& out) { return RunDump(cl.files, out, std::cerr, cl.dump); });
    case CommandLine::Action::UsageError:
        break;
    }
    std::cerr << "marrowscope: " << cl.error << '\n' << kSeeHelpText << '\n';
    return 2;
}
