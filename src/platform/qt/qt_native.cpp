/*
 * Carries out the window code's requests on Qt widgets and reports size and focus changes back to
 * the Window. A registry maps widgets to their QtNative, so an event on an inner widget finds its
 * window by walking up the parents. The widgets are deleted later than the native, so its
 * destructor first cuts both ways back: the registry entries and the flag that posted functions
 * test.
 */
#include "platform/qt/qt_native.h"

#include "platform/errors.h"
#include "platform/qt/qt_draw.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHash>

namespace platform::qt {

namespace {

// Several widgets may map to one native. Neither side is owned.
QHash<const QWidget*, QtNative*>& Registry() {
    static QHash<const QWidget*, QtNative*> map;
    return map;
}

bool g_printing = false;
QWidget* g_painting = nullptr;

}  // namespace

// Scopes nest: if B paints while A does, IsPainting answers for B alone until B's scope ends and A
// is restored.
PaintingScope::PaintingScope(QWidget* w) : previous_(g_painting) { g_painting = w; }
PaintingScope::~PaintingScope() { g_painting = previous_; }
bool PaintingScope::IsPainting(const QWidget* w) { return g_painting && g_painting == w; }

bool Printing() { return g_printing; }
void SetPrinting(bool on) { g_printing = on; }

void RegisterWidget(QWidget* widget, QtNative* native) {
    Registry().insert(widget, native);
    // Removes the entry with the widget, or a new widget at the same address would be taken for
    // the old one. The pointer serves only as a key here.
    QObject::connect(widget, &QObject::destroyed, [widget] { Registry().remove(widget); });
}

QtNative* NativeOf(const Window* window) {
    return window ? dynamic_cast<QtNative*>(window->Native()) : nullptr;
}

QWidget* ContainerOf(const Window* window) {
    QtNative* n = NativeOf(window);
    return n ? n->Container() : nullptr;
}

QtNative* NativeOfWidget(const QWidget* widget) {
    // Starts at the widget itself and stops at the first registered one, so a child window wins
    // over the window that contains it.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        auto it = Registry().find(w);
        if (it != Registry().end()) return it.value();
    }
    return nullptr;
}

Window* WindowOfWidget(const QWidget* widget) {
    QtNative* n = NativeOfWidget(widget);
    return n ? n->Owner() : nullptr;
}

void ReportFocus(const QWidget* widget, const QFocusEvent* e) {
    if (e->reason() == Qt::PopupFocusReason) return;
    QtNative* n = NativeOfWidget(widget);
    if (!n) return;
    if (e->gotFocus()) n->FocusIn();
    else n->FocusOut();
}

void Raise(QWidget* widget) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) widget->raise();
    widget->activateWindow();
}

unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    unsigned f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (modifiers & Qt::ShiftModifier) f |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

QtNative::QtNative(Window& owner, QWidget* outer) : owner_(&owner), outer_(outer) {
    RegisterWidget(outer, this);
}

QtNative::~QtNative() {
    *alive_ = false;
    // The widgets may be inside one of their own event handlers: let Qt delete them later,
    // and stop them from reaching the window meanwhile.
    for (auto it = Registry().begin(); it != Registry().end();) {
        // Walks the whole map because more than one widget may be registered for this native;
        // erase returns the next valid position.
        if (it.value() == this) it = Registry().erase(it);
        else ++it;
    }
    // Null when Qt has already deleted the widget, for instance together with its parent.
    if (outer_) {
        outer_->hide();
        // Without detaching, an event on these widgets would walk up past the removed entries and
        // be credited to the parent window.
        outer_->setParent(nullptr);
        outer_->deleteLater();
    }
}

void QtNative::Place(const CreateStruct& cs) {
    QWidget* parent = ContainerOf(cs.parent);
    // Comes before the geometry, which is relative to the parent, and before show, because
    // setParent hides the widget.
    if (parent) outer_->setParent(parent);
    outer_->setGeometry(cs.rect.left, cs.rect.top, std::max(0, cs.rect.Width()), std::max(0, cs.rect.Height()));
    if (cs.style & WS_VISIBLE) outer_->show();
}

Size QtNative::ClientSize() const {
    QWidget* c = Container();
    return c ? Size{c->width(), c->height()} : Size{};
}

Rect QtNative::WindowRect() const {
    if (!outer_) return {};
    // The geometry Move sets: a window rectangle read back and moved to stays where it is.
    const QRect g = outer_->geometry();
    // Right and bottom are exclusive, unlike QRect::right(): left 10 and width 100 give 110, where
    // Qt's own right() is 109.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void QtNative::Move(const Rect& rect) {
    if (!outer_) return;
    outer_->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    // Reports at once, without waiting for Qt's resize event; a later report of the same size is
    // dropped.
    ReportSize();
}

Point QtNative::ClientToScreen(Point p) const {
    QWidget* c = Container();
    if (!c) return p;
    const QPoint g = c->mapToGlobal(QPoint(p.x, p.y));
    return {g.x(), g.y()};
}

void QtNative::StyleChanged() {
    if (!outer_ || outer_->isWindow()) return;
    const bool visible = owner_->GetStyle() & WS_VISIBLE;
    // isVisibleTo looks at the widget's own state relative to its parent. Plain isVisible would be
    // false for every child of a hidden parent.
    if (visible != outer_->isVisibleTo(outer_->parentWidget())) outer_->setVisible(visible);
}

void QtNative::EnabledChanged() {
    if (outer_) outer_->setEnabled(owner_->IsWindowEnabled());
}

void QtNative::TextChanged() {
    if (outer_) outer_->setWindowTitle(QString::fromStdString(owner_->GetWindowText()));
}

void QtNative::FontChanged() {
    if (!outer_) return;
    Font* f = owner_->GetFont();
    outer_->setFont(f && f->IsCreated() ? QFontFor(f->Logical()) : DefaultUiFont());
}

void QtNative::Invalidate() {
    if (QWidget* c = Container()) c->update();
}

void QtNative::UpdateNow() {
    QWidget* c = Container();
    if (!c || !c->updatesEnabled() || !c->isVisible()) return;
    if (PaintingScope::IsPainting(c)) c->update();
    else c->repaint();
}

void QtNative::RedrawChanged() {
    if (QWidget* c = Container()) c->setUpdatesEnabled(owner_->IsRedrawOn());
}

void QtNative::FrameChanged() {
    if (outer_) outer_->update();
}

void QtNative::CaretChanged() { CaretStateChanged(); }

void QtNative::TakeFocus() {
    QWidget* f = FocusWidget();
    if (!f) return;
    // In an active window this normally brings a focus-in event that has already told the window;
    // the GetFocus test below then prevents a second notice.
    f->setFocus(Qt::OtherFocusReason);
    // Qt sends no focus event while the top-level window is inactive; the window code still
    // expects its focus to move now, as the platform's own SetFocus does.
    if (QApplication::focusWidget() != f && Window::GetFocus() != owner_) Window::NativeFocusChanged(owner_);
}

void QtNative::CaptureChanged(bool captured) {
    QWidget* c = Container();
    // Releasing checks the current grabber first, so another widget's grab is left alone.
    if (!c) return;
    // While a button is held Qt already sends every pointer event to the pressed widget.
    if (captured && QApplication::mouseButtons() == Qt::NoButton) c->grabMouse();
    else if (!captured && QWidget::mouseGrabber() == c) c->releaseMouse();
}

void QtNative::StartDragDetect(Point, std::function<void(bool)> done) {
    if (done) done(false);
}

void QtNative::Post(std::function<void()> fn) {
    // One queue for every window (first in, first out); dropped once this window is gone.
    QMetaObject::invokeMethod(
        qApp, [alive = alive_, fn = std::move(fn)] {
            // The function holds its own share of the flag, so the test stays valid after the
            // native is destroyed.
            if (*alive) fn();
        },
        Qt::QueuedConnection);
}

std::unique_ptr<DrawContext> QtNative::MeasureContext() {
    const Size s = ClientSize();
    const Rect clip{0, 0, s.cx, s.cy};
    const qreal dpr = Container() ? Container()->devicePixelRatioF() : 1.0;
    // One pixel is enough, as this context is for measuring; the device pixel ratio matches the
    // screen the window is on.
    return std::make_unique<QtDrawContext>(Size{1, 1}, dpr, &clip);
}

void QtNative::Show(int command) {
    if (!outer_) return;
    switch (command) {
    case SW_HIDE: outer_->hide(); break;
    case SW_MINIMIZE: outer_->showMinimized(); break;
    case SW_RESTORE: outer_->showNormal(); break;
    default: outer_->show(); break;
    }
    ReportSize();
}

void QtNative::AccessibleChanged(AccessibleChange change) { NotifyAccessibleChange(Container(), *owner_, change); }

// Only hides the widget; the destructor hands it to Qt for deletion.
void QtNative::Destroy() {
    if (!outer_) return;
    outer_->hide();
}

void QtNative::ReportSize() {
    if (owner_->Native() != this) return;  // still being created: Create sends the first size
    const Size s = ClientSize();
    if (s == reported_) return;
    // Stored before the window is told, so a handler that causes another report of the same size
    // does not get called again.
    reported_ = s;
    RunCommand([&] { owner_->NativeResized(s.cx, s.cy); });
}

void QtNative::FocusIn() {
    if (Window::GetFocus() != owner_) Window::NativeFocusChanged(owner_);
}

void QtNative::FocusOut() {
    // The window code may already have moved its focus elsewhere; clearing it now would undo that
    // move.
    if (Window::GetFocus() != owner_) return;
    // When the focus goes to another of our windows its focus-in reports the move.
    QtNative* next = NativeOfWidget(QApplication::focusWidget());
    if (next && next != this) return;
    Window::NativeFocusChanged(nullptr);
}

}  // namespace platform::qt
