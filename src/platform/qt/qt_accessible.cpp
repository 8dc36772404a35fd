// What assistive tools read of the windows: a window that is read as text (the hex editor's client
// area) gets a text interface over the window's accessible calls, the main frame is a frame, and
// the tree control is a tree (qt_tree.cpp). Changes reach the tools as Qt accessibility events,
// and through the AT-SPI additions (qt_atspi.cpp) what the Qt bridge leaves out.
#include "platform/qt/qt_atspi.h"
#include "platform/qt/qt_native.h"

#include "platform/errors.h"

#include <algorithm>
#include <tuple>

#include <QAccessible>
#include <QAccessibleWidget>

namespace platform::qt {

namespace {

// The text-like client area of a window, read through the window's accessible calls.
class WindowTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit WindowTextAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        const Window* w = Owner();
        if (!w) return {};
        if (t == QAccessible::Name) return QString::fromStdString(w->AccessibleName());
        if (t == QAccessible::Description) return QString::fromStdString(w->AccessibleDescription());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.editable = true;
        s.multiLine = true;
        return s;
    }

    // --- text: the window's characters, caret and selection -----------------------------------
    int characterCount() const override {
        const Window* w = Owner();
        return w ? std::max(0, w->AccessibleTextLength()) : 0;
    }
    // An end of -1 is the end of the text, as assistive tools ask for all of it.
    QString text(int start, int end) const override {
        const Window* w = Owner();
        if (!w) return {};
        if (end == -1) end = characterCount();
        return QString::fromStdString(w->AccessibleText(start, end));
    }
    int cursorPosition() const override {
        const Window* w = Owner();
        return w ? w->AccessibleCaret() : 0;
    }
    int selectionCount() const override {
        const Window* w = Owner();
        if (!w) return 0;
        const auto [start, end] = w->AccessibleSelection();
        return end > start ? 1 : 0;
    }
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        const Window* w = Owner();
        if (!w || index != 0) return;
        std::tie(*start, *end) = w->AccessibleSelection();
        if (*end <= *start) *start = *end = 0;
    }
    // Tools read the editor; they do not move its caret or selection.
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
    // Around an offset, from a bounded stretch of the text: a character, or the group of
    // non-blank characters (one byte's digits) for every wider boundary, so a tool never has the
    // whole text built for one query.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        const int count = characterCount();
        *start = *end = -1;
        if (offset < 0 || offset >= count) return {};
        if (type == QAccessible::CharBoundary || type == QAccessible::NoBoundary) {
            *start = offset;
            *end = offset + 1;
            return text(offset, offset + 1);
        }
        constexpr int kReach = 64;
        const int from = std::max(0, offset - kReach);
        const QString around = text(from, std::min(count, offset + kReach));
        int a = offset - from;
        int b = a;
        while (a > 0 && around[a - 1] != u' ') --a;
        while (b < around.size() && around[b] != u' ') ++b;
        if (b < around.size()) ++b;  // the blank that ends the group goes with it
        *start = from + a;
        *end = from + b;
        return around.mid(a, b - a);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        int s = 0;
        int e = 0;
        textAtOffset(offset, type, &s, &e);
        if (s > 0) return textAtOffset(s - 1, type, start, end);
        *start = *end = -1;
        return {};
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        int s = 0;
        int e = 0;
        textAtOffset(offset, type, &s, &e);
        if (e >= 0 && e < characterCount()) return textAtOffset(e, type, start, end);
        *start = *end = -1;
        return {};
    }

private:
    const Window* Owner() const { return WindowOfWidget(widget()); }
};

// The main frame as a frame window named by its title.
class FrameAccessible : public QAccessibleWidget {
public:
    explicit FrameAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (QAccessibleInterface* tree = TreeAccessibleFor(object)) return tree;
    auto* widget = qobject_cast<QWidget*>(object);
    QtNative* n = widget ? NativeOfWidget(widget) : nullptr;
    const Window* w = n ? n->Owner() : nullptr;
    if (!w) return nullptr;
    if (widget == n->Container() && widget != n->Outer() && w->AccessibleTextLength() >= 0)
        return new WindowTextAccessible(widget);
    if (widget == n->Outer() && widget->isWindow() && w->Kind() == WindowKind::Frame)
        return new FrameAccessible(widget);
    return nullptr;
}

}  // namespace

void InstallAccessibleFactory() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(Factory);
        InstallAtSpiAdditions();
    }
    installed = true;
}

void NotifyAccessibleChange(QWidget* area, const Window& window, AccessibleChange change) {
    if (!area || !QAccessible::isActive()) return;
    switch (change) {
    case AccessibleChange::Caret: {
        QAccessibleTextCursorEvent e(area, window.AccessibleCaret());
        QAccessible::updateAccessibility(&e);
        break;
    }
    case AccessibleChange::Selection: {
        const auto [start, end] = window.AccessibleSelection();
        QAccessibleTextSelectionEvent e(area, start, end);
        QAccessible::updateAccessibility(&e);
        break;
    }
    case AccessibleChange::Description: {
        QAccessibleEvent e(area, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&e);
        break;
    }
    }
}

}  // namespace platform::qt
