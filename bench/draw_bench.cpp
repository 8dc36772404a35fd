// Hex editor costs that must not grow with the data: a full paint of a 1000 x 800 client for
// 1 KiB and for 256 MiB (row by row, and cell by cell with a selection), through the headless
// platform's own paint and through Qt's painter on a real image (offscreen); the cells of such
// a paint through the Qt device context beside the same cells drawn by Qt's drawText; and
// SetData of 64 MiB against copying the same bytes.
#include "hexedit/hex_editor.h"
#include "hexedit/layout.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/headless.h"
#include "platform/qt/qt_draw.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace platform;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;

// Where a paint goes: the headless window's own paint (a buffered context on its canvas), or
// Qt's painter on a screen-sized image, buffered the same way as a paint event is.
enum class Painter { kHeadless, kQt };

class QtScreen {
public:
    QtScreen() : image_(kWidth, kHeight, QImage::Format_RGB32), painter_(&image_) {}
    void Paint(CHexEditor& ed) {
        const Rect client{0, 0, kWidth, kHeight};
        qt::QtDrawContext screen(painter_, client, 1.0);
        CXTPBufferDC buffer(screen, client);
        ed.DrawContents(buffer);
    }

private:
    QImage image_;
    QPainter painter_;
};

QtScreen& Screen() {
    static QtScreen* screen = new QtScreen;  // kept to the end: it needs the application object
    return *screen;
}

void PaintWith(Painter p, CHexEditor& ed) {
    if (p == Painter::kQt) {
        Screen().Paint(ed);
    } else {
        ed.Invalidate(false);
        ed.UpdateWindow();
    }
}

// One editor per painter and data size for the whole run (building 256 MiB takes longer than
// the paints); each has the layout its painter's font gives. Destroyed in main, while the
// platform they belong to still exists.
std::map<std::pair<Painter, std::size_t>, std::unique_ptr<CHexEditor>> g_editors;

CHexEditor& EditorWith(Painter p, std::size_t bytes) {
    auto& slot = g_editors[{p, bytes}];
    if (!slot) {
        static const bool installed = (headless::Install(), true);
        (void)installed;
        slot = std::make_unique<CHexEditor>();
        CHexEditor& ed = *slot;
        ed.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, {0, 0, kWidth, kHeight}, nullptr, 0);
        headless::SetClientSize(ed, kWidth, kHeight);
        std::vector<unsigned char> data(bytes);
        for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 31);
        ed.m_nBytesPerRow = 16;
        ed.SetData(data.data(), static_cast<int>(bytes));
        headless::RunPosted();
        ed.m_bLayoutDirty = true;
        PaintWith(p, ed);
    }
    return *slot;
}

// A full client of rows: 1 KiB from its start, large data from its middle.
CHexEditor& Prepared(Painter p, std::size_t bytes, bool selection) {
    CHexEditor& ed = EditorWith(p, bytes);
    ed.m_nTopOffset = bytes / 16 > 120 ? static_cast<int>((bytes / 2) & ~std::size_t{15}) : 0;
    ed.UpdateScrollBars();
    ed.m_nCaretArea = 2;
    ed.m_nSelStart = selection ? ed.m_nTopOffset + 100 : -1;
    ed.m_nSelEnd = selection ? ed.m_nTopOffset + 600 : -1;
    return ed;
}

void Paint(benchmark::State& state, Painter p, bool selection) {
    CHexEditor& ed = Prepared(p, static_cast<std::size_t>(state.range(0)), selection);
    for (auto _ : state) PaintWith(p, ed);
    state.counters["rows"] = ed.m_nRowsVisible;
}

void BM_DrawRows(benchmark::State& state) { Paint(state, Painter::kHeadless, false); }
void BM_DrawSelectionCells(benchmark::State& state) { Paint(state, Painter::kHeadless, true); }
void BM_QtDrawRows(benchmark::State& state) { Paint(state, Painter::kQt, false); }
void BM_QtDrawSelectionCells(benchmark::State& state) { Paint(state, Painter::kQt, true); }
BENCHMARK(BM_DrawRows)->Arg(1 << 10)->Arg(256 << 20);
BENCHMARK(BM_DrawSelectionCells)->Arg(1 << 10)->Arg(256 << 20);
BENCHMARK(BM_QtDrawRows)->Arg(1 << 10)->Arg(256 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtDrawSelectionCells)->Arg(1 << 10)->Arg(256 << 20)->Unit(benchmark::kMicrosecond);

// The two sizes painted in turns, so that the load of a shared machine falls on both alike;
// the counter "ratio" is the 256 MiB paint's time over the 1 KiB one's.
void DrawRatio(benchmark::State& state, Painter p, bool selection) {
    using Clock = std::chrono::steady_clock;
    CHexEditor& small = Prepared(p, 1u << 10, selection);
    CHexEditor& large = Prepared(p, 256u << 20, selection);
    Clock::duration tSmall{}, tLarge{};
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int k = 0; k < 8; ++k) PaintWith(p, small);
        const auto b = Clock::now();
        for (int k = 0; k < 8; ++k) PaintWith(p, large);
        const auto c = Clock::now();
        tSmall += b - a;
        tLarge += c - b;
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(tLarge).count() / std::chrono::duration<double>(tSmall).count();
}
void BM_DrawRowsRatio(benchmark::State& state) { DrawRatio(state, Painter::kHeadless, false); }
void BM_DrawSelectionCellsRatio(benchmark::State& state) { DrawRatio(state, Painter::kHeadless, true); }
void BM_QtDrawRowsRatio(benchmark::State& state) { DrawRatio(state, Painter::kQt, false); }
void BM_QtDrawSelectionCellsRatio(benchmark::State& state) { DrawRatio(state, Painter::kQt, true); }
BENCHMARK(BM_DrawRowsRatio);
BENCHMARK(BM_DrawSelectionCellsRatio);
BENCHMARK(BM_QtDrawRowsRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtDrawSelectionCellsRatio)->Unit(benchmark::kMillisecond);

// A client full of the cells a paint with a selection draws one by one (57 rows of 16 hex cells
// and 16 character cells, half of them selected), in the editor's font: through the device
// context's TextOut, and in turns the same cells each drawn by Qt afresh, the background over
// the text's advance and drawText on the font's ascent. "ratio" is TextOut's time over drawText's.
void BM_QtCellsOverDrawText(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kRows = 57;
    LogFont lf;
    lf.height = -12;
    lf.faceName = "Courier New";
    Font font;
    font.CreateFontIndirect(lf);
    const QFont qfont = qt::QFontFor(lf);
    const ColorRef text[2] = {Rgb(0, 0, 0), Rgb(255, 255, 255)};
    const ColorRef back[2] = {Rgb(255, 255, 255), Rgb(0x33, 0x99, 0xFF)};
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    const Rect client{0, 0, kWidth, kHeight};
    auto throughContext = [&] {
        qt::QtDrawContext dc(painter, client, 1.0);
        dc.SelectFont(&font);
        for (int row = 0; row < kRows; ++row) {
            for (int col = 0; col < 16; ++col) {
                const auto b = static_cast<unsigned char>(row * 16 + col);
                const bool selected = row >= kRows / 4 && row < 3 * kRows / 4;
                dc.SetTextColor(text[selected]);
                dc.SetBkColor(back[selected]);
                const char hex[3] = {hexedit::kHexDigits[b >> 4], hexedit::kHexDigits[b & 15], ' '};
                dc.TextOut(80 + col * 21, row * 14, std::string_view(hex, 3));
                const char c = hexedit::CellChar(b);
                dc.TextOut(430 + col * 7, row * 14, std::string_view(&c, 1));
            }
        }
    };
    auto byDrawText = [&] {
        painter.save();
        painter.setFont(qfont);
        auto draw = [&](int x, int y, const QString& s, bool selected) {
            const QFontMetrics fm(qfont);
            painter.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()),
                             QColor(RedOf(back[selected]), GreenOf(back[selected]), BlueOf(back[selected])));
            painter.setPen(QColor(RedOf(text[selected]), GreenOf(text[selected]), BlueOf(text[selected])));
            painter.drawText(QPoint(x, y + fm.ascent()), s);
        };
        for (int row = 0; row < kRows; ++row) {
            for (int col = 0; col < 16; ++col) {
                const auto b = static_cast<unsigned char>(row * 16 + col);
                const bool selected = row >= kRows / 4 && row < 3 * kRows / 4;
                const char hex[3] = {hexedit::kHexDigits[b >> 4], hexedit::kHexDigits[b & 15], ' '};
                draw(80 + col * 21, row * 14, QString::fromLatin1(hex, 3), selected);
                const char c = hexedit::CellChar(b);
                draw(430 + col * 7, row * 14, QString(QLatin1Char(c)), selected);
            }
        }
        painter.restore();
    };
    Clock::duration tContext{}, tDrawText{};
    for (auto _ : state) {
        const auto a = Clock::now();
        throughContext();
        const auto b = Clock::now();
        byDrawText();
        const auto c = Clock::now();
        tContext += b - a;
        tDrawText += c - b;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["context_us"] = std::chrono::duration<double, std::micro>(tContext).count() / n;
    state.counters["drawtext_us"] = std::chrono::duration<double, std::micro>(tDrawText).count() / n;
    state.counters["ratio"] =
        std::chrono::duration<double>(tContext).count() / std::chrono::duration<double>(tDrawText).count();
}
BENCHMARK(BM_QtCellsOverDrawText)->Unit(benchmark::kMillisecond);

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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);  // fonts and painting for the Qt painter
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_editors.clear();
    return 0;
}
