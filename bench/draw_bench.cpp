// Hex editor costs that must not grow with the data: a full paint of a 1000 x 800 client for
// 1 KiB and for 256 MiB (row by row, and cell by cell with a selection), and SetData of 64 MiB
// against copying the same bytes.
#include "hexedit/hex_editor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "platform/headless.h"

namespace {

using namespace platform;

// A context with the headless metrics that draws nowhere: what is timed is DrawContents itself.
class NullContext : public DrawContext {
public:
    void FillSolidRect(const Rect& r, ColorRef c) override { sink_ += r.right + c; bk_ = c; }
    int SaveDC() override { return 1; }
    void RestoreDC(int) override {}
    Font* SelectFont(Font* font) override { Font* old = font_; font_ = font; return old; }
    void SetBoundsAccumulation(bool) override {}
    ColorRef SetTextColor(ColorRef c) override { ColorRef o = text_; text_ = c; return o; }
    ColorRef SetBkColor(ColorRef c) override { ColorRef o = bk_; bk_ = c; return o; }
    ColorRef GetTextColor() const override { return text_; }
    ColorRef GetBkColor() const override { return bk_; }
    void DrawText(std::string_view t, const Rect& r, unsigned) override {
        sink_ += t.size() + static_cast<unsigned char>(t.empty() ? 0 : t.back()) + r.top;
    }
    void TextOut(int x, int y, std::string_view t) override { sink_ += t.size() + x + y; }
    Size GetTextExtent(std::string_view t) override {
        return {headless::kCharWidth * static_cast<int>(t.size()), headless::kRowHeight};
    }
    int GetCharWidth(char) override { return headless::kCharWidth; }
    Rect GetClipBox() const override { return {0, 0, 1000, 800}; }
    void IntersectClipRect(const Rect&) override {}
    std::unique_ptr<DrawContext> CreateCompatible(Size) override {
        return std::make_unique<NullContext>();
    }
    void BitBlt(const Rect&, DrawContext&) override {}
    std::size_t sink_ = 0;

private:
    Font* font_ = nullptr;
    ColorRef text_ = 0;
    ColorRef bk_ = 0;
};

// One editor per data size for the whole run (building 256 MiB takes longer than the paints).
// Destroyed in main, while the platform they belong to still exists.
std::map<std::size_t, std::unique_ptr<CHexEditor>> g_editors;

CHexEditor& EditorWith(std::size_t bytes) {
    auto& slot = g_editors[bytes];
    if (!slot) {
        static const bool installed = (headless::Install(), true);
        (void)installed;
        slot = std::make_unique<CHexEditor>();
        CHexEditor& ed = *slot;
        ed.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, {0, 0, 1000, 800}, nullptr, 0);
        headless::SetClientSize(ed, 1000, 800);
        std::vector<unsigned char> data(bytes);
        for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 31);
        ed.m_nBytesPerRow = 16;
        ed.SetData(data.data(), static_cast<int>(bytes));
        headless::RunPosted();
    }
    return *slot;
}

// A full client of rows: 1 KiB from its start, large data from its middle.
CHexEditor& Prepared(std::size_t bytes, bool selection) {
    CHexEditor& ed = EditorWith(bytes);
    ed.m_nTopOffset = bytes / 16 > 120 ? static_cast<int>((bytes / 2) & ~std::size_t{15}) : 0;
    ed.UpdateScrollBars();
    ed.m_nCaretArea = 2;
    ed.m_nSelStart = selection ? ed.m_nTopOffset + 100 : -1;
    ed.m_nSelEnd = selection ? ed.m_nTopOffset + 600 : -1;
    return ed;
}

void Paint(benchmark::State& state, bool selection) {
    CHexEditor& ed = Prepared(static_cast<std::size_t>(state.range(0)), selection);
    NullContext dc;
    for (auto _ : state) {
        ed.DrawContents(dc);
        benchmark::DoNotOptimize(dc.sink_);
    }
    state.counters["rows"] = ed.m_nRowsVisible;
}

void BM_DrawRows(benchmark::State& state) { Paint(state, false); }
void BM_DrawSelectionCells(benchmark::State& state) { Paint(state, true); }
BENCHMARK(BM_DrawRows)->Arg(1 << 10)->Arg(256 << 20);
BENCHMARK(BM_DrawSelectionCells)->Arg(1 << 10)->Arg(256 << 20);

// The two sizes painted in turns, so that the load of a shared machine falls on both alike;
// the counter "ratio" is the 256 MiB paint's time over the 1 KiB one's.
void DrawRatio(benchmark::State& state, bool selection) {
    using Clock = std::chrono::steady_clock;
    CHexEditor& small = Prepared(1u << 10, selection);
    CHexEditor& large = Prepared(256u << 20, selection);
    NullContext dc;
    Clock::duration tSmall{}, tLarge{};
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int k = 0; k < 8; ++k) small.DrawContents(dc);
        const auto b = Clock::now();
        for (int k = 0; k < 8; ++k) large.DrawContents(dc);
        const auto c = Clock::now();
        tSmall += b - a;
        tLarge += c - b;
        benchmark::DoNotOptimize(dc.sink_);
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(tLarge).count() / std::chrono::duration<double>(tSmall).count();
}
void BM_DrawRowsRatio(benchmark::State& state) { DrawRatio(state, false); }
void BM_DrawSelectionCellsRatio(benchmark::State& state) { DrawRatio(state, true); }
BENCHMARK(BM_DrawRowsRatio);
BENCHMARK(BM_DrawSelectionCellsRatio);

constexpr std::size_t k64M = 64u << 20;

const std::vector<unsigned char>& Source() {
    static const std::vector<unsigned char> src = [] {
        std::vector<unsigned char> v(k64M);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<unsigned char>(i * 13);
        return v;
    }();
    return src;
}

// The editor keeps its own copy: a new block each time, the old one freed.
void BM_SetData64M(benchmark::State& state) {
    const auto& src = Source();
    CHexEditor editor;
    for (auto _ : state) {
        editor.SetData(src.data(), static_cast<int>(src.size()));
        benchmark::DoNotOptimize(editor.m_pBuffer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_SetData64M)->Unit(benchmark::kMillisecond);

// Copying into a block that is already mapped: the bare copy.
void BM_Memcpy64M(benchmark::State& state) {
    const auto& src = Source();
    std::vector<unsigned char> dst(src.size(), 1);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_Memcpy64M)->Unit(benchmark::kMillisecond);

// Copying into a fresh block each time, as any copy that owns its bytes must.
void BM_MallocMemcpy64M(benchmark::State& state) {
    const auto& src = Source();
    for (auto _ : state) {
        auto* dst = static_cast<unsigned char*>(std::malloc(src.size()));
        std::memcpy(dst, src.data(), src.size());
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
        std::free(dst);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_MallocMemcpy64M)->Unit(benchmark::kMillisecond);

// SetData and the bare copy in turns; "ratio" is SetData's time over the copy's.
void BM_SetDataOverMemcpy64M(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto& src = Source();
    std::vector<unsigned char> dst(src.size(), 1);
    CHexEditor editor;
    Clock::duration tSet{}, tCopy{};
    for (auto _ : state) {
        const auto a = Clock::now();
        editor.SetData(src.data(), static_cast<int>(src.size()));
        benchmark::DoNotOptimize(editor.m_pBuffer);
        const auto b = Clock::now();
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        const auto c = Clock::now();
        tSet += b - a;
        tCopy += c - b;
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(tSet).count() / std::chrono::duration<double>(tCopy).count();
}
BENCHMARK(BM_SetDataOverMemcpy64M)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_editors.clear();
    return 0;
}
