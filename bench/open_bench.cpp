// Opening a large object file to the first painted window, in the real Qt widgets (offscreen; the
// window rendered by a real QPainter into a real QImage), each in a fresh process where the first
// touch of fresh memory counts, beside its references in the same run:
// - one sendfile of the same (cached) file into a fresh memory file: one copy of the bytes, inside
//   the kernel, into memory nothing outside can change;
// - two plain reads of it into two fresh heap blocks: what an image block plus an editor copy
//   cost when each is a fresh block.
// "own_ms" is the file's own cost: the open of the big file minus the open of a tiny one (the
// window, the fonts and the tree of 256 sections and symbols cost the same for both); the goal
// is own_over_sendfile <= 1.25. Peaks are the most memory a child held above where it started,
// the reference's memory file included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/main_frame.h"
#include "app/zivavadade_app.h"
#include "large_object.h"
#include "peak_memory.h"
#include "platform/qt/qt_backend.h"
#include "res/resources.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// What a child measured: the seconds of its step and the most memory it held meanwhile.
struct Measured {
    double seconds = 0;
    double peakBytes = 0;
};

void Report(const Measured& m) {
    std::printf("%.9f %.0f\n", m.seconds, m.peakBytes);
    std::fflush(stdout);
}

// Memory a step holds that resident memory does not show: the memory file's pages that are not
// mapped (those that are count in both).
double UnmappedMemoryFileBytes(int memfd) {
    if (memfd < 0) return 0;
    struct stat st {};
    if (::fstat(memfd, &st) != 0) return 0;
    return static_cast<double>(st.st_blocks) * 512 - static_cast<double>(bench::StatusBytes("RssShmem"));
}

// The whole Open: the load, the tree, the editor's copy, then the window painted.
int ChildOpen(int argc, char** argv, const std::string& path) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::qt::Install(argc, argv);
    res::Install();
    CZIVavadadeApp app;
    if (!app.InitInstance() || !app.GetMainFrame()) return 1;
    CMainFrame& frame = *app.GetMainFrame();
    QApplication::processEvents();
    QWidget* top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) top = w;
    if (!top) return 1;
    auto paint = [&] {
        QImage image(top->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        top->render(&painter);
    };
    paint();  // the empty window once, as a user sees it before File > Open
    bench::PeakMemory peak;
    peak.Mark();
    const auto a = Clock::now();
    if (!frame.OpenPath(path, FileNamePart(path))) return 1;
    QApplication::processEvents();
    paint();
    const auto b = Clock::now();
    Report({Seconds(b - a), static_cast<double>(peak.PeakAboveMark())});
    std::_Exit(0);  // the teardown is not measured
}

// A reference step on the file: opened, then timed and its peak counted from the construction.
class ReferenceStep {
public:
    explicit ReferenceStep(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size_ = static_cast<std::size_t>(st.st_size);
        peak_.Mark();
        start_ = Clock::now();
    }
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    std::size_t size() const { return size_; }
    // Reports the time and the peak, plus extraBytes held that resident memory does not show.
    int Done(double extraBytes) {
        const auto end = Clock::now();
        Report({Seconds(end - start_), static_cast<double>(peak_.PeakAboveMark()) + extraBytes});
        return 0;
    }

private:
    int fd_;
    std::size_t size_ = 0;
    bench::PeakMemory peak_;
    Clock::time_point start_;
};

// One sendfile of the file into a fresh memory file.
int ChildSendFile(const std::string& path) {
    ReferenceStep step(path);
    if (!step.ok()) return 1;
    const int memfd = ::memfd_create("bench", MFD_CLOEXEC);
    off_t offset = 0;
    for (std::size_t done = 0; done < step.size();) {
        const ssize_t got = ::sendfile(memfd, step.fd(), &offset, step.size() - done);
        if (got <= 0) return 1;
        done += static_cast<std::size_t>(got);
    }
    return step.Done(UnmappedMemoryFileBytes(memfd));
}

// Two plain reads of the file, each into a fresh block of its own.
int ChildTwoReads(const std::string& path) {
    ReferenceStep step(path);
    if (!step.ok()) return 1;
    for (int copy = 0; copy < 2; ++copy) {
        auto* block = static_cast<unsigned char*>(std::malloc(step.size() + 1));
        for (std::size_t done = 0; done < step.size();) {
            const ssize_t got = ::pread(step.fd(), block + done, step.size() - done, static_cast<off_t>(done));
            if (got <= 0) return 1;
            done += static_cast<std::size_t>(got);
        }
        benchmark::DoNotOptimize(block);
    }
    return step.Done(0);
}

// Runs this program again as a child doing one step, and reads what it measured.
Measured RunChild(const char* step, const std::string& path) {
    int out[2];
    if (::pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = "/proc/self/exe";
    char* args[] = {self.data(), const_cast<char*>("--child"), const_cast<char*>(step), const_cast<char*>(path.c_str()),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t got; (got = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(got));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Measured m;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "%lf %lf", &m.seconds, &m.peakBytes) != 2)
        m.seconds = -1;
    return m;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Per iteration: the open of a tiny object, then the open of the big one, one sendfile of it and
// two plain reads of it, in an order that rotates from one iteration to the next. On a virtual
// machine a process's fresh memory costs the most when the host has to back it first; memory
// that a process ending just before gave back is cheap. Rotating lets each step follow each of
// the others alike. The counters are medians over the iterations (a multiple of three).
void BM_OpenToFirstPaint(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    const std::string& tiny = bench::LargeObject(0);
    const std::string& big = bench::LargeObject(megabytes);
    std::vector<double> open, tinyOpen, own, send, reads, ratio, peakOpen, peakSend, peakReads;
    int turn = 0;
    for (auto _ : state) {
        const Measured t = RunChild("open", tiny);
        Measured o, s, r;
        for (int step = 0; step < 3; ++step) {
            switch ((turn + step) % 3) {
                case 0: o = RunChild("open", big); break;
                case 1: s = RunChild("sendfile", big); break;
                default: r = RunChild("reads", big); break;
            }
        }
        ++turn;
        if (t.seconds < 0 || o.seconds < 0 || s.seconds < 0 || r.seconds < 0) {
            state.SkipWithError("a child failed");
            return;
        }
        state.SetIterationTime(o.seconds);
        open.push_back(o.seconds);
        tinyOpen.push_back(t.seconds);
        own.push_back(o.seconds - t.seconds);
        send.push_back(s.seconds);
        reads.push_back(r.seconds);
        ratio.push_back((o.seconds - t.seconds) / s.seconds);
        peakOpen.push_back(o.peakBytes);
        peakSend.push_back(s.peakBytes);
        peakReads.push_back(r.peakBytes);
    }
    const double mib = 1 << 20;
    state.counters["open_ms"] = 1e3 * Median(open);
    state.counters["tiny_open_ms"] = 1e3 * Median(tinyOpen);
    state.counters["own_ms"] = 1e3 * Median(own);
    state.counters["sendfile_ms"] = 1e3 * Median(send);
    state.counters["two_reads_ms"] = 1e3 * Median(reads);
    // The median of the per-iteration ratios, and the ratio of the medians.
    state.counters["own_over_sendfile"] = Median(ratio);
    state.counters["median_own_over_median_sendfile"] = Median(own) / Median(send);
    state.counters["open_peak_MiB"] = Median(peakOpen) / mib;
    state.counters["sendfile_peak_MiB"] = Median(peakSend) / mib;
    state.counters["two_reads_peak_MiB"] = Median(peakReads) / mib;
}
BENCHMARK(BM_OpenToFirstPaint)->Arg(64)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenToFirstPaint)->Arg(1024)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        const std::string step = argv[2], path = argv[3];
        if (step == "open") return ChildOpen(argc, argv, path);
        if (step == "sendfile") return ChildSendFile(path);
        if (step == "reads") return ChildTwoReads(path);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
