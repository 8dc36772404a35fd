// The backend side of the platform layer: what Qt (the product) and the headless twin (tests)
// each implement. Only src/platform and its backends include this.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gdi.h"
#include "modal.h"
#include "types.h"
#include "window.h"

namespace platform {

struct TreeItemRecord;
class FrameWindow;

// The native half of one Window. The Window keeps the state; the native shows it.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual Size ClientSize() const = 0;
    virtual Rect WindowRect() const = 0;           // in the parent's client coordinates
    // A changed client size is reported at once through Window::NativeResized (which sends
    // OnSize); so is a resize the user makes.
    virtual void Move(const Rect& rect) = 0;
    virtual Point ClientToScreen(Point p) const = 0;
    virtual void StyleChanged() = 0;               // style bits changed (visibility, bars)
    virtual void EnabledChanged() = 0;
    virtual void TextChanged() = 0;                // window text (title, label)
    virtual void FontChanged() = 0;
    virtual void Invalidate() = 0;                 // whole client area
    // Paints now if anything is invalid, redraw is on and the window is visible: calls
    // Window::NativePaint before returning.
    virtual void UpdateNow() = 0;
    virtual void RedrawChanged() = 0;              // SetRedraw switched
    virtual void ScrollBarChanged(int bar) = 0;    // values, arrows or visibility changed
    virtual void FrameChanged() = 0;               // SWP_FRAMECHANGED
    virtual void CaretChanged() = 0;               // this window's caret created/moved/shown/destroyed
    virtual void TakeFocus() = 0;                  // give this window the keyboard focus
    virtual void CaptureChanged(bool captured) = 0;
    virtual void StartDragDetect(Point p, std::function<void(bool)> done) = 0;
    // Queued on the UI thread, after everything queued before (for any window); a queued fn
    // must be dropped when this native window is destroyed first.
    virtual void Post(std::function<void()> fn) = 0;
    // A PostMessage on the way to the queue; the default just queues fn (headless records it).
    virtual void PostMessageQueued(unsigned /*message*/, std::uintptr_t /*wParam*/, std::function<void()> fn) {
        Post(std::move(fn));
    }
    virtual std::unique_ptr<DrawContext> MeasureContext() = 0;  // GetDC
    virtual void Show(int command) = 0;            // SW_*
    virtual void Destroy() = 0;

    // Kind-specific notifications (defaults do nothing).
    // Tree controls, by node id of the tree's Shown() source (0: none). The whole tree is about
    // to change / has changed (a new source or view, all items deleted); one item is about to be
    // inserted at row of parent / has been.
    virtual void TreeAboutToReset() {}
    virtual void TreeReset() {}
    virtual void TreeAboutToInsert(std::uint64_t /*parent*/, std::uint32_t /*row*/) {}
    virtual void TreeInserted() {}
    virtual void TreeSelect(std::uint64_t /*id*/) {}
    virtual void TreeExpand(std::uint64_t /*id*/, bool /*expand*/) {}
    virtual void TreeMark(std::uint64_t /*previous*/, std::uint64_t /*id*/) {}  // id is scrolled into view
    virtual void TreeEnsureVisible(std::uint64_t /*id*/) {}
    // Where the row of id shows its label, in the tree's client coordinates; false when it is
    // not in view.
    virtual bool TreeItemRect(std::uint64_t /*id*/, Rect& /*rect*/) const { return false; }
    virtual void TreeOptionsChanged() {}           // column headers, filter box or its text
    virtual void StatusPanesChanged() {}           // pane list, texts, styles or widths
    virtual int StatusTextWidth(const std::string& utf8) const { return 7 * static_cast<int>(utf8.size()); }
    virtual void SplitterLayoutChanged() {}
    virtual void CenterOnScreen() {}
    virtual void AccessibleChanged(AccessibleChange /*change*/) {}
};

// What a backend provides beyond windows.
class Backend {
public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<NativeWindow> CreateNative(Window& owner, const CreateStruct& cs) = 0;
    virtual ModalSeam& DefaultModal() = 0;
    virtual short KeyState(unsigned vk) = 0;
    virtual bool OleInitialize() = 0;
    virtual int RunLoop() = 0;      // until Quit
    virtual void Quit(int code) = 0;

    // The shared clipboard store: formats and their bytes, and whether it can be opened now.
    virtual bool ClipboardBusy() = 0;
    virtual bool ClipboardHas(unsigned format) = 0;
    virtual std::vector<unsigned char> ClipboardGet(unsigned format) = 0;  // empty when absent
    // Replaces the whole clipboard with these formats (at CloseClipboard after a change); the
    // bytes are the backend's to keep or release, so a large copy is not held twice.
    virtual void ClipboardPut(std::map<unsigned, std::vector<unsigned char>> formats) = 0;
    // Whether a global memory block of size bytes must fail (the headless switch); real
    // allocation failures are caught as well.
    virtual bool GlobalAllocFails(std::size_t /*size*/) { return false; }
};

// Whether w is ancestor or lies anywhere below it; false for a null w.
bool IsInside(const Window* w, const Window* ancestor);

Backend& GetBackend();
void SetBackend(std::unique_ptr<Backend> backend);
bool HasBackend();

// Input entry points for backends: they do what the platform does before a window sees the
// input (accelerator translation, focus, failure reporting) and then call the handlers. Each
// runs the handler inside RunCommand, so a failure is reported and the loop goes on.
//
// DeliverKeyDown: the main frame's accelerator table is tried first (when focus is the main
// frame or inside it, and the key state says which of Shift/Control/Alt are held). A key that
// is an accelerator is consumed: its command runs when enabled, and the key never reaches the
// focus window. Returns true then, and the host must NOT send that key's characters to
// DeliverChar (on Win32 a translated key makes no WM_CHAR). Otherwise focus.OnKeyDown runs and
// the result is false. Also refreshes the lock-key panes of the main frame's status bar.
bool DeliverKeyDown(Window& focus, unsigned vk, unsigned repeat, unsigned flags);
// The main frame's status bar shows the lock keys as they are now (after a key, or when the
// backend notices a lock change).
void RefreshLockPanes();
void DeliverChar(Window& focus, unsigned code, unsigned repeat, unsigned flags);
// DeliverMouse: p in window's client pixels. While a window has the capture, the message goes to
// it instead (p converted to its client coordinates). A disabled window gets nothing. Right
// button messages have no handler (the context menu comes through DeliverContextMenu).
// WM_MOUSEWHEEL is the exception: p is in screen coordinates, as in Win32's message, and goes
// to OnMouseWheel so; the capture does not redirect it, and an unhandled wheel (false) goes on
// to the parent.
void DeliverMouse(Window& window, unsigned message, unsigned flags, Point p, short wheelDelta = 0);
// DeliverScroll: a scroll-bar action. SB_THUMBTRACK / SB_THUMBPOSITION set the track position to
// pos first; after SB_THUMBPOSITION and SB_ENDSCROLL the track position is the position again.
// Afterwards the native is told ScrollBarChanged(bar): the bar must show the values the code
// left, not where the user moved it.
void DeliverScroll(Window& window, int bar, unsigned code, unsigned pos);
// DeliverContextMenu: screen point, (-1, -1) from the keyboard.
void DeliverContextMenu(Window& window, Point screen);
// DeliverCommand: a menu-bar command; runs through frame.OnCmdMsg unless OnCmdUpdate says
// it is disabled. Menu-bar hosts show items greyed by asking frame.OnCmdUpdate when a menu opens,
// and call frame.ShowMenuPrompt(id) / ShowIdlePrompt() as items are highlighted / the menu closes.
// A push button of a dialog sends its id with parent->SendCommand(id).
void DeliverCommand(FrameWindow& frame, unsigned id);

// Back to a clean slate: no focus, capture or caret, the clipboard closed, the backend's own
// modal seam (backends call this when they are installed; the headless Install does).
void ResetPlatformState();
void ResetClipboardSession();  // part of ResetPlatformState: closes the clipboard unwritten

// Mouse message ids for DeliverMouse.
constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;
constexpr unsigned WM_MOUSEWHEEL = 0x020A;

}  // namespace platform
