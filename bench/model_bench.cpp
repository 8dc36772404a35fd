// The structure model on big objects made by llvm-mc: the whole `marrowscope --dump` process
// beside `llvm-readobj --file-headers --sections --symbols --relocations` of the same object in
// the same iterations (time ratio and the dump's peak memory against file size + 32 MiB), and, in
// process, building the model, writing its JSON, finding the node under a byte, and filtering it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "big_objects.h"
#include "tree/dump.h"
#include "tree/structure_matcher.h"
#include "tree/structure_model.h"
#include "tree/tree_query.h"

namespace {

using bench::FindTool;
using bench::kManySections;
using bench::kManySymbols;
using bench::Object;
using bench::ObjectPath;
using bench::Run;
using bench::RunProcess;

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
    const auto bytes = platform::SharedBytes::Copy(ReadAll(ObjectPath(static_cast<Object>(state.range(0)))));
    for (auto _ : state) {
        StructureModel model(bytes);
        benchmark::DoNotOptimize(model.ProblemCount());
    }
}
BENCHMARK(BM_BuildModel)->Arg(kManySections)->Arg(kManySymbols)->Unit(benchmark::kMillisecond);

// The whole `--dump --json` document, written to a stream that only counts it.
void BM_ModelJson(benchmark::State& state) {
    const auto bytes = platform::SharedBytes::Copy(ReadAll(ObjectPath(static_cast<Object>(state.range(0)))));
    const StructureModel model(bytes);
    struct Counter : std::streambuf {
        std::size_t n = 0;
        std::streamsize xsputn(const char*, std::streamsize count) override {
            n += static_cast<std::size_t>(count);
            return count;
        }
        int overflow(int c) override {
            if (c != traits_type::eof()) ++n;
            return c;
        }
    } counter;
    std::ostream out(&counter);
    for (auto _ : state) WriteModelJson(model, "object.obj", out);
    state.counters["out_MiB"] = static_cast<double>(counter.n) / static_cast<double>(state.iterations()) / (1 << 20);
}
BENCHMARK(BM_ModelJson)->Arg(kManySections)->Arg(kManySymbols)->Unit(benchmark::kMillisecond);

// The node under a byte, for bytes all over the file (the window asks on every caret move).
void BM_NodeAt(benchmark::State& state) {
    const auto bytes = platform::SharedBytes::Copy(ReadAll(ObjectPath(static_cast<Object>(state.range(0)))));
    const StructureModel model(bytes);
    std::mt19937 random(1);
    std::uniform_int_distribution<std::uint32_t> offset(0, static_cast<std::uint32_t>(bytes.size() - 1));
    for (auto _ : state) benchmark::DoNotOptimize(model.NodeAt(offset(random)));
}
BENCHMARK(BM_NodeAt)->Arg(kManySections)->Arg(kManySymbols);

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The filtered source for a text few nodes hold, made over the whole model as the tree pane makes
// it, beside a plain walk over every node (its label and value left unmade) and the filter that
// makes every node's texts, in the same run. Goal: well under 100 ms.
void BM_FilterModel(benchmark::State& state) {
    const auto which = static_cast<Object>(state.range(0));
    const auto model = std::make_shared<const StructureModel>(platform::SharedBytes::Copy(ReadAll(ObjectPath(which))));
    const char* text = which == kManySymbols ? "symbol_99999" : "$s5999";
    double walk = 0, texts = 0;
    std::size_t matches = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const FilteredSource filtered(model, std::make_unique<StructureMatcher>(*model, text));
        state.SetIterationTime(Seconds(start));
        matches = filtered.MatchCount();
        start = std::chrono::steady_clock::now();
        std::size_t nodes = 0;
        model->Walk([&](platform::TreeSource::Id, int) { ++nodes; });
        benchmark::DoNotOptimize(nodes);
        walk += Seconds(start);
        start = std::chrono::steady_clock::now();
        const FilteredSource byTexts(model, text);
        texts += Seconds(start);
        if (byTexts.MatchCount() != matches) state.SkipWithError("the two filters differ");
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["walk_ms"] = 1000 * walk / n;
    state.counters["texts_ms"] = 1000 * texts / n;
}
BENCHMARK(BM_FilterModel)
    ->Arg(kManySections)
    ->Arg(kManySymbols)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
