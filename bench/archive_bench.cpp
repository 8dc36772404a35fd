// The window on the libraries of bench/make_bench_archives.py (an import library of 20,000
// members, a static library of 1 GiB with 100,000 members), in real Qt widgets on the offscreen
// platform with real painting, and the structure model over them:
// - opening the library in the window until it has painted, with the peak resident memory
//   above what was resident before (goal: <= file + 80 MiB);
// - in the tree, each followed by painting the window: opening "Members", and opening one
//   member's tree, a different member each time, spread over the whole library (goal: each
//   <= 16 ms);
// - a filter over all members typed into the filter box: from the last key to the first paint
//   of the tree with results (goal: <= 100 ms), done_ms until the whole library is filtered;
// - the model's filtered source for the same text, in process.
// The libraries are made once into the bench's scratch folder (bench/archives in the build).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "archives.h"
#include "peak_memory.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_native.h"
#include "res/resources.h"
#include "tree/left_view.h"
#include "tree/structure_matcher.h"
#include "tree/structure_model.h"
#include "tree/tree_query.h"
#include "viewer_window.h"

namespace {

using bench::Library;
using Clock = std::chrono::steady_clock;
using platform::TreeItem;
using platform::TreeSource;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
double Between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// A text only the last member holds, for the filter: found last by a walk from the start.
QString RareText(Library which) {
    return which == bench::kImports ? QStringLiteral("BenchImport_19999") : QStringLiteral("bench_helper_0099999");
}

// The one main window of the run, showing one of the libraries.
struct Viewer : bench::ViewerWindow {
    int shown = -1;

    static Viewer& Get() {
        static Viewer v;
        v.Start();
        return v;
    }
    void Paint() {
        QCoreApplication::sendPostedEvents();
        top->repaint();
    }
    // Opens the library and paints the window, as the user sees it after File > Open.
    bool Open(Library which) {
        const std::string& path = bench::LibraryPath(which);
        if (path.empty() || !frame->OpenPath(path, bench::LibraryName(which))) return false;
        Paint();
        shown = which;
        return true;
    }
    // The window showing the library, or nullptr with the benchmark skipped.
    static Viewer* Showing(Library which, benchmark::State& state) {
        Viewer& v = Get();
        if (v.shown == which || v.Open(which)) return &v;
        state.SkipWithError("the set-up failed (bench/make_bench_archives.py) or the library did not open");
        return nullptr;
    }
    CLeftView& View() { return *frame->GetLeftView(); }
    // The top-level node labelled "Members", every top-level node closed; nullptr when there is
    // none (and the benchmark skipped, when state is given).
    TreeItem Members(benchmark::State* state = nullptr) {
        CLeftView& view = View();
        TreeItem members = nullptr;
        for (TreeItem item = view.GetRootItem(); item; item = view.GetNextSiblingItem(item)) {
            view.Expand(item, false);
            if (!members && view.GetItemText(item) == "Members") members = item;
        }
        Paint();
        if (!members && state)
            state->SkipWithError(
                ("no top-level \"Members\" node: the tree starts with \"" + view.GetItemText(view.GetRootItem()) + "\"")
                    .c_str());
        return members;
    }
    // Picks item as the user would and scrolls to it, untimed.
    void Pick(TreeItem item) {
        View().SelectItem(item);
        tree->scrollTo(tree->currentIndex());
        Paint();
    }
};

void BM_OpenArchive(benchmark::State& state) {
    const auto which = static_cast<Library>(state.range(0));
    Viewer& v = Viewer::Get();
    bench::PeakMemory peak;
    std::int64_t highest = 0;
    for (auto _ : state) {
        peak.Mark();
        const auto start = Clock::now();
        if (!v.Open(which)) {
            state.SkipWithError("the set-up failed (bench/make_bench_archives.py) or the library did not open");
            return;
        }
        state.SetIterationTime(Since(start));
        highest = std::max(highest, peak.PeakAboveMark());
    }
    const double fileMiB = static_cast<double>(std::filesystem::file_size(bench::LibraryPath(which))) / (1 << 20);
    state.counters["file_MiB"] = fileMiB;
    state.counters["peak_MiB"] = static_cast<double>(highest) / (1 << 20);
    state.counters["budget_MiB"] = fileMiB + 80;  // goal: peak <= budget
}
BENCHMARK(BM_OpenArchive)
    ->Arg(bench::kImports)
    ->Arg(bench::kStatic)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// "Members" opened by a key (Right) on it, closed, and the window painted.
void BM_ExpandMembers(benchmark::State& state) {
    Viewer* shown = Viewer::Showing(static_cast<Library>(state.range(0)), state);
    if (!shown) return;
    Viewer& v = *shown;
    const TreeItem members = v.Members(&state);
    if (!members) return;
    v.tree->setFocus();
    for (auto _ : state) {
        v.View().Expand(members, false);
        v.Pick(members);
        const auto start = Clock::now();
        QTest::keyClick(v.tree, Qt::Key_Right);
        v.Paint();
        state.SetIterationTime(Since(start));
    }
    state.counters["members"] = v.View().Shown().ChildCount(v.View().IdOf(members));
    v.View().Expand(members, false);
    v.Paint();
}
BENCHMARK(BM_ExpandMembers)->Arg(bench::kImports)->Arg(bench::kStatic)->UseManualTime()->Unit(benchmark::kMillisecond);

// One member's tree opened by a key (Right) on it, "Members" open, and the window painted: a
// member not opened before each time (a stride prime to the count walks all of them).
void BM_OpenMember(benchmark::State& state) {
    Viewer* shown = Viewer::Showing(static_cast<Library>(state.range(0)), state);
    if (!shown) return;
    Viewer& v = *shown;
    const TreeItem members = v.Members(&state);
    if (!members) return;
    CLeftView& view = v.View();
    view.Expand(members, true);
    v.Paint();
    const TreeSource::Id membersId = view.IdOf(members);
    const std::uint32_t count = view.Shown().ChildCount(membersId);
    if (count == 0) {
        state.SkipWithError("\"Members\" has no members");
        return;
    }
    v.tree->setFocus();
    std::uint64_t next = count / 2;
    for (auto _ : state) {
        const TreeItem member = view.ItemOf(view.Shown().Child(membersId, static_cast<std::uint32_t>(next % count)));
        next += 7919;
        v.Pick(member);
        const auto start = Clock::now();
        QTest::keyClick(v.tree, Qt::Key_Right);
        v.Paint();
        state.SetIterationTime(Since(start));
        view.Expand(member, false);
    }
    state.counters["members"] = count;
    view.Expand(members, false);
    v.Paint();
}
BENCHMARK(BM_OpenMember)->Arg(bench::kImports)->Arg(bench::kStatic)->UseManualTime()->Unit(benchmark::kMillisecond);

// Paints of the window as the event loop runs: the first of the tree's viewport for which
// `wanted` holds, each time one is wanted.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* viewport, std::vector<std::function<bool()>> wanted)
        : viewport_(viewport), wanted_(std::move(wanted)), painted_(wanted_.size()) {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o == viewport_)
            for (std::size_t i = 0; i < wanted_.size(); ++i)
                if (!painted_[i] && wanted_[i]()) painted_[i] = Clock::now();
        return false;
    }
    // Runs the event loop until every wanted paint has come; false past the deadline.
    bool Wait() {
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (!painted_.back() && Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return painted_.back().has_value();
    }
    bool Has(std::size_t i) const { return painted_[i].has_value(); }
    Clock::time_point Painted(std::size_t i) const { return *painted_[i]; }

private:
    QWidget* viewport_;
    std::vector<std::function<bool()>> wanted_;
    std::vector<std::optional<Clock::time_point>> painted_;
};

using bench::KeyWatch;

// The text typed into the filter box faster than it takes it, "Members" open (if there is one)
// as the user left it, through the window's own event loop (its posted walk, its timers, its paint). Timed from
// the last key to the first paint of the tree showing results; done_ms until it shows the
// filter finished.
void BM_FilterMembers(benchmark::State& state) {
    const auto which = static_cast<Library>(state.range(0));
    Viewer* shown = Viewer::Showing(which, state);
    if (!shown) return;
    Viewer& v = *shown;
    CLeftView& view = v.View();
    // Whatever the tree is, the filter goes over all of it: "Members" open when there is one.
    const TreeItem members = v.Members();
    if (members) {
        view.Expand(members, true);
        view.SelectItem(members);
    }
    QLineEdit* box = platform::qt::NativeOf(&view)->Outer()->findChild<QLineEdit*>();
    box->setFocus();
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);  // no blinking cursor painting the box meanwhile
    const QString text = RareText(which);
    const TreeSource* whole = view.Source().get();
    const auto filtering = [&, typed = text.toStdString()] {
        return view.GetFilterText() == typed && &view.Shown() != whole;
    };
    const auto results = [&] { return filtering() && view.Shown().ChildCount(TreeSource::kRoot) > 0; };
    const auto done = [&] { return filtering() && !view.FilterPending(); };
    double finished = 0;
    bool found = true;
    for (auto _ : state) {
        v.Paint();
        PaintWatch watch(v.tree->viewport(), {results, done});
        const KeyWatch last(box, static_cast<int>(text.size()));
        for (QChar c : text) {
            QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
            QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c)));
        }
        if (!watch.Wait()) {
            state.SkipWithError("the filtered tree was not painted within a minute");
            break;
        }
        finished += Between(last.Last(), watch.Painted(1));
        found = found && watch.Has(0);
        state.SetIterationTime(Between(last.Last(), found ? watch.Painted(0) : watch.Painted(1)));
        view.SetFilterText({});
        while (view.FilterPending()) QCoreApplication::processEvents();
        v.Paint();
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["done_ms"] = 1000 * finished / n;
    if (!found)
        state.SkipWithError(("nothing found for \"" + text.toStdString() + "\"; the filter was done in " +
                             std::to_string(static_cast<int>(1000 * finished / n)) + " ms")
                                .c_str());
    QApplication::setCursorFlashTime(flash);
    if (members) view.Expand(members, false);
    v.Paint();
}
BENCHMARK(BM_FilterMembers)
    ->Arg(bench::kImports)
    ->Arg(bench::kStatic)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The model's filtered source for the same text, made over the whole library as the tree pane
// makes it.
void BM_FilterModel(benchmark::State& state) {
    const auto which = static_cast<Library>(state.range(0));
    const std::string& path = bench::LibraryPath(which);
    if (path.empty()) {
        state.SkipWithError("the set-up failed (bench/make_bench_archives.py)");
        return;
    }
    const auto model = std::make_shared<const StructureModel>(platform::SharedBytes::Copy(ReadAll(path)));
    const std::string text = RareText(which).toStdString();
    std::size_t matches = 0;
    for (auto _ : state) {
        const FilteredSource filtered(model, MakeStructureMatcher(*model, text));
        matches = filtered.MatchCount();
    }
    state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_FilterModel)->Arg(bench::kImports)->Arg(bench::kStatic)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::qt::Install(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Viewer::Get().app->DestroyMainFrame();
    return 0;
}
