// The headless backend for tests: fixed metrics (character 7 x 14 pixels in every font), a
// client size the test sets, scripted answers to modal requests, and a record of what the
// window code asked for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gdi.h"
#include "modal.h"
#include "resources.h"
#include "types.h"
#include "window.h"

namespace platform {
class Dialog;
}

namespace platform::headless {

constexpr int kCharWidth = 7;
constexpr int kRowHeight = 14;

// Makes the headless backend the one in force (once per process) and clears records,
// scripts, key states, the clipboard and the focus/capture/caret state.
void Install();

// Resizes the window's client area and sends OnSize, as a real resize would. A native window
// starts with the size of its creation rectangle. Painting happens only for a visible window
// (WS_VISIBLE on it and its parents) with redraw on, as on Win32.
void SetClientSize(Window& window, int cx, int cy);

// One drawing call as the headless context saw it (after clipping to the paint's clip box).
struct DrawOp {
    enum class Kind { Fill, Text } kind = Kind::Text;
    Rect rect;          // Fill: the rectangle; Text: the cells covered (7 px per byte)
    std::string text;   // Text only
    ColorRef textColor = 0;
    ColorRef bkColor = 0;
};

struct WindowRecord {
    int paints = 0;                  // OnPaint runs (UpdateWindow, RedrawWindow or PaintInvalid that painted)
    std::vector<DrawOp> lastPaint;   // what the last paint drew, in order
    std::vector<bool> redrawSwitches;  // every SetRedraw, in order
    int frameChanges = 0;            // RecalcFrame calls
    std::vector<int> barsDrawn;      // each scroll bar drawn with new values (SB_HORZ, SB_VERT), in order
    std::vector<std::pair<unsigned, std::uintptr_t>> posted;  // PostMessage (message, wParam) still queued
};
WindowRecord& Record(const Window& window);

// Each window has a pixel canvas of its client size, white (0xFFFFFF) when made or resized,
// that keeps what paints left, as a screen does. A fill sets colour and clears characters;
// text sets every pixel of a 7 x 14 cell to the background colour and records the character.
// Memory contexts (CreateCompatible) start black with no characters, as a new bitmap does;
// BitBlt copies both. Outside the client area: 0xFFFFFFFF.
// The colour of client pixel (x, y) after the last paint (the background where nothing drew).
ColorRef PixelAt(const Window& window, int x, int y);
// The character shown at client pixel (x, y) after the last paint, '\0' for none.
char CharAt(const Window& window, int x, int y);

struct Log {
    std::vector<MessageBoxRequest> messageBoxes;
    std::vector<unsigned> beeps;
    std::vector<FileDialogRequest> fileDialogs;
    struct Popup {
        MenuData menu;  // with the enabled states at tracking time
        Point screen;
        unsigned flags = 0;
    };
    std::vector<Popup> popups;
    std::vector<unsigned> dialogs;  // template ids run modally
};
Log& Records();

// Scripted answers (each used once, in order; the defaults apply when none is queued).
void AnswerMessageBox(int button);                    // default IDOK
void AnswerFileDialog(const FileDialogResult& result);  // default: cancelled
void AnswerPopupMenu(unsigned command);                // default 0 (closed without a choice)
void AnswerDialog(std::function<int(Dialog&)> run);    // default: created, shown, IDOK
// DragDetect calls its callback at once (inside the button-down handler, as the blocking
// Win32 call returns there) with the next scripted answer.
void AnswerDragDetect(bool drag);                      // default false (released in place)

void SetKeyState(unsigned vk, bool down);
// The toggle bit (low bit) of GetKeyState: Caps, Num and Scroll Lock on.
void SetKeyToggled(unsigned vk, bool on);
void SetClipboardBusy(bool busy);
void SetClipboardAllocFails(bool fails);  // GlobalMemory::Alloc returns nullptr
void SetOleInitFails(bool fails);

// Delivers the queued posted messages and commands, also those posted meanwhile; returns how
// many ran. Paints nothing by itself.
int RunPosted();
// What a message loop does when it goes idle: paints every visible window still invalid
// (redraw on). Returns how many painted.
int PaintInvalid();

// Input as a user would give it, through the same entry points the Qt host uses
// (accelerators, failure reporting). Shift/Control in flags are also reflected in the key state.
void KeyDown(Window& focus, unsigned vk, bool shift = false, bool control = false, bool alt = false);
void Char(Window& focus, unsigned code, bool control = false);
void MouseDown(Window& window, Point p, unsigned flags = MK_LBUTTON);
void MouseMove(Window& window, Point p, unsigned flags = MK_LBUTTON);
void MouseUp(Window& window, Point p, unsigned flags = 0);
// The full sequence a double click makes: down, up, double-click, up.
void DoubleClick(Window& window, Point p, unsigned flags = MK_LBUTTON);
void Wheel(Window& window, short delta);
void ContextMenu(Window& window, Point screen);
// A scroll-bar action as the native bar sends it (SB_THUMBTRACK sets the track position first).
void ScrollBarAction(Window& window, int bar, unsigned code, int trackPos = 0);

// The screen position of every top-level window's client origin.
constexpr Point kScreenOrigin{100, 50};

}  // namespace platform::headless
