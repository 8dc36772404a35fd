// The input entry points the backends call: what the platform does before a handler runs.
#include "native.h"

#include "controls.h"
#include "errors.h"

namespace platform {

namespace {

bool Held(unsigned vk) { return Window::GetKeyState(vk) < 0; }

}  // namespace

void RefreshLockPanes() {
    if (FrameWindow* frame = GetMainFrame()) {
        if (StatusBar* bar = frame->GetMessageBar()) bar->UpdateKeyIndicators();
    }
}

bool DeliverKeyDown(Window& focus, unsigned vk, unsigned repeat, unsigned flags) {
    bool translated = false;
    RunCommand([&] {
        FrameWindow* frame = GetMainFrame();
        if (frame && frame->IsWindow() && IsInside(&focus, frame)) {
            translated = frame->TranslateAccelerator(vk, Held(VK_SHIFT), Held(VK_CONTROL), Held(VK_MENU));
        }
        if (!translated && focus.IsWindow()) focus.OnKeyDown(vk, repeat, flags);
    });
    RunCommand([] { RefreshLockPanes(); });
    return translated;
}

void DeliverChar(Window& focus, unsigned code, unsigned repeat, unsigned flags) {
    if (!focus.IsWindow()) return;
    RunCommand([&] { focus.OnChar(code, repeat, flags); });
}

void DeliverMouse(Window& window, unsigned message, unsigned flags, Point p, short wheelDelta) {
    Window* target = &window;
    if (message != WM_MOUSEWHEEL) {
        Window* capture = Window::GetCapture();
        if (capture && capture != &window && capture->IsWindow()) {
            const Point screen = window.ClientToScreen(p);
            const Point origin = capture->ClientToScreen(Point{0, 0});
            p = {screen.x - origin.x, screen.y - origin.y};
            target = capture;
        }
    }
    if (!target->IsWindow() || !target->IsWindowEnabled()) return;
    RunCommand([&] {
        switch (message) {
        case WM_MOUSEMOVE: target->OnMouseMove(flags, p); break;
        case WM_LBUTTONDOWN: target->OnLButtonDown(flags, p); break;
        case WM_LBUTTONUP: target->OnLButtonUp(flags, p); break;
        case WM_LBUTTONDBLCLK: target->OnLButtonDblClk(flags, p); break;
        case WM_MOUSEWHEEL:
            // An unhandled wheel goes on to the parent, as the default procedure does.
            for (Window* w = target; w; w = w->GetParent()) {
                if (w->IsWindowEnabled() && w->OnMouseWheel(flags, wheelDelta, p)) break;
            }
            break;
        default: break;
        }
    });
}

void DeliverScroll(Window& window, int bar, unsigned code, unsigned pos) {
    if (!window.IsWindow()) return;
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) window.SetTrackPos(bar, static_cast<int>(pos));
    RunCommand([&] {
        if (bar == SB_VERT) {
            window.OnVScroll(code, pos);
        } else {
            window.OnHScroll(code, pos);
        }
    });
    if (!window.IsWindow()) return;
    if (code == SB_THUMBPOSITION || code == SB_ENDSCROLL) window.SetTrackPos(bar, window.ScrollState(bar).info.pos);
    if (window.Native()) window.Native()->ScrollBarChanged(bar);
}

void DeliverContextMenu(Window& window, Point screen) {
    if (!window.IsWindow() || !window.IsWindowEnabled()) return;
    RunCommand([&] { window.OnContextMenu(&window, screen); });
}

void DeliverCommand(FrameWindow& frame, unsigned id) {
    if (!frame.IsWindow()) return;
    RunCommand([&] {
        bool enabled = true;
        frame.OnCmdUpdate(id, &enabled);
        if (enabled) frame.OnCmdMsg(id);
    });
}

}  // namespace platform
