// The host of a plain window (the hex editor, test windows): a client area whose event
// overrides forward to the window's handlers, Win32-style scroll bars beside it, and the caret.
#include "platform/qt/qt_native.h"

#include "platform/errors.h"
#include "platform/qt/qt_draw.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_scroll.h"
#include "platform/text.h"

#include <cstdlib>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

namespace platform::qt {

namespace {

class GenericNative;

// Declared ahead because WinScrollBar calls it before GenericNative is a complete type, which the
// dynamic_cast in its body needs.
GenericNative* HostOf(const QWidget* w);

// One scroll bar of a window: shows the values the code set and turns the user's actions into
// scroll requests; after each action it stands where the code put it.
class WinScrollBar : public QScrollBar {
public:
    WinScrollBar(Qt::Orientation o, int bar, QWidget* parent) : QScrollBar(o, parent), bar_(bar) {
        setTracking(false);  // the thumb follows the pointer; the value only what the code sets
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int a) { OnAction(a); });
        connect(this, &QAbstractSlider::sliderMoved, this, [this](int p) { OnTrack(p); });
        connect(this, &QAbstractSlider::sliderReleased, this, [this] { OnThumbReleased(); });
        connect(this, &QAbstractSlider::valueChanged, this, [this](int v) { OnValueChanged(v); });
    }
    void Sync();

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // A new press starts a new gesture; acted_ then records whether it sent a request that
        // still needs its SB_ENDSCROLL.
        acted_ = false;
        QScrollBar::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The base call comes first: for a thumb drag it emits sliderReleased, so SB_THUMBPOSITION
        // goes out before SB_ENDSCROLL. The Sync at the end runs with the slider up and therefore
        // sets value and thumb together.
        QScrollBar::mouseReleaseEvent(e);
        if (std::exchange(acted_, false)) Send(SB_ENDSCROLL, 0);
        Sync();
    }
    void wheelEvent(QWheelEvent* e) override;

private:
    Window* Owner() const;
    void Send(unsigned code, int pos);
    void OnAction(int action);
    void OnTrack(int pos);
    void OnThumbReleased();
    void OnValueChanged(int value);

    int bar_;
    // True while Sync writes to the Qt slider, so that the signals this raises are not taken for
    // user actions.
    bool syncing_ = false;
    bool acted_ = false;
};

// The client area: paints through the window's paint handler and forwards input.
class ClientArea : public QWidget {
public:
    explicit ClientArea(QWidget* parent) : QWidget(parent) {
        // Qt paints no background before paintEvent, so the window's paint handler has to cover
        // the whole invalid rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_InputMethodEnabled);
        // Moves arrive with no button down too, so the window gets WM_MOUSEMOVE while the pointer
        // merely hovers.
        setMouseTracking(true);
        // Like the platform's windows, a click does not take the focus by itself; the
        // window's handlers ask for it.
        setFocusPolicy(Qt::NoFocus);
    }
    // Waits for the pointer to leave the drag distance around p (client coordinates) with the left
    // button down. An earlier detection still waiting is answered false before its callback is
    // replaced.
    void StartDragDetect(Point p, std::function<void(bool)> done) {
        ResolveDrag(false);
        dragOrigin_ = QPoint(p.x, p.y);
        drag_ = std::move(done);
    }
    // Takes the callback out of drag_ before calling it, so it runs once even if it leads back
    // here, and it may itself start a new detection. Does nothing when none is waiting.
    void ResolveDrag(bool drag) {
        if (auto done = std::exchange(drag_, nullptr)) done(drag);
    }
    void Wheel(QWheelEvent* e);

protected:
    bool event(QEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override { Wheel(e); }
    void keyPressEvent(QKeyEvent* e) override;
    // Accepted so that the release does not travel on to the parent widget; the window gets no
    // message for it.
    void keyReleaseEvent(QKeyEvent* e) override { e->accept(); }
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;

private:
    Window* Owner() const;
    void SendChars(const std::string& cp936, unsigned flags);
    void ShowToolTip(QHelpEvent* e);

    std::function<void(bool)> drag_;
    QPoint dragOrigin_;
    // Wheel movement not yet sent, in Qt's angle units. It stays between -119 and 119 once Wheel
    // has delivered all full notches.
    int wheelRemainder_ = 0;
};

// The outer widget: an optional border, the client area and the scroll bars.
class HostFrame : public QWidget {
public:
    explicit HostFrame(QWidget* parent) : QWidget(parent) {}
    std::function<void()> onResize;
    int border = 0;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (onResize) onResize();
    }
    void paintEvent(QPaintEvent*) override {
        if (border == 0) return;
        QPainter p(this);
        // Lines drawn at x = width would fall outside the widget, so the outline is pulled in by
        // one pixel on the right and bottom.
        const QRect r = rect().adjusted(0, 0, -1, -1);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        if (border > 1) {
            p.setPen(palette().color(QPalette::Shadow));
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
    }
};

// A plain window: client area, scroll bars and border as its style says.
class GenericNative : public QtNative {
public:
    // The frame is the Qt parent of the client area, bars and corner, so Qt deletes them with it;
    // the pointers here do not own them.
    GenericNative(Window& owner, HostFrame* frame)
        : QtNative(owner, frame), frame_(frame), client_(new ClientArea(frame)),
          vbar_(new WinScrollBar(Qt::Vertical, SB_VERT, frame)),
          hbar_(new WinScrollBar(Qt::Horizontal, SB_HORZ, frame)), corner_(new QWidget(frame)) {
        RegisterWidget(client_, this);
        corner_->setAutoFillBackground(true);
        frame->onResize = [this] { Relayout(); };
    }
    QWidget* Container() const override { return client_; }
    QWidget* CaretArea() const override { return client_; }
    ClientArea* Client() const { return client_; }

    void StyleChanged() override {
        QtNative::StyleChanged();
        Relayout();
    }
    // The bars are synced because the window's enabled state is one of the inputs to their Qt
    // values.
    void EnabledChanged() override {
        QtNative::EnabledChanged();
        vbar_->Sync();
        hbar_->Sync();
    }
    // A child window has no title bar, so only a top-level outer widget passes the text on.
    void TextChanged() override {
        if (outer_ && outer_->isWindow()) QtNative::TextChanged();
    }
    // The layout goes first, since a bar that appears or goes away changes the client size, and
    // Relayout reports that size to the window. Only then does the bar take its values.
    void ScrollBarChanged(int bar) override {
        Relayout();
        (bar == SB_VERT ? vbar_ : hbar_)->Sync();
    }
    void FrameChanged() override {
        Relayout();
        vbar_->Sync();
        hbar_->Sync();
        frame_->update();
    }
    void StartDragDetect(Point p, std::function<void(bool)> done) override {
        client_->StartDragDetect(p, std::move(done));
    }
    void Destroy() override {
        // A waiting drag detection is answered while the client area still exists; the base class
        // tears down afterwards.
        client_->ResolveDrag(false);
        QtNative::Destroy();
    }
    // Divides the frame among its children. For a 200x100 frame with WS_EX_CLIENTEDGE, both bars
    // shown and a bar extent of 16: the border is 2, inner is 196x96, and the client gets 180x80
    // at (2,2). The vertical bar stands at x 182, the horizontal one at y 82, and the 16x16 corner
    // fills the gap between them.
    void Relayout() {
        const std::uint32_t style = owner_->GetStyle();
        const int b = (owner_->GetExStyle() & WS_EX_CLIENTEDGE) ? 2 : (style & WS_BORDER) ? 1 : 0;
        frame_->border = b;
        const bool v = owner_->IsScrollBarShown(SB_VERT);
        const bool h = owner_->IsScrollBarShown(SB_HORZ);
        const int ext = frame_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vbar_);
        const QRect inner = frame_->rect().adjusted(b, b, -b, -b);
        // A frame smaller than its border and bars gives a client size of 0, not a negative one.
        const int cw = std::max(0, inner.width() - (v ? ext : 0));
        const int ch = std::max(0, inner.height() - (h ? ext : 0));
        client_->setGeometry(inner.left(), inner.top(), cw, ch);
        vbar_->setGeometry(inner.left() + cw, inner.top(), ext, ch);
        hbar_->setGeometry(inner.left(), inner.top() + ch, cw, ext);
        corner_->setGeometry(inner.left() + cw, inner.top() + ch, ext, ext);
        vbar_->setVisible(v);
        hbar_->setVisible(h);
        corner_->setVisible(v && h);
        if (!client_->isVisibleTo(frame_)) client_->show();
        // Comes last, when the client area has its final geometry.
        ReportSize();
    }

private:
    HostFrame* frame_;
    ClientArea* client_;
    WinScrollBar* vbar_;
    WinScrollBar* hbar_;
    QWidget* corner_;
};

// Null when the widget belongs to no native window or to one of another kind, so callers must
// check.
GenericNative* HostOf(const QWidget* w) { return dynamic_cast<GenericNative*>(NativeOfWidget(w)); }

// --- scroll bar ----------------------------------------------------------------------------

Window* WinScrollBar::Owner() const { return WindowOfWidget(this); }

// Copies the window's scroll state to the Qt slider. It runs after each user action as well, which
// takes back whatever move Qt made unless the window's handler accepted it.
void WinScrollBar::Sync() {
    Window* w = Owner();
    if (!w) return;
    const QtBarValues v = QtBarValuesFor(w->ScrollState(bar_), w->IsWindowEnabled(), isSliderDown());
    // setRange, setValue and setSliderPosition can emit the signals connected in the constructor.
    // Without this guard they would send scroll requests and call Sync again.
    syncing_ = true;
    setRange(v.minimum, v.maximum);
    setPageStep(v.pageStep);
    setSingleStep(1);
    // While the thumb is held, value and thumb position may differ: the value takes the window's
    // position, the thumb v.value. The order matters, because setValue moves the thumb as well.
    if (isSliderDown()) {
        setValue(std::clamp(w->ScrollState(bar_).info.pos, v.minimum, v.maximum));
        setSliderPosition(v.value);
    } else {
        setValue(v.value);
    }
    setEnabled(v.enabled);
    syncing_ = false;
}

// Looks the window up for each request, so when a handler leaves the bar without one, the rest of
// a sequence is dropped.
void WinScrollBar::Send(unsigned code, int pos) {
    Window* w = Owner();
    if (!w) return;
    DeliverScroll(*w, bar_, code, static_cast<unsigned>(pos));
}

// Qt emits actionTriggered after moving the slider position but before applying it to the value.
// The window's handler therefore decides the new position first, and Sync then overwrites Qt's
// step.
void WinScrollBar::OnAction(int action) {
    if (syncing_) return;
    unsigned code;
    switch (action) {
    // The horizontal codes (SB_LINELEFT, SB_PAGERIGHT and so on) have the same numbers as these,
    // so one mapping serves both bars.
    case SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case SliderSingleStepSub: code = SB_LINEUP; break;
    case SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case SliderPageStepSub: code = SB_PAGEUP; break;
    case SliderToMinimum: code = SB_TOP; break;
    case SliderToMaximum: code = SB_BOTTOM; break;
    case SliderMove:
        // The end of a thumb drag (already sent) or a jump to a point: a short drag to it.
        if (isSliderDown()) return;
        // The slider position is passed because value() still holds the old one here.
        // OnValueChanged sends nothing if the window already stands there.
        OnValueChanged(sliderPosition());
        Sync();
        return;
    default: return;
    }
    Window* w = Owner();
    if (!w) return;
    // With the left button held the end waits for mouseReleaseEvent: an arrow held for three
    // repeats sends SB_LINEDOWN three times, then one SB_ENDSCROLL.
    acted_ = true;
    Send(code, w->ScrollState(bar_).info.pos);
    // Keyboard and menu actions have no button release to end them.
    if (!(QApplication::mouseButtons() & Qt::LeftButton)) {
        acted_ = false;
        Send(SB_ENDSCROLL, 0);
    }
    Sync();
}

void WinScrollBar::OnTrack(int pos) {
    if (syncing_) return;
    acted_ = true;
    Send(SB_THUMBTRACK, pos);
    Sync();
}

// Sends only the final position. With acted_ set, mouseReleaseEvent adds SB_ENDSCROLL and syncs.
void WinScrollBar::OnThumbReleased() {
    if (syncing_) return;
    acted_ = true;
    Send(SB_THUMBPOSITION, sliderPosition());
}

void WinScrollBar::OnValueChanged(int value) {
    if (syncing_) return;
    Window* w = Owner();
    if (!w || value == w->ScrollState(bar_).info.pos) return;
    // A change Qt made by itself ("scroll here"): the track, position and end a drag would send.
    Send(SB_THUMBTRACK, value);
    Send(SB_THUMBPOSITION, value);
    Send(SB_ENDSCROLL, 0);
    Sync();
}

// Shares the client area's remainder: 60 units over the bar and 60 over the client add up to one
// notch.
void WinScrollBar::wheelEvent(QWheelEvent* e) {
    // The wheel over the bar is the window's wheel.
    if (GenericNative* h = HostOf(this)) h->Client()->Wheel(e);
}

// --- client area ------------------------------------------------------------------------------

Window* ClientArea::Owner() const { return WindowOfWidget(this); }

bool ClientArea::event(QEvent* e) {
    // The window wants every key, Tab and Shift+Tab included.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    if (e->type() == QEvent::ToolTip) {
        ShowToolTip(static_cast<QHelpEvent*>(e));
        return true;
    }
    return QWidget::event(e);
}

// The caret's rectangle in area while it is drawn (blink phase on), else empty.
QRect CaretRectIn(const QWidget* area);

// The tip's area starts as the single pixel under the pointer, and the window may enlarge it; Qt
// hides the tip once the pointer leaves it. The text stays empty, which hides any tip, when there
// is no window or its handler fails.
void ClientArea::ShowToolTip(QHelpEvent* e) {
    Window* w = Owner();
    std::string text;
    Rect area{e->pos().x(), e->pos().y(), e->pos().x() + 1, e->pos().y() + 1};
    if (w) RunCommand([&] { text = w->OnToolTip({e->pos().x(), e->pos().y()}, &area); });
    if (text.empty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(e->globalPos(), QString::fromStdString(text), this,
                       QRect(area.left, area.top, area.Width(), area.Height()));
}

void ClientArea::paintEvent(QPaintEvent* e) {
    Window* w = Owner();
    QPainter p(this);
    if (!w) return;
    const PaintingScope painting(this);
    const QRect r = e->rect();
    // Rect's right and bottom are exclusive while QRect::right() is inclusive: left 10 with width
    // 5 must give 15, where right() would give 14.
    const Rect invalid{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    {
        QtDrawContext dc(p, invalid, devicePixelRatioF());
        // Failures end the paint, reported; they never travel through Qt's event loop.
        RunCommand([&] {
            // When printing, OnPrintClient gets the first chance, and a result of 0 passes the
            // work to NativePaint. Screen paints go straight to NativePaint.
            if (!Printing() || w->OnPrintClient(&dc) == 0) w->NativePaint(dc, invalid);
        });
    }
    // The caret belongs to the screen and is left out of printed output.
    if (Printing()) return;
    const QRect caret = CaretRectIn(this);
    if (!caret.isEmpty()) {
        // Difference with white inverts what was just painted (0x20 becomes 0xDF), so the caret
        // needs no colour of its own, and a repaint without it erases it.
        p.setCompositionMode(QPainter::CompositionMode_Difference);
        p.fillRect(caret, Qt::white);
    }
}

void ClientArea::mousePressEvent(QMouseEvent* e) {
    Window* w = Owner();
    if (!w) return;
    const QPoint pt = e->position().toPoint();
    const unsigned flags = MouseFlags(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton) {
        // Settles an old detection before the window sees the press, whose handler may start a new
        // one.
        ResolveDrag(false);
        DeliverMouse(*w, WM_LBUTTONDOWN, flags, {pt.x(), pt.y()});
    } else if (e->button() == Qt::RightButton) {
        DeliverMouse(*w, WM_RBUTTONDOWN, flags, {pt.x(), pt.y()});
    }
}

void ClientArea::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) ResolveDrag(false);  // released inside the drag rectangle
    // Looked up after ResolveDrag, because the callback may have changed or closed the window.
    Window* w = Owner();
    if (!w) return;
    const QPoint pt = e->position().toPoint();
    const unsigned flags = MouseFlags(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton) DeliverMouse(*w, WM_LBUTTONUP, flags, {pt.x(), pt.y()});
    else if (e->button() == Qt::RightButton) DeliverMouse(*w, WM_RBUTTONUP, flags, {pt.x(), pt.y()});
}

// Answers a waiting drag detection, then delivers the move in either case. Each axis is tested
// alone: with a drag distance of 10 and origin (50,50), (60,52) is a drag and (59,59) is not yet.
// A move without the left button means its release went elsewhere, so the answer is false.
void ClientArea::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    if (drag_) {
        if (!(e->buttons() & Qt::LeftButton)) {
            ResolveDrag(false);
        } else if (std::abs(pt.x() - dragOrigin_.x()) >= QApplication::startDragDistance() ||
                   std::abs(pt.y() - dragOrigin_.y()) >= QApplication::startDragDistance()) {
            ResolveDrag(true);
        }
    }
    Window* w = Owner();
    if (!w) return;
    DeliverMouse(*w, WM_MOUSEMOVE, MouseFlags(e->buttons(), e->modifiers()), {pt.x(), pt.y()});
}

// Qt sends this event in place of the second press, so the window sees down, up, double-click, up.
// Like a press, it first settles a waiting detection.
void ClientArea::mouseDoubleClickEvent(QMouseEvent* e) {
    Window* w = Owner();
    if (!w || e->button() != Qt::LeftButton) return;
    ResolveDrag(false);
    const QPoint pt = e->position().toPoint();
    DeliverMouse(*w, WM_LBUTTONDBLCLK, MouseFlags(e->buttons(), e->modifiers()), {pt.x(), pt.y()});
}

void ClientArea::Wheel(QWheelEvent* e) {
    // One message per notch of 120, whatever the device reports at a time.
    wheelRemainder_ += e->angleDelta().y();
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages here, which use
    // client coordinates.
    const QPoint g = e->globalPosition().toPoint();
    const unsigned flags = MouseFlags(e->buttons(), e->modifiers());
    while (std::abs(wheelRemainder_) >= 120) {
        const short delta = wheelRemainder_ > 0 ? 120 : -120;
        // Taken off before the delivery, so a wheel event arriving while the handler runs does not
        // count this notch again. Three reports of 50 send one message at the third and leave 30.
        wheelRemainder_ -= delta;
        Window* w = Owner();
        if (!w) break;
        DeliverMouse(*w, WM_MOUSEWHEEL, flags, {g.x(), g.y()}, delta);
    }
    e->accept();
}

void ClientArea::keyPressEvent(QKeyEvent* e) {
    // Accepted at once, so a key the window ignores does not go on to the parent widget.
    e->accept();
    Window* w = Owner();
    if (!w) return;
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    const unsigned vk = VirtualKeyForQtKey(e->key(), keypad);
    // Previous-state bit for auto-repeat, extended-key bit for the navigation keys.
    unsigned flags = e->isAutoRepeat() ? 0x4000 : 0;
    // The flags are laid out like the high word of a key message's lParam: a held Left arrow gives
    // 0x4000 | 0x0100 = 0x4100.
    if ((vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE) flags |= 0x0100;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool control = e->modifiers() & Qt::ControlModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;
    // A key the accelerator table took makes no characters.
    if (vk && DeliverKeyDown(*w, vk, 1, flags)) return;
    // The key handler may have closed the window, so the owner is looked up again here and after
    // each character.
    if (!(w = Owner())) return;
    for (unsigned code : CharCodesForKey(e->key(), shift, control, alt, e->text().toStdString())) {
        DeliverChar(*w, code, 1, flags);
        if (!(w = Owner())) return;
    }
    // The context-menu key and Shift+F10 ask for the menu at the keyboard position.
    if (vk == VK_APPS || (vk == VK_F10 && shift && !control && !alt)) DeliverContextMenu(*w, {-1, -1});
}

// Sends one message per byte, so a double-byte character arrives as lead byte, then trail byte:
// U+4E2D as 0xD6, 0xD0. Reading the bytes as unsigned char keeps those above 0x7F from turning
// negative.
void ClientArea::SendChars(const std::string& cp936, unsigned flags) {
    for (unsigned char b : cp936) {
        Window* w = Owner();
        if (!w) return;
        DeliverChar(*w, b, 1, flags);
    }
}

// Only committed text reaches the window; text still being composed is ignored.
void ClientArea::inputMethodEvent(QInputMethodEvent* e) {
    const std::string text = e->commitString().toStdString();
    if (!text.empty()) SendChars(Utf8ToCp936(text), 0);
    e->accept();
}

QVariant ClientArea::inputMethodQuery(Qt::InputMethodQuery q) const {
    if (q == Qt::ImCursorRectangle || q == Qt::ImAnchorRectangle) {
        const Window::CaretState& c = Window::Caret();
        // Tells the input method where to place its own window. At least 1x1, so a caret without a
        // size still gives a usable position.
        return QRect(c.pos.x, c.pos.y, std::max(1, c.size.cx), std::max(1, c.size.cy));
    }
    if (q == Qt::ImEnabled) return true;
    return QWidget::inputMethodQuery(q);
}

void ClientArea::focusInEvent(QFocusEvent* e) { ReportFocus(this, e); }

void ClientArea::focusOutEvent(QFocusEvent* e) {
    // Losing the focus to a popup leaves a drag detection waiting; any other loss ends it.
    if (e->reason() != Qt::PopupFocusReason) ResolveDrag(false);
    ReportFocus(this, e);
}

void ClientArea::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
    if (e->reason() == QContextMenuEvent::Keyboard) return;  // sent from keyPressEvent
    Window* w = Owner();
    if (!w) return;
    DeliverContextMenu(*w, {e->globalPos().x(), e->globalPos().y()});
}

// --- caret ----------------------------------------------------------------------------------

// The caret as shown: the client area it is drawn in, its rectangle and the blink phase.
struct CaretDisplay {
    // Turns null by itself when the client area is deleted, so a later blink or caret change does
    // not touch a dead widget.
    QPointer<QWidget> area;
    // In client coordinates; empty when there is no caret to show.
    QRect rect;
    bool on = true;
    QTimer* timer = nullptr;
};

// One record for the whole process, matching the single caret state that Window::Caret() returns.
CaretDisplay& Display() {
    static CaretDisplay d;
    return d;
}

QRect CaretRectIn(const QWidget* area) {
    const CaretDisplay& d = Display();
    return (d.area == area && d.on) ? d.rect : QRect();
}

// Only flips the phase and asks for a repaint of the caret's rectangle; paintEvent does the
// drawing, through CaretRectIn.
void Blink() {
    CaretDisplay& d = Display();
    d.on = !d.on;
    if (d.area) d.area->update(d.rect);
}

}  // namespace

// Brings the display in line with the window code's caret. A caret that is hidden, has no size or
// whose owner has no native window gets an empty rectangle, which also stops the timer.
void CaretStateChanged() {
    CaretDisplay& d = Display();
    const Window::CaretState& c = Window::Caret();
    const QtNative* host = NativeOf(c.owner);
    QWidget* area = host ? host->CaretArea() : nullptr;
    const QRect rect = (area && Window::IsCaretVisible() && c.size.cx > 0 && c.size.cy > 0)
                           ? QRect(c.pos.x, c.pos.y, c.size.cx, c.size.cy) : QRect();
    // An unchanged caret keeps its phase and running timer; restarting them on repeated calls
    // would hold up the blinking.
    if (d.area == area && d.rect == rect) return;
    // The old place must be repainted before area and rect are overwritten, or the caret would
    // stay visible there.
    if (d.area) d.area->update(d.rect);
    d.area = area;
    d.rect = rect;
    // A moved caret shows at once, whatever phase it was in.
    d.on = true;
    if (area) area->update(rect);
    if (!d.timer) {
        d.timer = new QTimer(qApp);
        QObject::connect(d.timer, &QTimer::timeout, [] { Blink(); });
    }
    // The flash time covers a full on-off cycle, so 1000 ms toggles every 500 ms. With zero or
    // less the timer stays off and the caret is steady.
    const int flash = QApplication::cursorFlashTime();
    if (area && !rect.isEmpty() && flash > 0) d.timer->start(flash / 2);
    else d.timer->stop();
}

std::unique_ptr<NativeWindow> CreateGenericNative(Window& owner, const CreateStruct& cs) {
    auto* frame = new HostFrame(nullptr);
    auto native = std::make_unique<GenericNative>(owner, frame);
    native->Place(cs);
    if (!cs.parent) frame->setWindowTitle(QString::fromStdString(cs.windowName));
    // Called directly because Qt holds back a hidden widget's resize event until it is shown; the
    // children thus have their geometry before Created().
    native->Relayout();
    native->Created();
    return native;
}

}  // namespace platform::qt
