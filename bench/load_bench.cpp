// Opening an object file (LoadObjectFile, then ReadWholeFile) beside a plain open + read() of
// the same file into a fresh buffer, for a real fixture and for a large synthetic object.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/load_notices.h"
#include "large_object.h"
#include "model/coff_image.h"

namespace {

// The build passes sources by absolute path, so the fixtures are found beside this file.
const std::string kSample =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/fixtures/sample.obj").string();

const std::string& PathFor(std::int64_t arg) { return arg == 0 ? kSample : bench::LargeObject(static_cast<int>(arg)); }

void BM_LoadAndReadWholeFile(benchmark::State& state) {
    const std::string& path = PathFor(state.range(0));
    auto image = std::make_unique<CoffImage>();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        if (!LoadObjectFile(*image, path)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(ReadWholeFile(*image));
        bytes += image->m_nWholeFileSize;
    }
    state.SetBytesProcessed(bytes);
}

void BM_PlainRead(benchmark::State& state) {
    const std::string& path = PathFor(state.range(0));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        ::fstat(fd, &st);
        const auto n = static_cast<std::size_t>(st.st_size);
        auto block = std::make_unique_for_overwrite<unsigned char[]>(n + 1);
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got = ::read(fd, block.get() + done, n - done);
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        ::close(fd);
        benchmark::DoNotOptimize(block.get());
        bytes += static_cast<std::int64_t>(done);
    }
    state.SetBytesProcessed(bytes);
}

// 0: tests/fixtures/sample.obj (1118 bytes); otherwise a synthetic object of that many MiB.
BENCHMARK(BM_LoadAndReadWholeFile)->Arg(0)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRead)->Arg(0)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
