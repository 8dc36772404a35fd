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
    virtual void Move(const Rect& rect) = 0;
    virtual Point ClientToScreen(Point p) const = 0;
    virtual void StyleChanged() = 0;               // style bits changed (visibility, bars)
    virtual void EnabledChanged() = 0;
    virtual void TextChanged() = 0;                // window text (title, label)
    virtual void FontChanged() = 0;
    virtual void Invalidate() = 0;                 // whole client area
    // Paints now if anything is invalid and redraw is on: calls Window::NativePaint.
    virtual void UpdateNow() = 0;
    virtual void RedrawChanged() = 0;              // SetRedraw switched
    virtual void ScrollBarChanged(int bar) = 0;    // values, arrows or visibility changed
    virtual void FrameChanged() = 0;               // SWP_FRAMECHANGED
    virtual void CaretChanged() = 0;               // this window's caret created/moved/shown/destroyed
    virtual void TakeFocus() = 0;                  // give this window the keyboard focus
    virtual void CaptureChanged(bool captured) = 0;
    virtual void StartDragDetect(Point p, std::function<void(bool)> done) = 0;
    virtual void Post(std::function<void()> fn) = 0;  // queued on the UI thread
    virtual std::unique_ptr<DrawContext> MeasureContext() = 0;  // GetDC
    virtual void Show(int command) = 0;            // SW_*
    virtual void Destroy() = 0;

    // Kind-specific notifications (defaults do nothing).
    virtual void TreeItemInserted(TreeItemRecord* item) {}
    virtual void TreeCleared() {}
    virtual void TreeSelect(TreeItemRecord* item) {}
    virtual void TreeExpand(TreeItemRecord* item, bool expand) {}
    virtual void StatusPanesChanged() {}           // pane list, texts, styles or widths
    virtual int StatusTextWidth(const std::string& utf8) const { return 7 * static_cast<int>(utf8.size()); }
    virtual void SplitterLayoutChanged() {}
    virtual void CenterOnScreen() {}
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
    // Replaces the whole clipboard with these formats (at CloseClipboard after a change).
    virtual void ClipboardPut(const std::map<unsigned, std::vector<unsigned char>>& formats) = 0;
    virtual std::string ClipboardFormatName(unsigned format) { return {}; }
};

Backend& GetBackend();
void SetBackend(std::unique_ptr<Backend> backend);
bool HasBackend();

// Input entry points for backends: they do what the platform does before a window sees the
// input (accelerator translation, focus, failure reporting) and then call the handlers.
void DeliverKeyDown(Window& focus, unsigned vk, unsigned repeat, unsigned flags);
void DeliverChar(Window& focus, unsigned code, unsigned repeat, unsigned flags);
void DeliverMouse(Window& window, unsigned message, unsigned flags, Point p, short wheelDelta = 0);
void DeliverScroll(Window& window, int bar, unsigned code, unsigned pos);
void DeliverContextMenu(Window& window, Point screen);
void DeliverCommand(FrameWindow& frame, unsigned id);

// Mouse message ids for DeliverMouse.
constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;
constexpr unsigned WM_MOUSEWHEEL = 0x020A;

}  // namespace platform
