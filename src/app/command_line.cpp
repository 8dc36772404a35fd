#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <streambuf>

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
        return WriteOut([&](std::ostream& out) { return RunDump(cl.file, out, std::cerr, cl.dump); });
    case CommandLine::Action::UsageError:
        break;
    }
    std::cerr << "marrowscope: " << cl.error << "\n\n" << UsageText();
    return 2;
}
