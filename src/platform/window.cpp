#include "window.h"

#include <algorithm>

#include "clipboard.h"
#include "errors.h"
#include "gdi.h"
#include "modal.h"
#include "native.h"

namespace platform {

namespace {

// State that Win32 keeps per thread: focus, capture, the caret, the top-level windows.
struct ThreadState {
    Window* focus = nullptr;
    Window* capture = nullptr;
    Window::CaretState caret;
    int caretHideCount = 0;
    std::vector<Window*> topLevel;  // creation order
};

ThreadState& State() {
    static ThreadState state;
    return state;
}

void Unlink(std::vector<Window*>& list, const Window* w) {
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// A context that measures like nothing and draws nowhere, for windows without a native part.
class NullContext : public DrawContext {
public:
    void FillSolidRect(const Rect&, ColorRef color) override { bk_ = color; }
    int SaveDC() override { return 1; }
    void RestoreDC(int) override {}
    Font* SelectFont(Font* font) override { std::swap(font, font_); return font; }
    void SetBoundsAccumulation(bool) override {}
    ColorRef SetTextColor(ColorRef c) override { std::swap(c, text_); return c; }
    ColorRef SetBkColor(ColorRef c) override { std::swap(c, bk_); return c; }
    ColorRef GetTextColor() const override { return text_; }
    ColorRef GetBkColor() const override { return bk_; }
    void DrawText(std::string_view, const Rect&, unsigned) override {}
    void TextOut(int, int, std::string_view) override {}
    Size GetTextExtent(std::string_view) override { return {}; }
    int GetCharWidth(char) override { return 0; }
    Rect GetClipBox() const override { return {}; }
    void IntersectClipRect(const Rect&) override {}
    std::unique_ptr<DrawContext> CreateCompatible(Size) override { return std::make_unique<NullContext>(); }
    void BitBlt(const Rect&, DrawContext&) override {}

private:
    Font* font_ = nullptr;
    ColorRef text_ = 0;
    ColorRef bk_ = 0xFFFFFF;
};

// Win32's rule: the position stays within [min, max - max(page - 1, 0)], the page within the range.
void ClampScroll(ScrollInfo& info) {
    const long long span = static_cast<long long>(info.max) - info.min + 1;
    if (span <= 0) {
        info.page = 0;
    } else if (static_cast<long long>(info.page) > span) {
        info.page = static_cast<unsigned>(span);
    }
    long long top = static_cast<long long>(info.max) - std::max<long long>(static_cast<long long>(info.page) - 1, 0);
    if (top < info.min) top = info.min;
    info.pos = static_cast<int>(std::clamp<long long>(info.pos, info.min, top));
    info.trackPos = static_cast<int>(std::clamp<long long>(info.trackPos, info.min, top));
}

int BarIndex(int bar) { return bar == SB_VERT ? 1 : 0; }
std::uint32_t BarStyle(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

void NotifyCaret() {
    const Window* owner = State().caret.owner;
    if (owner && owner->Native()) owner->Native()->CaretChanged();
}

}  // namespace

Window::Window() = default;

Window::~Window() { DestroyWindow(); }

bool Window::Create(const char* className, const char* windowName, std::uint32_t style, const Rect& rect,
                    Window* parent, unsigned id, void* /*context*/) {
    if (native_) return false;
    CreateStruct cs;
    cs.className = className ? className : "";
    cs.windowName = windowName ? windowName : "";
    cs.style = style;
    cs.rect = rect;
    cs.parent = parent;
    cs.id = id;
    if (!PreCreateWindow(cs)) return false;
    if (cs.parent && !cs.parent->IsWindow()) return false;

    parent_ = cs.parent;
    id_ = cs.id;
    style_ = cs.style;
    exStyle_ = cs.exStyle;
    text_ = cs.windowName;
    rect_ = cs.rect;
    enabled_ = true;
    redraw_ = true;
    bars_[0] = bars_[1] = ScrollBarState{};
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        State().topLevel.push_back(this);
    }

    native_ = HasBackend() ? GetBackend().CreateNative(*this, cs) : nullptr;
    if (!native_) {
        Unlink(parent_ ? parent_->children_ : State().topLevel, this);
        parent_ = nullptr;
        return false;
    }
    if (OnCreate(cs) == -1) {
        DestroyWindow();
        return false;
    }
    if (!native_) return false;  // destroyed inside OnCreate
    const Size size = native_->ClientSize();
    OnSize(SIZE_RESTORED, size.cx, size.cy);
    return true;
}

void Window::DestroyWindow() {
    if (!native_) return;
    OnDestroy();
    // Children go first from the native side; their objects stay with their owners.
    std::vector<Window*> children = children_;
    for (Window* child : children) child->DestroyWindow();

    ThreadState& st = State();
    if (st.caret.owner == this) DestroyCaret();
    if (st.focus == this) st.focus = nullptr;
    if (st.capture == this) st.capture = nullptr;
    if (parent_) parent_->NoteDescendantGone(*this);

    std::unique_ptr<NativeWindow> native = std::move(native_);
    native->Destroy();
    native.reset();

    Unlink(parent_ ? parent_->children_ : State().topLevel, this);
    parent_ = nullptr;
    children_.clear();

    NoteDestroyed();
    PostNcDestroy();
}

void Window::NoteViewActivated(Window& view) {
    if (parent_) parent_->NoteViewActivated(view);
}

void Window::NoteDescendantGone(Window& window) {
    if (parent_) parent_->NoteDescendantGone(window);
}

void Window::OnPaint() { PaintScope validate(*this); }

bool Window::OnEraseBkgnd(DrawContext&) { return false; }

void Window::OnPostedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t) {
    const unsigned code = static_cast<unsigned>(wParam & 0xFFFF);
    const unsigned pos = static_cast<unsigned>((wParam >> 16) & 0xFFFF);
    if (message == WM_VSCROLL) OnVScroll(code, pos);
    if (message == WM_HSCROLL) OnHScroll(code, pos);
}

// --- tree of windows -----------------------------------------------------------------------

Window* Window::GetWindow(Relation relation) const {
    if (!native_) return nullptr;
    const std::vector<Window*>& list = parent_ ? parent_->children_ : State().topLevel;
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), this);
    switch (relation) {
    case Relation::First: return list.front();
    case Relation::Last: return list.back();
    case Relation::Next:
        if (it == list.end() || it + 1 == list.end()) return nullptr;
        return *(it + 1);
    case Relation::Previous:
        if (it == list.end() || it == list.begin()) return nullptr;
        return *(it - 1);
    }
    return nullptr;
}

Window* Window::GetDlgItem(unsigned id) const {
    for (Window* child : children_) {
        if (child->GetDlgCtrlID() == id) return child;
    }
    return nullptr;
}

// --- style and state -------------------------------------------------------------------------

void Window::ModifyStyle(std::uint32_t remove, std::uint32_t add) { SetStyle((style_ & ~remove) | add); }

void Window::SetStyle(std::uint32_t style) {
    if (style == style_) return;
    style_ = style;
    if (native_) native_->StyleChanged();
}

void Window::DragAcceptFiles(bool accept) {
    const std::uint32_t exStyle = accept ? exStyle_ | WS_EX_ACCEPTFILES : exStyle_ & ~WS_EX_ACCEPTFILES;
    if (exStyle == exStyle_) return;
    exStyle_ = exStyle;
    if (native_) native_->StyleChanged();
}

bool Window::IsWindowVisible() const {
    if (!native_) return false;
    for (const Window* w = this; w; w = w->parent_) {
        if (!(w->style_ & WS_VISIBLE)) return false;
    }
    return true;
}

void Window::ShowWindow(int command) {
    const bool wasVisible = (style_ & WS_VISIBLE) != 0;
    const bool visible = command != SW_HIDE;
    if (visible) {
        style_ |= WS_VISIBLE;
    } else {
        style_ &= ~WS_VISIBLE;
    }
    if (native_) native_->Show(command);
    if (wasVisible != visible) OnShowWindow(visible, 0);
}

void Window::EnableWindow(bool enable) {
    if (enabled_ == enable) return;
    enabled_ = enable;
    if (native_) native_->EnabledChanged();
}

void Window::SetWindowText(const std::string& utf8) {
    text_ = utf8;
    if (native_) native_->TextChanged();
}

void Window::NativeTextEdited(const std::string& utf8) {
    text_ = utf8;
    if (Window* parent = GetParent()) RunCommand([&] { parent->OnEditChanged(GetDlgCtrlID()); });
}

void Window::SetFont(Font* font, bool redraw) {
    font_ = font;
    if (native_) native_->FontChanged();
    if (redraw) Invalidate();
}

// --- geometry --------------------------------------------------------------------------------

Rect Window::GetClientRect() const {
    if (!native_) return {0, 0, rect_.Width(), rect_.Height()};
    const Size size = native_->ClientSize();
    return {0, 0, size.cx, size.cy};
}

Rect Window::GetWindowRect() const { return native_ ? native_->WindowRect() : rect_; }

void Window::MoveWindow(const Rect& rect, bool repaint) {
    rect_ = rect;
    if (!native_) return;
    native_->Move(rect);
    if (repaint) Invalidate();
}

Point Window::ClientToScreen(Point point) const { return native_ ? native_->ClientToScreen(point) : point; }

void Window::RecalcFrame() {
    if (!native_) return;
    native_->FrameChanged();
    if (IsWindowVisible() && redraw_) OnNcPaint();
}

// --- painting --------------------------------------------------------------------------------

void Window::Invalidate(bool erase) {
    if (!native_) return;
    if (erase) eraseNeeded_ = true;
    native_->Invalidate();
}

void Window::UpdateWindow() {
    if (native_) native_->UpdateNow();
}

void Window::RedrawWindow(unsigned flags) {
    if (!native_) return;
    if (flags & RDW_INVALIDATE) Invalidate((flags & RDW_ERASE) != 0);
    if (flags & RDW_UPDATENOW) UpdateWindow();
}

void Window::SetRedraw(bool on) {
    redraw_ = on;
    if (native_) native_->RedrawChanged();
}

std::unique_ptr<DrawContext> Window::GetDC() {
    if (native_) {
        if (auto dc = native_->MeasureContext()) return dc;
    }
    return std::make_unique<NullContext>();
}

void Window::NativeResized(int cx, int cy) {
    if (native_) native_->Invalidate();
    eraseNeeded_ = true;
    OnSize(SIZE_RESTORED, cx, cy);
}

void Window::NativePaint(DrawContext& target, const Rect& invalid) {
    DrawContext* outerDC = paintDC_;
    const Rect outerRect = paintRect_;
    paintDC_ = &target;
    paintRect_ = invalid;
    OnPaint();
    paintDC_ = outerDC;
    paintRect_ = outerRect;
}

PaintScope::PaintScope(Window& window) : dc_(window.paintDC_), rect_(window.paintRect_) {
    if (!dc_) {
        fallback_ = window.GetDC();
        dc_ = fallback_.get();
        rect_ = {};
    }
    // As Win32's BeginPaint, send the erase the invalidation asked for. The caret needs no
    // hiding here: the host draws it over the painted contents.
    if (window.eraseNeeded_) {
        window.eraseNeeded_ = false;
        window.OnEraseBkgnd(*dc_);
    }
}

PaintScope::~PaintScope() = default;

// --- scroll bars -----------------------------------------------------------------------------

bool Window::GetScrollInfo(int bar, ScrollInfo& info, unsigned mask) const {
    if (!(style_ & BarStyle(bar))) return false;
    const ScrollInfo& s = bars_[BarIndex(bar)].info;
    if (mask & SIF_RANGE) {
        info.min = s.min;
        info.max = s.max;
    }
    if (mask & SIF_PAGE) info.page = s.page;
    if (mask & SIF_POS) info.pos = s.pos;
    if (mask & SIF_TRACKPOS) info.trackPos = s.trackPos;
    return true;
}

int Window::SetScrollInfo(int bar, const ScrollInfo& info, unsigned mask, bool redraw) {
    ScrollInfo& s = bars_[BarIndex(bar)].info;
    if (mask & SIF_RANGE) {
        s.min = info.min;
        s.max = info.max;
    }
    if (mask & SIF_PAGE) s.page = info.page;
    if (mask & SIF_POS) s.pos = info.pos;
    s.trackPos = s.pos;  // the track position is not settable; outside a drag it is the position
    ClampScroll(s);
    // Without redraw the values change but the bar shows the old ones until it is drawn again.
    if (native_ && redraw) native_->ScrollBarChanged(bar);
    return s.pos;
}

int Window::SetScrollPos(int bar, int pos, bool redraw) {
    const int previous = bars_[BarIndex(bar)].info.pos;
    ScrollInfo info;
    info.pos = pos;
    SetScrollInfo(bar, info, SIF_POS, redraw);
    return previous;
}

int Window::GetScrollPos(int bar) const {
    if (!(style_ & BarStyle(bar))) return 0;
    return bars_[BarIndex(bar)].info.pos;
}

bool Window::EnableScrollBar(int bar, unsigned arrows) {
    if (!(style_ & BarStyle(bar))) return false;
    const bool enable = arrows == ESB_ENABLE_BOTH;
    ScrollBarState& s = bars_[BarIndex(bar)];
    if (s.arrowsEnabled == enable) return false;  // Win32: already so
    s.arrowsEnabled = enable;
    if (native_) native_->ScrollBarChanged(bar);
    return true;
}

bool Window::ScrollArrowsEnabled(int bar) const { return bars_[BarIndex(bar)].arrowsEnabled; }

void Window::ShowScrollBar(int bar, bool show) {
    const std::uint32_t bit = BarStyle(bar);
    const std::uint32_t style = show ? (style_ | bit) : (style_ & ~bit);
    if (style != style_) {
        SetStyle(style);
        if (native_) native_->ScrollBarChanged(bar);
    }
}

bool Window::IsScrollBarShown(int bar) const { return (style_ & BarStyle(bar)) != 0; }

void Window::SetTrackPos(int bar, int trackPos) {
    ScrollInfo& s = bars_[BarIndex(bar)].info;
    s.trackPos = trackPos;
    const int pos = s.pos;
    ClampScroll(s);
    s.pos = pos;
}

// --- caret -----------------------------------------------------------------------------------

void Window::CreateSolidCaret(int width, int height) {
    DestroyCaret();
    ThreadState& st = State();
    st.caret.owner = this;
    st.caret.size = {width, height};
    st.caret.pos = {};
    st.caret.shown = false;
    st.caretHideCount = 1;
    NotifyCaret();
}

void Window::DestroyCaret() {
    ThreadState& st = State();
    if (!st.caret.owner) return;
    const Window* owner = st.caret.owner;
    st.caret = CaretState{};
    st.caretHideCount = 0;
    if (owner->Native()) owner->Native()->CaretChanged();
}

void Window::SetCaretPos(Point point) {
    ThreadState& st = State();
    if (!st.caret.owner) return;
    st.caret.pos = point;
    NotifyCaret();
}

void Window::ShowCaret() {
    ThreadState& st = State();
    if (st.caret.owner != this || st.caretHideCount == 0) return;
    if (--st.caretHideCount == 0) {
        st.caret.shown = true;
        NotifyCaret();
    }
}

void Window::HideCaret() {
    ThreadState& st = State();
    if (st.caret.owner != this) return;
    ++st.caretHideCount;
    if (st.caret.shown) {
        st.caret.shown = false;
        NotifyCaret();
    }
}

bool Window::IsCaretVisible() {
    const CaretState& c = State().caret;
    if (!c.owner || !c.shown || !c.owner->IsWindowVisible()) return false;
    const Rect r{c.pos.x, c.pos.y, c.pos.x + c.size.cx, c.pos.y + c.size.cy};
    return c.owner->GetClientRect().ContainsRect(r);
}

const Window::CaretState& Window::Caret() { return State().caret; }

// --- focus, capture, mouse, keys --------------------------------------------------------------

Window* Window::SetFocus() {
    ThreadState& st = State();
    Window* old = st.focus;
    if (!native_ || old == this) return old;
    st.focus = this;
    native_->TakeFocus();
    NotifyFocusMoved(old, this);
    return old;
}

Window* Window::GetFocus() { return State().focus; }

void Window::NotifyFocusMoved(Window* old, Window* now) {
    if (old) old->OnKillFocus(now);
    if (now && State().focus == now) {
        now->NoteFocusGained();
        now->OnSetFocus(old);
    }
}

void Window::NativeFocusChanged(Window* newFocus) {
    ThreadState& st = State();
    if (newFocus == st.focus) return;
    if (newFocus && !newFocus->IsWindow()) return;
    Window* old = st.focus;
    st.focus = newFocus;
    RunCommand([&] { NotifyFocusMoved(old, newFocus); });
}

void Window::SetCapture() {
    ThreadState& st = State();
    if (!native_ || st.capture == this) return;
    Window* old = st.capture;
    st.capture = this;
    if (old && old->native_) old->native_->CaptureChanged(false);
    native_->CaptureChanged(true);
}

void Window::ReleaseCapture() {
    ThreadState& st = State();
    Window* old = st.capture;
    st.capture = nullptr;
    if (old && old->native_) old->native_->CaptureChanged(false);
}

Window* Window::GetCapture() { return State().capture; }

void Window::DragDetect(Point point, std::function<void(bool)> done) {
    if (!native_) {
        done(false);
        return;
    }
    native_->StartDragDetect(point, std::move(done));
}

short Window::GetKeyState(unsigned vk) { return HasBackend() ? GetBackend().KeyState(vk) : 0; }

// --- messages --------------------------------------------------------------------------------

void Window::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!native_) return;
    native_->PostMessageQueued(message, wParam, [this, message, wParam, lParam] {
        RunCommand([&] { OnPostedMessage(message, wParam, lParam); });
    });
}

void Window::NotifyAccessible(AccessibleChange change) {
    if (native_) native_->AccessibleChanged(change);
}

void Window::PostCommand(unsigned id) {
    if (!native_) return;
    native_->Post([this, id] { SendCommand(id); });
}

bool Window::SendCommand(unsigned id) {
    bool handled = false;
    RunCommand([&] { handled = OnCmdMsg(id); });
    return handled;
}

bool IsInside(const Window* w, const Window* ancestor) {
    for (; w; w = w->GetParent()) {
        if (w == ancestor) return true;
    }
    return false;
}

void ResetPlatformState() {
    ThreadState& st = State();
    Window::DestroyCaret();
    st.focus = nullptr;
    st.capture = nullptr;
    SetModalSeam(nullptr);
    ResetClipboardSession();
}

}  // namespace platform
