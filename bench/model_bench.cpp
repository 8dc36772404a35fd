// The structure model on big objects made by llvm-mc: the whole `marrowscope --dump` process
// beside `llvm-readobj --file-headers --sections --symbols --relocations` of the same object in
// the same iterations (time ratio and the dump's peak memory against file size + 32 MiB), and, in
// process, building the model and finding the node under a byte.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "../tests/temp_dir.h"
#include "tree/structure_model.h"

namespace {

// The two objects: 60,000 sections, each with one relocation and its section symbol (two records:
// 120,000), and one section with 1,000,000 symbols.
enum Object { kManySections = 0, kManySymbols = 1 };

std::string Assembly(Object which) {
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
std::string FindTool(std::initializer_list<const char*> names) {
    for (const char* name : names)
        for (const char* dir : {"/usr/bin/", "/usr/lib/llvm-14/bin/"}) {
            const std::string path = std::string(dir) + name;
            if (::access(path.c_str(), X_OK) == 0) return path;
        }
    return {};
}

// The object's path, assembled once per run.
const std::string& ObjectPath(Object which) {
    static testing_support::TempDir dir;
    static std::string paths[2];
    std::string& path = paths[which];
    if (!path.empty()) return path;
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
Run RunProcess(const std::vector<std::string>& args) {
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

void BM_DumpBesideReadobj(benchmark::State& state) {
    const std::string& object = ObjectPath(static_cast<Object>(state.range(0)));
    const std::string readobj = FindTool({"llvm-readobj", "llvm-readobj-14"});
    if (object.empty() || readobj.empty()) {
        state.SkipWithError("llvm-mc or llvm-readobj is missing");
        return;
    }
    const std::vector<std::string> dump = {MARROWSCOPE_BIN, "--dump", object};
    const std::vector<std::string> reference = {readobj, "--file-headers", "--sections", "--symbols", "--relocations", object};
    double ours = 0, theirs = 0;
    long peak = 0;
    for (auto _ : state) {
        const Run a = RunProcess(dump);
        const Run b = RunProcess(reference);
        if (a.status != 0 || b.status != 0) {
            state.SkipWithError("a process failed");
            return;
        }
        state.SetIterationTime(a.seconds);
        ours += a.seconds;
        theirs += b.seconds;
        peak = std::max(peak, a.peakKiB);
    }
    const double fileMiB = static_cast<double>(std::filesystem::file_size(object)) / (1 << 20);
    state.counters["readobj_ms"] = 1000 * theirs / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / theirs;  // goal: <= 0.5
    state.counters["file_MiB"] = fileMiB;
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
    state.counters["budget_MiB"] = fileMiB + 32;  // goal: peak <= budget
}
BENCHMARK(BM_DumpBesideReadobj)->Arg(kManySections)->Arg(kManySymbols)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void BM_BuildModel(benchmark::State& state) {
    const std::vector<unsigned char> bytes = ReadAll(ObjectPath(static_cast<Object>(state.range(0))));
    for (auto _ : state) {
        StructureModel model(bytes);
        benchmark::DoNotOptimize(model.ProblemCount());
    }
}
BENCHMARK(BM_BuildModel)->Arg(kManySections)->Arg(kManySymbols)->Unit(benchmark::kMillisecond);

// The node under a byte, for bytes all over the file (the window asks on every caret move).
void BM_NodeAt(benchmark::State& state) {
    const std::vector<unsigned char> bytes = ReadAll(ObjectPath(static_cast<Object>(state.range(0))));
    const StructureModel model(bytes);
    std::mt19937 random(1);
    std::uniform_int_distribution<std::uint32_t> offset(0, static_cast<std::uint32_t>(bytes.size() - 1));
    for (auto _ : state) benchmark::DoNotOptimize(model.NodeAt(offset(random)));
}
BENCHMARK(BM_NodeAt)->Arg(kManySections)->Arg(kManySymbols);

}  // namespace

BENCHMARK_MAIN();
