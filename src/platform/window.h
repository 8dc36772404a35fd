// The window base class: state kept here the way the window code expects it (style bits,
// scroll-bar values, caret, redraw switch, focus, capture, sibling order), virtual message
// handlers, and the operations a window can ask of the platform. A backend (Qt or headless)
// supplies the native part that shows it and feeds it input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "types.h"

namespace platform {

class DrawContext;
class Font;
class NativeWindow;

// What changed of what assistive tools read of a window.
enum class AccessibleChange { Caret, Selection, Description };

// What kind of native window a Window class needs.
enum class WindowKind { Generic, Frame, Splitter, StatusBar, Tree, Dialog, Edit, Button, Static };

struct CreateStruct {
    std::string className;   // "" = the framework's default child class
    std::string windowName;  // UTF-8
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    Rect rect;               // in the parent's client coordinates
    class Window* parent = nullptr;
    unsigned id = 0;
};

// Win32-style scroll-bar values; the bar shows exactly these.
struct ScrollInfo {
    int min = 0;
    int max = 0;
    unsigned page = 0;
    int pos = 0;
    int trackPos = 0;
};
constexpr unsigned SIF_RANGE = 0x1;
constexpr unsigned SIF_PAGE = 0x2;
constexpr unsigned SIF_POS = 0x4;
constexpr unsigned SIF_TRACKPOS = 0x10;
constexpr unsigned SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// GetWindow relations for the sibling walk.
enum class Relation { Next, Previous, First, Last };

// WM_SIZE kinds.
constexpr unsigned SIZE_RESTORED = 0;
constexpr unsigned SIZE_MINIMIZED = 1;

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // --- creation -------------------------------------------------------------------------
    // Builds a CreateStruct, calls PreCreateWindow (false fails), creates the native window
    // of Kind(), then calls OnCreate (-1 fails and destroys it). Returns true on success.
    virtual bool Create(const char* className, const char* windowName, std::uint32_t style,
                        const Rect& rect, Window* parent, unsigned id, void* context = nullptr);
    virtual bool PreCreateWindow(CreateStruct& /*cs*/) { return true; }
    virtual WindowKind Kind() const { return WindowKind::Generic; }
    void DestroyWindow();
    bool IsWindow() const { return native_ != nullptr; }  // "the window exists"

    // --- handlers (the base versions are the default processing) ------------------------------
    virtual int OnCreate(CreateStruct& /*cs*/) { return 0; }
    virtual void OnDestroy() {}
    // After the native window is gone (the last call the platform makes on this window).
    virtual void PostNcDestroy() {}
    virtual void OnPaint();  // default: validates without drawing
    virtual bool OnEraseBkgnd(DrawContext& dc);  // default: fills with the class brush (none)
    virtual void OnNcPaint() {}
    virtual long OnPrintClient(DrawContext* /*dc*/) { return 0; }
    virtual void OnSize(unsigned /*kind*/, int /*cx*/, int /*cy*/) {}
    virtual void OnSetFocus(Window* /*oldFocus*/) {}
    virtual void OnKillFocus(Window* /*newFocus*/) {}
    virtual void OnKeyDown(unsigned /*vk*/, unsigned /*repeat*/, unsigned /*flags*/) {}
    virtual void OnChar(unsigned /*code*/, unsigned /*repeat*/, unsigned /*flags*/) {}
    virtual void OnLButtonDown(unsigned /*flags*/, Point /*point*/) {}
    virtual void OnLButtonUp(unsigned /*flags*/, Point /*point*/) {}
    virtual void OnLButtonDblClk(unsigned /*flags*/, Point /*point*/) {}
    virtual void OnMouseMove(unsigned /*flags*/, Point /*point*/) {}
    virtual bool OnMouseWheel(unsigned /*flags*/, short /*delta*/, Point /*point*/) { return false; }
    virtual void OnVScroll(unsigned /*code*/, unsigned /*pos*/) {}
    virtual void OnHScroll(unsigned /*code*/, unsigned /*pos*/) {}
    // point in screen coordinates, (-1, -1) when asked for from the keyboard.
    virtual void OnContextMenu(Window* /*window*/, Point /*point*/) {}
    virtual void OnShowWindow(bool /*show*/, unsigned /*status*/) {}
    // Files dropped onto a window that accepts them (DragAcceptFiles): their local paths, in
    // the order they came. Anything that is not a local file never reaches it.
    virtual void OnDropFiles(const std::vector<std::string>& /*paths*/) {}
    virtual unsigned OnGetDlgCode() { return 0; }
    // A command (menu, accelerator, popup menu). Returns true when handled.
    virtual bool OnCommand(unsigned /*id*/) { return false; }
    // The user changed the text of the edit control id, a child of this window (EN_CHANGE).
    virtual void OnEditChanged(unsigned /*id*/) {}
    // Where a command sent to this window (SendCommand) goes: the base gives it to OnCommand, a
    // frame routes it on. Returns true when handled.
    virtual bool OnCmdMsg(unsigned id) { return OnCommand(id); }
    // Whether a command would be carried out now (menu and accelerator enabling). Sets *enabled
    // and returns true when this window decides; false when it does not know the command.
    virtual bool OnUpdateCommand(unsigned /*id*/, bool* /*enabled*/) { return false; }
    // A message posted to this window (PostMessage). The base dispatches WM_VSCROLL and
    // WM_HSCROLL to OnVScroll/OnHScroll with the low and high 16 bits of wParam.
    virtual void OnPostedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // The tooltip for a client point where the pointer rests, UTF-8; "" shows none. *area
    // (client pixels) may be set to where the text holds: the tip goes when the pointer leaves it.
    virtual std::string OnToolTip(Point /*point*/, Rect* /*area*/) { return {}; }
    // Sent to every window below a frame once LoadFrame has made them all: a view fills itself here.
    virtual void OnInitialUpdate() {}

    // --- what a frame and its panes ask of each other -----------------------------------------
    // The height the frame gives this window as its status bar (AFX_IDW_STATUS_BAR); 0 for a
    // window that is no bar.
    virtual int BarHeight() const { return 0; }
    // Whether ActivateNext walks this window's panes (a splitter's do; the base has none).
    virtual bool CyclesPanes() const { return false; }
    // The pane after / before the one holding the focus gets it (F6, Shift+F6), wrapping around.
    virtual void ActivateNext(bool /*previous*/) {}

    // --- what assistive tools read (the backend asks when they do) ------------------------------
    virtual std::string AccessibleName() const { return GetWindowText(); }
    virtual std::string AccessibleDescription() const { return {}; }
    // A window read as text: its length in characters (-1: not a text), the characters
    // [start, end) in UTF-8, the caret and the selection ([start, end), start == end for none).
    virtual int AccessibleTextLength() const { return -1; }
    virtual std::string AccessibleText(int /*start*/, int /*end*/) const { return {}; }
    virtual int AccessibleCaret() const { return 0; }
    virtual std::pair<int, int> AccessibleSelection() const { return {0, 0}; }
    // Tells assistive tools that what they read has changed.
    void NotifyAccessible(AccessibleChange change);

    // --- tree of windows ----------------------------------------------------------------------
    Window* GetParent() const { return parent_; }
    const std::vector<Window*>& Children() const { return children_; }
    // Siblings in creation order (this window among them); nullptr when none.
    Window* GetWindow(Relation relation) const;
    unsigned GetDlgCtrlID() const { return id_; }
    Window* GetDlgItem(unsigned id) const;

    // --- style and state ----------------------------------------------------------------------
    std::uint32_t GetStyle() const { return style_; }
    std::uint32_t GetExStyle() const { return exStyle_; }
    // Whether files may be dropped onto this window (WS_EX_ACCEPTFILES).
    void DragAcceptFiles(bool accept = true);
    void ModifyStyle(std::uint32_t remove, std::uint32_t add);
    void SetStyle(std::uint32_t style);
    bool IsWindowVisible() const;  // WS_VISIBLE here and on every parent
    void ShowWindow(int command);  // SW_SHOW, SW_HIDE, SW_MINIMIZE, SW_RESTORE
    bool IsWindowEnabled() const { return enabled_; }
    void EnableWindow(bool enable);
    void SetWindowText(const std::string& utf8);
    std::string GetWindowText() const { return text_; }
    void SetFont(Font* font, bool redraw = true);  // WM_SETFONT
    Font* GetFont() const { return font_; }

    // --- geometry -----------------------------------------------------------------------------
    Rect GetClientRect() const;  // (0, 0, width, height)
    Rect GetWindowRect() const;  // in the parent's client coordinates (screen for top-level)
    void MoveWindow(const Rect& rect, bool repaint = true);
    Point ClientToScreen(Point point) const;
    // SetWindowPos(NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED): the frame
    // (scroll bars) is recalculated and redrawn.
    void RecalcFrame();

    // --- painting -----------------------------------------------------------------------------
    void Invalidate(bool erase = true);
    void UpdateWindow();  // paints now if anything is invalid
    // RedrawWindow(NULL, NULL, flags); RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW (0x105)
    // paints synchronously: painting is done when the call returns.
    void RedrawWindow(unsigned flags = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    void SetRedraw(bool on);  // WM_SETREDRAW
    bool IsRedrawOn() const { return redraw_; }
    // A drawing context for measuring (GetDC); no drawing reaches the screen through it.
    std::unique_ptr<DrawContext> GetDC();

    // --- scroll bars (bar: SB_VERT or SB_HORZ) -------------------------------------------------
    // False when the window lacks that bar's style (WS_VSCROLL / WS_HSCROLL).
    bool GetScrollInfo(int bar, ScrollInfo& info, unsigned mask = SIF_ALL) const;
    // Without redraw the values change at once but the bar is drawn with them only at its next
    // redraw (a later call with redraw, a frame change).
    int SetScrollInfo(int bar, const ScrollInfo& info, unsigned mask, bool redraw = true);
    int SetScrollPos(int bar, int pos, bool redraw = true);
    int GetScrollPos(int bar) const;
    bool EnableScrollBar(int bar, unsigned arrows);  // ESB_ENABLE_BOTH / ESB_DISABLE_BOTH
    bool ScrollArrowsEnabled(int bar) const;
    void ShowScrollBar(int bar, bool show);
    bool IsScrollBarShown(int bar) const;
    // Set by the native scroll bar while the user drags the thumb; equals pos otherwise.
    void SetTrackPos(int bar, int trackPos);

    // --- caret (one for the whole program, owned by the window that created it) ---------------
    // Hide/show nest as on Win32: a new caret is hidden once; ShowCaret undoes one HideCaret.
    void CreateSolidCaret(int width, int height);  // destroys any caret first; created hidden
    static void DestroyCaret();
    void SetCaretPos(Point point);  // moves the caret whichever window owns it
    void ShowCaret();               // only the owner's calls count
    void HideCaret();
    // Whether the caret is on screen: shown, its owner visible, and its whole rectangle inside
    // the owner's client area (a caret placed partly or wholly outside is not drawn).
    static bool IsCaretVisible();

    // --- focus, capture, mouse, keys -----------------------------------------------------------
    Window* SetFocus();  // returns the window that had the focus
    static Window* GetFocus();
    bool HasFocus() const { return GetFocus() == this; }
    void SetCapture();
    static void ReleaseCapture();
    static Window* GetCapture();
    // Drag detection from a button-down point (client coordinates). The answer comes through
    // done: true once the pointer leaves the drag rectangle with the button held, false when
    // the button is released first. The headless backend answers at once from its script;
    // the Qt backend answers from the following mouse events.
    void DragDetect(Point point, std::function<void(bool drag)> done);
    // High bit set (negative) while the key is held.
    static short GetKeyState(unsigned vk);

    // --- messages -----------------------------------------------------------------------------
    // Queued: delivered to OnPostedMessage after the messages already queued (one queue for all
    // windows, first in first out); dropped when the window is destroyed first.
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // Queued command to OnCommand (how a pop-up menu's choice arrives).
    void PostCommand(unsigned id);
    // Delivers a command now: OnCommand inside RunCommand (failures reported).
    bool SendCommand(unsigned id);

    // --- for the backends ----------------------------------------------------------------------
    NativeWindow* Native() const { return native_.get(); }
    // Called by a backend when the native window's client size changed (sends OnSize; the
    // window is invalidated, as a resize exposes new pixels).
    void NativeResized(int cx, int cy);
    // The backend's paint entry: the invalid rectangle in client coordinates and a context
    // that draws onto the window; runs OnPaint with that as the paint context.
    void NativePaint(DrawContext& target, const Rect& invalid);
    // Focus changes as the native side reports them (runs OnKillFocus/OnSetFocus).
    static void NativeFocusChanged(Window* newFocus);
    // The user changed the text of an edit control: the window text follows, unsent, and the
    // parent hears of it (OnEditChanged).
    void NativeTextEdited(const std::string& utf8);

    struct ScrollBarState {
        ScrollInfo info;
        bool arrowsEnabled = true;
    };
    const ScrollBarState& ScrollState(int bar) const { return bars_[bar == SB_VERT ? 1 : 0]; }

    struct CaretState {
        const Window* owner = nullptr;
        Size size;
        Point pos;
        bool shown = false;
    };
    static const CaretState& Caret();

protected:
    // --- bookkeeping the framework's own window classes hook into ------------------------------
    // This window has just gained the focus (before OnSetFocus): a view makes itself its
    // frame's active view here.
    virtual void NoteFocusGained() {}
    // view (this window or one below it) gained the focus: the nearest frame from here up takes
    // it as its active view; the base passes it to the parent.
    virtual void NoteViewActivated(Window& view);
    // window (one below this) is being destroyed: every frame from here up forgets it; the base
    // passes it to the parent.
    virtual void NoteDescendantGone(Window& window);
    // The native window, the children and the links are gone; PostNcDestroy comes next.
    virtual void NoteDestroyed() {}

    std::unique_ptr<NativeWindow> native_;

private:
    friend class PaintScope;
    // Tells the window losing the focus and then the one gaining it, unless the first handler
    // moved the focus on.
    static void NotifyFocusMoved(Window* old, Window* now);
    Window* parent_ = nullptr;
    std::vector<Window*> children_;
    unsigned id_ = 0;
    std::uint32_t style_ = 0;
    std::uint32_t exStyle_ = 0;
    bool enabled_ = true;
    bool redraw_ = true;
    std::string text_;
    Font* font_ = nullptr;
    Rect rect_;
    ScrollBarState bars_[2];
    DrawContext* paintDC_ = nullptr;
    Rect paintRect_;
    bool eraseNeeded_ = false;  // Invalidate(true) since the last paint: BeginPaint erases
};

// BeginPaint/EndPaint inside OnPaint: the paint context and its invalid rectangle.
class PaintScope {
public:
    explicit PaintScope(Window& window);
    ~PaintScope();
    DrawContext& dc() { return *dc_; }
    Rect invalid() const { return rect_; }

private:
    DrawContext* dc_;
    Rect rect_;
    std::unique_ptr<DrawContext> fallback_;  // painting outside a native paint: draws nowhere
};

}  // namespace platform
