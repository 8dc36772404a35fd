// The window on big objects made by llvm-mc (60,000 sections with 120,000 symbol records, and
// 1,000,000 symbols), in real Qt widgets on the offscreen platform with real painting:
// - Open to the first painted window, beside `llvm-readobj --file-headers --sections --symbols`
//   of the same object in the same iterations (goal: ratio <= 0.25);
// - the viewer process showing the object (--screenshot) with Symbol Table open and a record
//   picked: its peak memory (goal: <= 2 x file + 80 MiB);
// - in the tree, each followed by painting the window: opening "Symbol Table", End, Page Down and
//   a pick by a click (goal: each <= 16 ms), opening a record of the open table, another view of
//   the nodes with thousands of them open, and a filter typed into the filter box (or cleared
//   with Esc) until the window has painted the filtered tree (<= 100 ms after the last key).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "app/main_frame.h"
#include "app/zivavadade_app.h"
#include "big_objects.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_native.h"
#include "res/resources.h"
#include "tree/left_view.h"
#include "tree/structure_model.h"
#include "viewer_window.h"

namespace {

using bench::Object;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The one main window of the run, showing one of the objects.
struct Viewer : bench::ViewerWindow {
    int shown = -1;

    static Viewer& Get() {
        static Viewer v;
        v.Start();
        return v;
    }
    // Opens the object and paints the window, as the user sees it after File > Open.
    bool Open(Object which) {
        const std::string& path = bench::ObjectPath(which);
        if (path.empty() || !frame->OpenPath(path, "big.obj")) return false;
        QCoreApplication::sendPostedEvents();
        top->repaint();
        shown = which;
        return true;
    }
    bool Show(Object which) { return shown == which || Open(which); }
    // The window showing the object, or nullptr with the benchmark skipped.
    static Viewer* Showing(Object which, benchmark::State& state) {
        Viewer& v = Get();
        if (v.Show(which)) return &v;
        state.SkipWithError("llvm-mc is missing or the object did not open");
        return nullptr;
    }
    void Paint() {
        QCoreApplication::sendPostedEvents();
        top->repaint();
    }
    CLeftView& View() { return *frame->GetLeftView(); }
    // The rows of the tree with nothing open above Symbol Table: it and its records.
    QModelIndex SymbolTable() const { return tree->model()->index(2, 0); }
    QModelIndex Record(int n) const { return tree->model()->index(3 + n, 0); }
};

void BM_OpenToFirstPaint(benchmark::State& state) {
    const auto which = static_cast<Object>(state.range(0));
    const std::string& object = bench::ObjectPath(which);
    const std::string readobj = bench::FindTool({"llvm-readobj", "llvm-readobj-14"});
    if (object.empty() || readobj.empty()) {
        state.SkipWithError("llvm-mc or llvm-readobj is missing");
        return;
    }
    Viewer& v = Viewer::Get();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!v.Open(which)) {
            state.SkipWithError("the object did not open");
            return;
        }
        const double seconds = Since(start);
        const bench::Run reference = bench::RunProcess({readobj, "--file-headers", "--sections", "--symbols", object});
        state.SetIterationTime(seconds);
        ours += seconds;
        theirs += reference.seconds;
    }
    state.counters["readobj_ms"] = 1000 * theirs / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / theirs;  // goal: <= 0.25
}
BENCHMARK(BM_OpenToFirstPaint)->Arg(bench::kManySections)->Arg(bench::kManySymbols)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ViewerPeakMemory(benchmark::State& state) {
    const std::string& object = bench::ObjectPath(static_cast<Object>(state.range(0)));
    if (object.empty()) {
        state.SkipWithError("llvm-mc is missing");
        return;
    }
    // Symbol Table open and its first record whose name lies in the string table (its label is empty).
    const std::string node = "Symbol Table>";
    // A copy: the window of this process may hold the object itself open, and locked.
    const std::string copy = object + ".viewer.obj";
    std::filesystem::copy_file(object, copy, std::filesystem::copy_options::skip_existing);
    const std::string png = (std::filesystem::temp_directory_path() / "tree_view_bench.png").string();
    long peak = 0;
    for (auto _ : state) {
        const bench::Run run = bench::RunProcess({MARROWSCOPE_VIEWER, "--screenshot", png, copy, node});
        if (run.status != 0) {
            state.SkipWithError("the viewer failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakKiB);
    }
    std::filesystem::remove(png);
    const double fileMiB = static_cast<double>(std::filesystem::file_size(object)) / (1 << 20);
    state.counters["file_MiB"] = fileMiB;
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
    state.counters["budget_MiB"] = 2 * fileMiB + 80;  // goal: peak <= budget
}
BENCHMARK(BM_ViewerPeakMemory)->Arg(bench::kManySections)->Arg(bench::kManySymbols)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

enum Step { kExpand, kEnd, kPageDown, kPick, kOpenRecord };

// One step in the tree, by keys and clicks, then the window painted; what comes before the step
// is not timed.
void BM_TreeStep(benchmark::State& state) {
    const auto which = static_cast<Object>(state.range(0));
    const auto step = static_cast<Step>(state.range(1));
    Viewer* shown = Viewer::Showing(which, state);
    if (!shown) return;
    Viewer& v = *shown;
    QTableView* tree = v.tree;
    tree->setFocus();
    const QModelIndex symbols = v.SymbolTable();
    int pick = 0;
    for (auto _ : state) {
        // Before: Symbol Table current, collapsed for opening it, open for the others; its first
        // record current and closed for opening that.
        tree->setCurrentIndex(symbols);
        QTest::keyClick(tree, step == kExpand ? Qt::Key_Minus : Qt::Key_Plus);
        if (step == kPageDown || step == kOpenRecord) tree->setCurrentIndex(v.Record(0));
        if (step == kOpenRecord) QTest::keyClick(tree, Qt::Key_Minus);
        tree->scrollTo(tree->currentIndex());
        v.Paint();
        const QRect row = tree->visualRect(v.Record(1 + pick % 8));
        ++pick;

        const auto start = Clock::now();
        switch (step) {
        case kExpand: QTest::keyClick(tree, Qt::Key_Right); break;
        case kEnd: QTest::keyClick(tree, Qt::Key_End); break;
        case kPageDown: QTest::keyClick(tree, Qt::Key_PageDown); break;
        case kPick: QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, row.center()); break;
        case kOpenRecord:
            QTest::keyClick(tree, Qt::Key_Right);
            break;
        }
        v.Paint();
        state.SetIterationTime(Since(start));
    }
}
BENCHMARK(BM_TreeStep)
    ->ArgsProduct({{bench::kManySections, bench::kManySymbols}, {kExpand, kEnd, kPageDown, kPick, kOpenRecord}})
    ->ArgNames({"object", "step"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Another view of the same nodes shown with thousands of them open, as after a filter: Symbol
// Table and its first 10,000 records, made again in one go and painted.
void BM_TreeReset(benchmark::State& state) {
    Viewer* shown = Viewer::Showing(static_cast<Object>(state.range(0)), state);
    if (!shown) return;
    Viewer& v = *shown;
    CLeftView& view = v.View();
    const platform::TreeItem symbols = view.GetNextSiblingItem(view.GetNextSiblingItem(view.GetRootItem()));
    // The records first, while the closed table hides them: no rows come and go for them.
    std::vector<platform::TreeItem> open;
    for (platform::TreeItem record = view.GetChildItem(symbols); record && open.size() < 10000;
         record = view.GetNextSiblingItem(record))
        if (view.GetChildItem(record)) open.push_back(record);
    open.push_back(symbols);
    for (platform::TreeItem item : open) view.Expand(item, true);
    v.Paint();
    for (auto _ : state) {
        const auto start = Clock::now();
        view.SetView(nullptr);
        v.Paint();
        state.SetIterationTime(Since(start));
    }
    state.counters["open"] = static_cast<double>(open.size());
    for (auto it = open.rbegin(); it != open.rend(); ++it) view.Expand(*it, false);
    v.Paint();
}
BENCHMARK(BM_TreeReset)
    ->Arg(bench::kManySections)
    ->Arg(bench::kManySymbols)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// When the tree's viewport first paints the tree as wanted (the moment the user sees it), and
// when the window last paints anything before it stays still (what else moves on screen after).
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* viewport, std::function<bool()> wanted) : viewport_(viewport), wanted_(std::move(wanted)) {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        last_ = Clock::now();
        if (o == viewport_ && !painted_ && wanted_()) painted_ = last_;
        return false;
    }
    // Runs the event loop as the window's would until that paint and then until nothing has
    // painted for a while; false past the deadline.
    bool Wait() {
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (!painted_ && Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (Clock::now() - last_ < kStill && Clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return painted_.has_value();
    }
    Clock::time_point Painted() const { return *painted_; }
    Clock::time_point Still() const { return last_; }

private:
    static constexpr auto kStill = std::chrono::milliseconds(300);
    QWidget* viewport_;
    std::function<bool()> wanted_;
    std::optional<Clock::time_point> painted_;
    Clock::time_point last_;
};

using bench::KeyWatch;

// Keys typed into the widget faster than it takes them: all of them waiting in the queue.
void PostKeys(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c)));
    }
}

enum FilterAction { kType, kTypeSlowly, kEscape };

// Six keys typed into the filter box faster than it takes them (or each once the tree has been
// filtered for the text before it; or Esc in it after the filter), until
// the window has painted the filtered (or the whole) tree, through the window's own event loop:
// its posted walk, its timers and its paint. Timed from the last key, as the user waits
// (goal: <= 100 ms); keys_ms counts from the first key, still_ms from the last key to the last
// paint of anything in the window.
void BM_Filter(benchmark::State& state) {
    const auto which = static_cast<Object>(state.range(0));
    const auto action = static_cast<FilterAction>(state.range(1));
    Viewer* shown = Viewer::Showing(which, state);
    if (!shown) return;
    Viewer& v = *shown;
    QLineEdit* box = platform::qt::NativeOf(v.frame->GetLeftView())->Outer()->findChild<QLineEdit*>();
    const QString text = which == bench::kManySymbols ? QStringLiteral("_99999") : QStringLiteral("$s5999");
    const platform::TreeSource* whole = v.View().Source().get();
    const auto filtered = [&] { return !v.View().FilterPending() && &v.View().Shown() != whole; };
    const auto unfiltered = [&] { return &v.View().Shown() == whole; };
    // As the user left the tree before filtering it: Symbol Table open (a million rows for the
    // big one), its first record picked.
    CLeftView& view = v.View();
    const platform::TreeItem symbols = view.GetNextSiblingItem(view.GetNextSiblingItem(view.GetRootItem()));
    view.Expand(symbols, true);
    view.SelectItem(view.GetChildItem(symbols));
    box->setFocus();
    // No blinking cursor: it would paint the box for as long as one looks.
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    double keys = 0, still = 0;
    for (auto _ : state) {
        // Untimed: the filter Esc clears, or the keys before the last typed slowly.
        QString timed = text;
        if (action == kEscape) {
            v.View().SetFilterText(text.toStdString());
            while (v.View().FilterPending()) QCoreApplication::processEvents();
        } else if (action == kTypeSlowly) {
            for (QChar c : text.chopped(1)) {
                PostKeys(box, c);
                do QCoreApplication::processEvents();
                while (v.View().FilterPending());
            }
            timed = text.right(1);
        }
        v.Paint();
        PaintWatch watch(v.tree->viewport(), action == kEscape ? std::function<bool()>(unfiltered) : filtered);
        const KeyWatch last(box, action == kEscape ? 1 : static_cast<int>(timed.size()));
        const auto start = Clock::now();
        if (action == kEscape) {
            QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        } else {
            PostKeys(box, timed);
        }
        if (!watch.Wait()) {
            state.SkipWithError("the tree was not painted");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(watch.Painted() - last.Last()).count());
        keys += std::chrono::duration<double>(watch.Painted() - start).count();
        still += std::chrono::duration<double>(watch.Still() - last.Last()).count();
        v.View().SetFilterText({});
        v.Paint();
    }
    state.counters["keys_ms"] = 1000 * keys / static_cast<double>(state.iterations());
    state.counters["still_ms"] = 1000 * still / static_cast<double>(state.iterations());
    QApplication::setCursorFlashTime(flash);
    view.Expand(symbols, false);
    v.Paint();
}
BENCHMARK(BM_Filter)
    ->ArgsProduct({{bench::kManySections, bench::kManySymbols}, {kType, kTypeSlowly, kEscape}})
    ->ArgNames({"object", "action"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::qt::Install(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Viewer& v = Viewer::Get();
    v.app->DestroyMainFrame();
    return 0;
}
