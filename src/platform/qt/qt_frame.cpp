// Natives of the main frame (menu bar over a client area), the status bar and the static
// splitter. The frame code lays the children out; these widgets show them.
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/qt/qt_draw.h"
#include "platform/qt/qt_modal.h"
#include "platform/qt/qt_native.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>

namespace platform::qt {

namespace {

// --- frame ------------------------------------------------------------------------------------

// The local files among dragged URLs, as paths in the file system's encoding.
std::vector<std::string> LocalFiles(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (!mime) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return paths;
}

// The frame's top-level widget: the menu bar over the client area, closing as the platform does.
class FrameWidget : public QWidget {
public:
    FrameWidget() : menuBar_(new QMenuBar(this)), client_(new QWidget(this)) {
        menuBar_->setNativeMenuBar(false);  // the menu bar belongs to the window, as on the platform
        client_->setAutoFillBackground(true);
        client_->setFocusPolicy(Qt::NoFocus);
    }
    QMenuBar* MenuBar() const { return menuBar_; }
    QWidget* Client() const { return client_; }
    // The menu bar along the top, the client area under it.
    void Relayout() {
        int h = 0;
        if (menuBar_->isVisibleTo(this)) {
            h = menuBar_->heightForWidth(width());
            if (h <= 0) h = menuBar_->sizeHint().height();
        }
        menuBar_->setGeometry(0, 0, width(), h);
        client_->setGeometry(0, h, width(), std::max(0, height() - h));
        if (onLayout) onLayout();
    }
    std::function<void()> onLayout;
    std::function<void(std::vector<std::string>)> onDrop;  // local files dropped, when accepted

protected:
    void resizeEvent(QResizeEvent*) override { Relayout(); }
    // Only local files are taken; anything else is refused at the door, without a word.
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (!LocalFiles(e->mimeData()).empty()) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        std::vector<std::string> paths = LocalFiles(e->mimeData());
        if (paths.empty() || !onDrop) {
            e->ignore();
            return;
        }
        e->acceptProposedAction();
        onDrop(std::move(paths));
    }
    void focusInEvent(QFocusEvent* e) override { ReportFocus(this, e); }
    void focusOutEvent(QFocusEvent* e) override { ReportFocus(this, e); }
    void closeEvent(QCloseEvent* e) override {
        // Closing the frame destroys its window, as the default close does.
        e->ignore();
        if (Window* w = WindowOfWidget(this)) RunCommand([w] { w->DestroyWindow(); });
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange) {
            if (Window* w = WindowOfWidget(this); w && isMinimized()) RunCommand([w] { w->OnSize(SIZE_MINIMIZED, 0, 0); });
        }
    }

private:
    QMenuBar* menuBar_;
    QWidget* client_;
};

// A frame window: title, icon, menu bar with enabling and prompts, fixed size without a sizing border.
class FrameNative : public QtNative {
public:
    FrameNative(Window& owner, FrameWidget* frame) : QtNative(owner, frame), frame_(frame) {
        RegisterWidget(frame->Client(), this);
        frame->onLayout = [this] { ReportSize(); };
        // Handled once the drag is over, as WM_DROPFILES is: the source is not kept waiting
        // while the window opens the file (and perhaps shows a message).
        frame->onDrop = [this](std::vector<std::string> paths) {
            Post([this, paths] {
                Window* w = owner_;
                RunCommand([w, &paths] { w->OnDropFiles(paths); });
            });
        };
    }
    QWidget* Container() const override { return frame_->Client(); }
    QWidget* FocusWidget() const override { return frame_; }

    void StyleChanged() override { ApplyStyle(); }
    // Updating the frame paints what is pending in it and its panes now.
    void UpdateNow() override {
        if (frame_->isVisible() && frame_->updatesEnabled()) frame_->repaint();
    }
    void Move(const Rect& rect) override {
        frame_->setMinimumSize(0, 0);
        frame_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        frame_->setGeometry(rect.left, rect.top, std::max(1, rect.Width()), std::max(1, rect.Height()));
        ApplyStyle();
        frame_->Relayout();
    }
    void Show(int command) override {
        QtNative::Show(command);
        if (command != SW_HIDE && command != SW_MINIMIZE) {
            // Its decoration is known now.
            if (!frame_->isMaximized()) KeepOnScreen();
            Raise(frame_);
        }
    }
    void CenterOnScreen() override {
        const QRect area = ScreenArea();
        if (area.isEmpty()) return;
        const QSize outer = frame_->frameGeometry().size();
        frame_->move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
        KeepOnScreen();
    }

    void BuildMenu() {
        QMenuBar* bar = frame_->MenuBar();
        bar->clear();
        const FrameWindow* frame = Frame();
        const MenuData* menu = frame ? frame->Menu() : nullptr;
        bar->setVisible(menu && !menu->items.empty());
        if (!bar->isVisibleTo(frame_)) return;
        for (const MenuItemData& item : menu->items) {
            if (item.items.empty()) {
                QAction* a = bar->addAction(QString::fromStdString(item.text));
                a->setData(item.id);
                Wire(a);
                continue;
            }
            QMenu* popup = bar->addMenu(QString::fromStdString(item.text));
            FillMenu(*popup, item.items);
            WirePopup(popup, true);
        }
    }

    void ApplyStyle() {
        frame_->setAcceptDrops(owner_->GetExStyle() & WS_EX_ACCEPTFILES);
        const std::uint32_t style = owner_->GetStyle();
        Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
        if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
        if (frame_->windowFlags() != flags) {
            const bool visible = frame_->isVisible();
            frame_->setWindowFlags(flags);
            if (visible) frame_->show();
        }
        // Without a sizing border the frame keeps the size it was given.
        if (style & WS_THICKFRAME) {
            frame_->setMinimumSize(0, 0);
            frame_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else {
            // Back from maximised first, so the size kept is one the user gave it.
            if (frame_->isMaximized()) frame_->showNormal();
            frame_->setFixedSize(frame_->size());
        }
    }

private:
    FrameWindow* Frame() const { return dynamic_cast<FrameWindow*>(owner_); }

    QRect ScreenArea() const {
        QScreen* screen = frame_->screen() ? frame_->screen() : QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }
    // Every size here is in device-independent pixels, so at a large scale factor or on a small
    // screen the frame may be larger than the screen's free area: it is then made to fit it,
    // decoration included, so that all of the window shows, status bar and hex pane included
    // (the panes follow its size). A frame that fits keeps its size, and is moved into the area;
    // only its decoration may reach past the edges.
    void KeepOnScreen() {
        const QRect area = ScreenArea();
        if (area.isEmpty()) return;
        if (frame_->width() > area.width() || frame_->height() > area.height()) tooLarge_ = true;
        if (tooLarge_) {
            const QSize decoration = frame_->frameGeometry().size() - frame_->size();
            const QSize fitted = frame_->size().boundedTo((area.size() - decoration).expandedTo(QSize(1, 1)));
            if (fitted != frame_->size()) {
                if (frame_->minimumSize() == frame_->maximumSize()) {
                    frame_->setFixedSize(fitted);
                } else {
                    frame_->resize(fitted);
                }
                frame_->Relayout();
            }
        }
        const QRect outer = frame_->frameGeometry();
        const QRect kept =
            outer.width() <= area.width() && outer.height() <= area.height() ? outer : frame_->geometry();
        const int dx = std::max(area.left() - kept.left(), std::min(0, area.right() - kept.right()));
        const int dy = std::max(area.top() - kept.top(), std::min(0, area.bottom() - kept.bottom()));
        if (dx || dy) frame_->move(frame_->pos() + QPoint(dx, dy));
    }

    void Wire(QAction* a) {
        QObject::connect(a, &QAction::triggered, a, [this, a] {
            const unsigned id = a->data().toUInt();
            // The command arrives after the menu has closed, as WM_COMMAND does.
            Post([this, id] {
                if (FrameWindow* f = Frame()) DeliverCommand(*f, id);
            });
        });
        QObject::connect(a, &QAction::hovered, a, [this, a] {
            if (FrameWindow* f = Frame()) RunCommand([f, a] { f->ShowMenuPrompt(a->data().toUInt()); });
        });
    }
    void WirePopup(QMenu* popup, bool top) {
        QObject::connect(popup, &QMenu::aboutToShow, popup, [this, popup] {
            // Items are enabled as the frame's command enabling says when the menu opens.
            FrameWindow* f = Frame();
            if (!f) return;
            for (QAction* a : popup->actions()) {
                if (a->isSeparator() || a->menu()) continue;
                bool enabled = true;
                bool checked = false;
                RunCommand([&] {
                    f->OnCmdUpdate(a->data().toUInt(), &enabled);
                    if (a->isCheckable()) checked = f->IsCommandChecked(a->data().toUInt());
                });
                a->setEnabled(enabled);
                a->setChecked(checked);
            }
        });
        if (top) {
            QObject::connect(popup, &QMenu::aboutToHide, popup, [this] {
                if (FrameWindow* f = Frame()) RunCommand([f] { f->ShowIdlePrompt(); });
            });
        }
        for (QAction* a : popup->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) WirePopup(a->menu(), false);
            else Wire(a);
        }
    }

    FrameWidget* frame_;
    bool tooLarge_ = false;  // the frame was larger than the screen's free area
};

// --- status bar -------------------------------------------------------------------------------

// The status bar's widget, in the UI font and without a size grip.
class StatusWidget : public QStatusBar {
public:
    StatusWidget() {
        setSizeGripEnabled(false);
        setFont(DefaultUiFont());
    }
};

// A status bar: one label per pane at the pane's width, texts as the code sets them.
class StatusNative : public QtNative {
public:
    StatusNative(Window& owner, StatusWidget* bar) : QtNative(owner, bar), bar_(bar) {}

    int StatusTextWidth(const std::string& utf8) const override {
        return QFontMetrics(bar_->font()).horizontalAdvance(QString::fromStdString(utf8));
    }

    void StatusPanesChanged() override {
        auto* status = dynamic_cast<StatusBar*>(owner_);
        if (!status) return;
        const auto& panes = status->Panes();
        if (labels_.size() != panes.size()) {
            for (QLabel* l : labels_) {
                bar_->removeWidget(l);
                delete l;
            }
            labels_.clear();
            for (std::size_t i = 0; i < panes.size(); ++i) {
                auto* label = new QLabel(bar_);
                label->setFont(bar_->font());
                label->setTextFormat(Qt::PlainText);
                if (panes[i].style & SBPS_STRETCH) bar_->addWidget(label, 1);
                else bar_->addPermanentWidget(label, 0);
                labels_.push_back(label);
            }
        }
        for (std::size_t i = 0; i < panes.size(); ++i) {
            const StatusBar::Pane& pane = panes[i];
            QLabel* label = labels_[i];
            const bool borders = !(pane.style & SBPS_NOBORDERS);
            label->setFrameStyle(borders ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
            label->setContentsMargins(2, 0, 2, 0);
            // With a frame QLabel would indent its text by half an "x", past the room the pane gives it.
            label->setIndent(0);
            // Indicator panes show their text only while enabled (a lock key on).
            label->setText((pane.style & SBPS_DISABLED) ? QString() : QString::fromStdString(pane.text));
            if (pane.style & SBPS_STRETCH) {
                label->setMinimumWidth(0);
                label->setMaximumWidth(QWIDGETSIZE_MAX);
            } else {
                label->setFixedWidth(pane.width + 2 * label->frameWidth() + 4);
            }
        }
    }

private:
    StatusWidget* bar_;
    std::vector<QLabel*> labels_;
};

// --- splitter ---------------------------------------------------------------------------------

// The splitter's own area: the bars between the panes, which the user drags.
class SplitterWidget : public QWidget {
public:
    SplitterWidget() { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        for (int x : Bars()) {
            const QRect bar(x, 0, Splitter::kSplitterBar, height());
            p.setPen(palette().color(QPalette::Light));
            p.drawLine(bar.left(), 0, bar.left(), height());
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(bar.right(), 0, bar.right(), height());
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        dragging_ = BarAt(e->position().toPoint().x());
        if (dragging_ >= 0) grabOffset_ = e->position().toPoint().x() - Bars()[dragging_];
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const int x = e->position().toPoint().x();
        setCursor(dragging_ >= 0 || BarAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        if (dragging_ < 0 || !(e->buttons() & Qt::LeftButton)) return;
        auto* s = Owner();
        if (!s) return;
        int left = 0;
        for (int c = 0; c < dragging_; ++c) left += s->GetColumnWidth(c) + Splitter::kSplitterBar;
        // The column may shrink to nothing, or widen until nothing is left beyond its bar.
        const int width = std::clamp(x - grabOffset_ - left, 0, std::max(0, this->width() - left - Splitter::kSplitterBar));
        if (width != s->GetColumnWidth(dragging_)) {
            RunCommand([&] { s->SetColumnWidth(dragging_, width); });
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = -1; }

private:
    Splitter* Owner() const { return dynamic_cast<Splitter*>(WindowOfWidget(this)); }
    std::vector<int> Bars() const {
        std::vector<int> bars;
        auto* s = Owner();
        if (!s) return bars;
        int x = 0;
        for (int c = 0; c + 1 < s->Cols(); ++c) {
            x += s->GetColumnWidth(c);
            bars.push_back(x);
            x += Splitter::kSplitterBar;
        }
        return bars;
    }
    int BarAt(int x) const {
        const std::vector<int> bars = Bars();
        for (std::size_t i = 0; i < bars.size(); ++i)
            if (x >= bars[i] && x < bars[i] + Splitter::kSplitterBar) return static_cast<int>(i);
        return -1;
    }
    int dragging_ = -1;
    int grabOffset_ = 0;
};

// A static splitter: the code lays its panes out; the widget shows and drags the bars.
class SplitterNative : public QtNative {
public:
    SplitterNative(Window& owner, SplitterWidget* w) : QtNative(owner, w) {}
    void SplitterLayoutChanged() override {
        if (outer_) outer_->update();
    }
};

// Reports the size of a widget whose class has no resize override of ours.
class ResizeWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize)
            if (QtNative* n = NativeOfWidget(static_cast<QWidget*>(o))) n->ReportSize();
        return false;
    }
};

}  // namespace

std::unique_ptr<NativeWindow> CreateFrameNative(Window& owner, const CreateStruct& cs) {
    auto* frame = new FrameWidget();
    frame->setWindowTitle(QString::fromStdString(cs.windowName));
    auto native = std::make_unique<FrameNative>(owner, frame);
    if (auto* f = dynamic_cast<FrameWindow*>(&owner)) {
        const QIcon icon = WindowIconFor(f->ResourceId());
        if (!icon.isNull()) {
            frame->setWindowIcon(icon);
            QApplication::setWindowIcon(icon);
        }
    }
    frame->setGeometry(cs.rect.left, cs.rect.top, std::max(1, cs.rect.Width()), std::max(1, cs.rect.Height()));
    native->BuildMenu();
    native->ApplyStyle();
    frame->Relayout();
    if (cs.style & WS_VISIBLE) frame->show();
    native->Created();
    return native;
}

std::unique_ptr<NativeWindow> CreateStatusBarNative(Window& owner, const CreateStruct& cs) {
    auto* bar = new StatusWidget();
    auto native = std::make_unique<StatusNative>(owner, bar);
    bar->installEventFilter(new ResizeWatcher(bar));
    native->Place(cs);
    native->Created();
    return native;
}

std::unique_ptr<NativeWindow> CreateSplitterNative(Window& owner, const CreateStruct& cs) {
    auto* w = new SplitterWidget();
    auto native = std::make_unique<SplitterNative>(owner, w);
    w->installEventFilter(new ResizeWatcher(w));
    native->Place(cs);
    native->Created();
    return native;
}

}  // namespace platform::qt
