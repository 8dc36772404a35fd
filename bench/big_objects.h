// Big objects made by llvm-mc once per run, and running a program beside another: what the
// benchmarks that measure against llvm-readobj share.
#pragma once

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../tests/temp_dir.h"

namespace bench {

// The two objects: 60,000 sections, each with one relocation and its section symbol (two records:
// 120,000), and one section with 1,000,000 symbols.
enum Object { kManySections = 0, kManySymbols = 1 };

inline std::string Assembly(Object which) {
    std::string s;
    if (which == kManySections) {
        for (int i = 0; i < 60000; ++i) {
            s += ".section .data$s" + std::to_string(i) + ",\"dw\"\n.Lb" + std::to_string(i) + ":\n";
            s += i ? ".long .Lb" + std::to_string(i - 1) + "\n" : ".long 0\n";
        }
    } else {
        s += ".text\n";
        for (int i = 0; i < 1000000; ++i) s += "symbol_" + std::to_string(i) + ":\n.byte 0\n";
    }
    return s;
}

// The tool's path, or "" when it is not installed.
inline std::string FindTool(std::initializer_list<const char*> names) {
    for (const char* name : names)
        for (const char* dir : {"/usr/bin/", "/usr/lib/llvm-14/bin/"}) {
            const std::string path = std::string(dir) + name;
            if (::access(path.c_str(), X_OK) == 0) return path;
        }
    return {};
}

// The object's path, assembled once per run; "" when llvm-mc is missing or fails.
inline const std::string& ObjectPath(Object which) {
    static testing_support::TempDir dir;
    static std::string paths[2];
    static bool tried[2] = {false, false};
    std::string& path = paths[which];
    if (tried[which]) return path;
    tried[which] = true;
    const std::string source = dir.Write(which == kManySections ? "sections.s" : "symbols.s", Assembly(which));
    path = dir.Path(which == kManySections ? "sections.obj" : "symbols.obj");
    const std::string mc = FindTool({"llvm-mc", "llvm-mc-14"});
    if (mc.empty()) return path = {};
    const std::string command = mc + " -filetype=obj -triple=x86_64-pc-windows-msvc " + source + " -o " + path;
    if (std::system(command.c_str()) != 0) path.clear();
    return path;
}

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    int status = -1;
};

// Runs argv with stdout and stderr to /dev/null; wall time and the child's peak resident memory.
inline Run RunProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Run run;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace bench
