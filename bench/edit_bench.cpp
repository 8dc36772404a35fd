// The editor's costs on a large buffer, in real Qt widgets (offscreen), each beside its
// reference in the same run:
// - Ctrl+C of 1, 16 and 64 MiB (the hex text and the raw bytes onto the system clipboard) beside
//   building the same text once with a plain loop, with the peak memory of both;
// - typing a character at the end of 1 KiB and of 512 MiB (after a Delete left room);
// - the first change of a file opened at 512 MiB, which makes the editor's own copy of the
//   snapshot it read until then, beside one plain copy of the same bytes into a fresh block.
#include "hexedit/hex_editor.h"
#include "large_object.h"
#include "peak_memory.h"
#include "platform/controls.h"
#include "platform/file.h"
#include "platform/native.h"
#include "platform/qt/qt_backend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <QApplication>
#include <QClipboard>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class BenchFrame : public platform::FrameWindow {
public:
    platform::StatusBar* GetMessageBar() override { return &status; }
    platform::StatusBar status;
};

// One window per data size for the whole run; destroyed in main while Qt still exists.
struct Window {
    BenchFrame frame;
    CHexEditor editor;
};
std::map<std::size_t, std::unique_ptr<Window>> g_windows;

CHexEditor& EditorWith(std::size_t bytes) {
    auto& slot = g_windows[bytes];
    if (!slot) {
        slot = std::make_unique<Window>();
        BenchFrame& frame = slot->frame;
        CHexEditor& ed = slot->editor;
        frame.Create(nullptr, "Marrowscope", platform::WS_OVERLAPPEDWINDOW | platform::WS_VISIBLE, {0, 0, 1000, 800},
                     nullptr, 0);
        platform::SetMainFrame(&frame);
        frame.status.CreateBar(&frame, platform::WS_CHILD | platform::WS_VISIBLE | platform::CBRS_BOTTOM,
                               platform::AFX_IDW_STATUS_BAR);
        const unsigned panes[] = {platform::ID_SEPARATOR, platform::ID_SEPARATOR};
        frame.status.SetIndicators(panes, 2);
        ed.Create(nullptr, nullptr, platform::WS_CHILD | platform::WS_VISIBLE, {0, 0, 900, 700}, &frame,
                  platform::AFX_IDW_PANE_FIRST + 1);
        frame.ShowWindow(platform::SW_SHOW);
        auto* data = static_cast<unsigned char*>(std::malloc(bytes));
        for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 31);
        ed.m_nBytesPerRow = 16;
        ed.SetData(data, static_cast<int>(bytes));
        std::free(data);
        ed.SetFocus();
        QApplication::processEvents();
    }
    platform::SetMainFrame(&slot->frame);
    return slot->editor;
}

// What Ctrl+C must at least do: build the hex text once, with a plain loop, in a fresh block.
void BuildTextOnce(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    auto* text = static_cast<char*>(std::malloc(3 * n + 1));
    for (std::size_t i = 0; i < n; ++i) {
        text[3 * i] = kDigits[bytes[i] >> 4];
        text[3 * i + 1] = kDigits[bytes[i] & 0xF];
        text[3 * i + 2] = ' ';
    }
    text[3 * n] = '\0';
    benchmark::DoNotOptimize(text);
    benchmark::ClobberMemory();
    std::free(text);
}

// Ctrl+C of the whole buffer with the caret in the hex column, and the reference, in turns (so
// the load of a shared machine falls on both alike). Counters: "ratio" is Ctrl+C's time over
// the reference's (goal: <= 2); the peaks are the most memory either held above where it
// started, "peak_over_text" Ctrl+C's peak over the size of the text and "peak_over_file" over
// the bytes copied (goal: <= 4, the text and the bytes themselves).
void BM_CtrlC(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0)) << 20;
    CHexEditor& ed = EditorWith(n);
    bench::PeakMemory peak;
    Clock::duration tCopy{}, tRef{};
    std::int64_t peakCopy = 0, peakRef = 0;
    for (auto _ : state) {
        QGuiApplication::clipboard()->clear();
        ed.m_nCaretArea = 2;
        ed.m_nSelStart = 0;
        ed.m_nSelEnd = ed.m_nDataSize;
        peak.Mark();
        const auto a = Clock::now();
        ed.OnCommand(platform::ID_EDIT_COPY);
        const auto b = Clock::now();
        peakCopy = std::max(peakCopy, peak.PeakAboveMark());
        QGuiApplication::clipboard()->clear();
        peak.Mark();
        const auto c = Clock::now();
        BuildTextOnce(ed.m_pBuffer, n);
        const auto d = Clock::now();
        peakRef = std::max(peakRef, peak.PeakAboveMark());
        tCopy += b - a;
        tRef += d - c;
    }
    const double text = static_cast<double>(3 * n + 1);
    state.counters["ctrl_c_ms"] = 1e3 * Seconds(tCopy) / static_cast<double>(state.iterations());
    state.counters["reference_ms"] = 1e3 * Seconds(tRef) / static_cast<double>(state.iterations());
    state.counters["ratio"] = Seconds(tCopy) / Seconds(tRef);
    state.counters["peak_MiB"] = static_cast<double>(peakCopy) / (1 << 20);
    state.counters["reference_peak_MiB"] = static_cast<double>(peakRef) / (1 << 20);
    state.counters["peak_over_text"] = static_cast<double>(peakCopy) / text;
    state.counters["peak_over_file"] = static_cast<double>(peakCopy) / static_cast<double>(n);
}
BENCHMARK(BM_CtrlC)->Arg(1)->Arg(16)->Arg(64)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One typed hex digit at the end position, which appends a byte; a Backspace (untimed) first
// gives it the room. The caret stands at the end, in view.
Clock::duration TypeAtEnd(CHexEditor& ed) {
    ed.m_nCaretOffset = ed.m_nDataSize;
    ed.m_nCaretArea = 2;
    platform::DeliverChar(ed, 8, 1, 0);
    QApplication::processEvents();
    const auto a = Clock::now();
    platform::DeliverChar(ed, '7', 1, 0);
    const auto b = Clock::now();
    QApplication::processEvents();
    return b - a;
}

CHexEditor& AtTheEnd(std::size_t bytes) {
    CHexEditor& ed = EditorWith(bytes);
    ed.SetSelection(-1, -1);
    ed.OnKeyDown(platform::VK_END, 1, 0);
    ed.m_nCaretOffset = ed.m_nDataSize;
    ed.m_nTopOffset = std::max(0, (ed.m_nDataSize / 16 - 10) * 16);
    ed.UpdateScrollBars();
    return ed;
}

// The two sizes typed at in turns; "ratio" is the 512 MiB key's time over the 1 KiB one's, and
// "peak_MiB" the most memory a key at 512 MiB held above where it started.
void BM_TypeAtEnd(benchmark::State& state) {
    CHexEditor& small = AtTheEnd(1u << 10);
    CHexEditor& large = AtTheEnd(512u << 20);
    bench::PeakMemory peak;
    Clock::duration tSmall{}, tLarge{};
    std::int64_t peakLarge = 0;
    for (auto _ : state) {
        tSmall += TypeAtEnd(small);
        peak.Mark();
        tLarge += TypeAtEnd(large);
        peakLarge = std::max(peakLarge, peak.PeakAboveMark());
    }
    state.counters["small_ms"] = 1e3 * Seconds(tSmall) / static_cast<double>(state.iterations());
    state.counters["large_ms"] = 1e3 * Seconds(tLarge) / static_cast<double>(state.iterations());
    state.counters["ratio"] = Seconds(tLarge) / Seconds(tSmall);
    state.counters["peak_MiB"] = static_cast<double>(peakLarge) / (1 << 20);
}
BENCHMARK(BM_TypeAtEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

// A hex digit typed at offset 0 of a freshly opened 512 MiB file, and the reference in turns.
// "ratio" is the key's time over the copy's; both write fresh memory of the same size.
void BM_FirstChange(benchmark::State& state) {
    const std::string& path = bench::LargeObject(512);
    CHexEditor& ed = EditorWith(1);
    Clock::duration tKey{}, tCopy{};
    for (auto _ : state) {
        platform::File file;
        if (!file.Open(path)) {
            state.SkipWithError("the object cannot be opened");
            return;
        }
        platform::FileBytes bytes = file.ReadAll(file.GetLength());
        ed.SetData(bytes.get(), static_cast<int>(bytes.size()));
        ed.m_nCaretOffset = 0;
        ed.m_nCaretArea = 2;
        QApplication::processEvents();
        const auto a = Clock::now();
        platform::DeliverChar(ed, '7', 1, 0);
        const auto b = Clock::now();
        QApplication::processEvents();
        ed.ClearData();

        const auto c = Clock::now();
        auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size()));
        std::memcpy(copy, bytes.get(), bytes.size());
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        const auto d = Clock::now();
        std::free(copy);
        tKey += b - a;
        tCopy += d - c;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_key_ms"] = 1e3 * Seconds(tKey) / n;
    state.counters["plain_copy_ms"] = 1e3 * Seconds(tCopy) / n;
    state.counters["ratio"] = Seconds(tKey) / Seconds(tCopy);
}
BENCHMARK(BM_FirstChange)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::qt::Install(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::SetMainFrame(nullptr);
    g_windows.clear();
    return 0;
}
