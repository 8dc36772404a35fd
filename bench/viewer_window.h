// The main window of a benchmark's run, made once: the application, its frame, the window as Qt
// shows it and the tree pane's table.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>

#include <QEvent>
#include <QObject>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include "app/main_frame.h"
#include "app/zivavadade_app.h"
#include "platform/qt/qt_native.h"
#include "res/resources.h"
#include "tree/left_view.h"

namespace bench {

struct ViewerWindow {
    std::unique_ptr<CZIVavadadeApp> app;
    CMainFrame* frame = nullptr;
    QWidget* top = nullptr;
    QTableView* tree = nullptr;

    void Start() {
        if (app) return;
        res::Install();
        app = std::make_unique<CZIVavadadeApp>();
        app->InitInstance();
        frame = app->GetMainFrame();
        top = platform::qt::NativeOf(frame)->Outer();
        tree = platform::qt::NativeOf(frame->GetLeftView())->Outer()->findChild<QTableView*>();
        if (!QTest::qWaitForWindowExposed(top)) std::fprintf(stderr, "the window was not shown\n");
    }
};

// Notes when the last of the keys posted to a widget comes to be handled.
class KeyWatch : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    KeyWatch(QWidget* w, int keys) : w_(w), left_(keys) { w_->installEventFilter(this); }
    ~KeyWatch() override { w_->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::KeyPress && --left_ == 0) last_ = Clock::now();
        return false;
    }
    Clock::time_point Last() const { return last_; }

private:
    QWidget* w_;
    int left_;
    Clock::time_point last_;
};

}  // namespace bench
