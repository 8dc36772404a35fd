// The Qt side of every window: the native base that maps a Window to its widgets, and the
// pieces all kinds share (geometry, visibility, focus reporting, posting).
#pragma once

#include "platform/native.h"
#include "platform/window.h"

#include <functional>
#include <memory>

#include <QIcon>
#include <QPointer>
#include <QFocusEvent>
#include <QWidget>

class QAccessibleInterface;

namespace platform::qt {

// Base of the Qt natives. outer is the whole window (its geometry is the window rectangle);
// Container() is the widget child windows live in and whose size is the client size.
class QtNative : public NativeWindow {
public:
    QtNative(Window& owner, QWidget* outer);
    ~QtNative() override;

    Window* Owner() const { return owner_; }
    QWidget* Outer() const { return outer_; }
    virtual QWidget* Container() const { return outer_; }
    // The widget that takes the keyboard focus for this window.
    virtual QWidget* FocusWidget() const { return Container(); }
    // The widget the caret of this window is drawn on; nullptr for a kind that shows none.
    virtual QWidget* CaretArea() const { return nullptr; }

    Size ClientSize() const override;
    Rect WindowRect() const override;
    void Move(const Rect& rect) override;
    Point ClientToScreen(Point p) const override;
    void StyleChanged() override;
    void EnabledChanged() override;
    void TextChanged() override;
    void FontChanged() override;
    void Invalidate() override;
    void UpdateNow() override;
    void RedrawChanged() override;
    void ScrollBarChanged(int /*bar*/) override {}
    void FrameChanged() override;
    void CaretChanged() override;
    void TakeFocus() override;
    void CaptureChanged(bool captured) override;
    void StartDragDetect(Point p, std::function<void(bool)> done) override;
    void Post(std::function<void()> fn) override;
    std::unique_ptr<DrawContext> MeasureContext() override;
    void Show(int command) override;
    void Destroy() override;
    void AccessibleChanged(AccessibleChange change) override;

    // Sends OnSize when the client size differs from the one last reported.
    void ReportSize();
    // Focus as Qt reports it for one of this window's widgets.
    void FocusIn();
    void FocusOut();

    // Places a window created with rect in parent (nullptr: top level) and shows it per style.
    void Place(const CreateStruct& cs);
    // The end of creation: the size now is the one Create reports with the first OnSize.
    void Created() { reported_ = ClientSize(); }

protected:
    Window* owner_;
    QPointer<QWidget> outer_;
    Size reported_{-1, -1};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The native of a window, nullptr when it has none or it is not a Qt one.
QtNative* NativeOf(const Window* window);
// The widget children of window go into (nullptr: the desktop).
QWidget* ContainerOf(const Window* window);
// The window a widget belongs to (the nearest ancestor that is a window's widget).
Window* WindowOfWidget(const QWidget* widget);
QtNative* NativeOfWidget(const QWidget* widget);
void RegisterWidget(QWidget* widget, QtNative* native);
// A focus event on one of a window's widgets, reported to its native; a pop-up menu opening or
// closing leaves the focus where it is, as on the platform.
void ReportFocus(const QWidget* widget, const QFocusEvent* e);

// Focus changes of a widget that is a window's own control, reported to the window.
template <class Base>
class Reporting : public Base {
public:
    using Base::Base;

protected:
    void focusInEvent(QFocusEvent* e) override {
        Base::focusInEvent(e);
        ReportFocus(this, e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        Base::focusOutEvent(e);
        ReportFocus(this, e);
    }
};

// Brings a top-level widget to the front (where the platform can stack windows).
void Raise(QWidget* widget);

// Win32 mouse key flags from Qt's buttons and modifiers.
unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// Marks a widget as painting: a repaint asked for meanwhile becomes a later update.
class PaintingScope {
public:
    explicit PaintingScope(QWidget* w);
    ~PaintingScope();
    static bool IsPainting(const QWidget* w);

private:
    QWidget* previous_;
};

// True while SaveScreenshot renders: windows paint through their print-client path.
bool Printing();
void SetPrinting(bool on);

// The natives of the kinds (qt_generic.cpp, qt_controls.cpp, qt_frame.cpp).
std::unique_ptr<NativeWindow> CreateGenericNative(Window& owner, const CreateStruct& cs);
std::unique_ptr<NativeWindow> CreateFrameNative(Window& owner, const CreateStruct& cs);
std::unique_ptr<NativeWindow> CreateStatusBarNative(Window& owner, const CreateStruct& cs);
std::unique_ptr<NativeWindow> CreateSplitterNative(Window& owner, const CreateStruct& cs);
std::unique_ptr<NativeWindow> CreateTreeNative(Window& owner, const CreateStruct& cs);
std::unique_ptr<NativeWindow> CreateDialogNative(Window& owner, const CreateStruct& cs);
std::unique_ptr<NativeWindow> CreateControlNative(Window& owner, const CreateStruct& cs);

// The window icon made from icon resource id (a null icon when it is missing).
QIcon WindowIconFor(unsigned id);

// The caret, drawn by the host of the window that owns it (qt_generic.cpp).
void CaretStateChanged();

// Assistive tools (qt_accessible.cpp): the interfaces of windows read as text and of the main
// frame, installed once; a change of what a window's area shows them, sent while they listen.
void InstallAccessibleFactory();
// The tree control's accessible, a tree of its rows, for its widget (qt_tree.cpp); nullptr for
// any other object.
QAccessibleInterface* TreeAccessibleFor(QObject* object);
void NotifyAccessibleChange(QWidget* area, const Window& window, AccessibleChange change);

}  // namespace platform::qt
