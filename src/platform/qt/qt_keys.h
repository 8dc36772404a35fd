// Turning Qt key events into the virtual keys and character codes the window code expects.
#pragma once

#include <string_view>
#include <vector>

namespace platform::qt {

// The virtual key for a Qt key code (a Qt::Key value); keypad picks the numeric-pad keys.
// 0 when the key has no virtual key (such a press reaches no OnKeyDown).
unsigned VirtualKeyForQtKey(int qtKey, bool keypad);

// The WM_CHAR codes one key press produces, in order: Backspace 8, Tab 9, Enter 13, Escape 27,
// Ctrl+letter 1..26, otherwise the typed text (UTF-8) in code page 936, one byte per code.
// Nothing with Alt held (that is a system key) and nothing for keys without text.
std::vector<unsigned> CharCodesForKey(int qtKey, bool shift, bool control, bool alt,
                                      std::string_view textUtf8);

}  // namespace platform::qt
