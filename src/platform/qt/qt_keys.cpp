/*
 * Translates a Qt key press in two independent ways: into the virtual key of the key itself, and
 * into the character codes it types. The first goes from the keypad table through the letter,
 * digit and function-key ranges to the general table. The second settles the named keys, then the
 * Ctrl combinations, and last converts the typed text to code page 936. Neither function keeps
 * state, so they can be called in any order.
 */
#include "platform/qt/qt_keys.h"

#include "platform/text.h"
#include "platform/types.h"

#include <Qt>

namespace platform::qt {

namespace {

// One Qt key and its virtual key.
struct KeyPair {
    int qt;
    unsigned vk;
};

// Keys whose virtual key does not follow from a letter or digit. Shifted punctuation shares the
// virtual key of its unshifted key (US layout), as the keyboard has one key for both.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},        {Qt::Key_AltGr, VK_MENU},
    {Qt::Key_Pause, 0x13},          {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, 0x20},          {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},          {Qt::Key_Home, VK_HOME},       {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},            {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, 0x2C},          {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Meta, 0x5B},           {Qt::Key_Menu, VK_APPS},       {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Clear, 0x0C},
    {Qt::Key_Semicolon, 0xBA},      {Qt::Key_Colon, 0xBA},         {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},           {Qt::Key_Comma, 0xBC},         {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},          {Qt::Key_Underscore, 0xBD},    {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},        {Qt::Key_Slash, 0xBF},         {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},      {Qt::Key_AsciiTilde, 0xC0},    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},      {Qt::Key_Backslash, 0xDC},     {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD},   {Qt::Key_BraceRight, 0xDD},    {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},
    {Qt::Key_Exclam, '1'},          {Qt::Key_At, '2'},             {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},          {Qt::Key_Percent, '5'},        {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},       {Qt::Key_Asterisk, '8'},       {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// The numeric pad, where Qt reports the key of the character and a keypad flag.
constexpr KeyPair kKeypad[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B}, {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},   {Qt::Key_Slash, 0x6F}, {Qt::Key_Comma, 0x6C},
};

}  // namespace

unsigned VirtualKeyForQtKey(int key, bool keypad) {
    // The keypad must be tried first, since the general table gives the same Qt keys other
    // meanings: Key_Asterisk is 0x6A here but '8' there. Key_5 gives 0x65 here and 0x35 below.
    // Keypad keys found in neither place, such as Enter, fall through.
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x60 + (key - Qt::Key_0);
        for (const auto& k : kKeypad)
            if (k.qt == key) return k.vk;
    }
    // Qt reports the uppercase key with or without Shift, and the virtual keys of letters are the
    // uppercase ASCII codes.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    // Both sets of function keys run without gaps: F5 gives 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
    for (const auto& k : kKeys)
        if (k.qt == key) return k.vk;
    return 0;
}

std::vector<unsigned> CharCodesForKey(int key, bool /*shift*/, bool control, bool alt, std::string_view text) {
    if (alt) return {};
    // These keys come before the Ctrl and text steps, which would drop them: the Ctrl branch
    // returns nothing for Backspace or Enter, and the text check rejects control characters.
    switch (key) {
    case Qt::Key_Backspace: return {control ? 0x7Fu : 0x08u};
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return control ? std::vector<unsigned>{} : std::vector<unsigned>{0x09u};
    case Qt::Key_Return:
    case Qt::Key_Enter: return {control ? 0x0Au : 0x0Du};
    case Qt::Key_Escape: return {0x1Bu};
    default: break;
    }
    if (control) {
        // Ctrl+A gives 1, Ctrl+C gives 3 and Ctrl+Z gives 26.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return {static_cast<unsigned>(key - Qt::Key_A + 1)};
        if (key == Qt::Key_BracketLeft) return {0x1Bu};
        if (key == Qt::Key_Backslash) return {0x1Cu};
        if (key == Qt::Key_BracketRight) return {0x1Du};
        if (key == Qt::Key_Space) return {0x20u};
        // Any other key with Ctrl types nothing, whatever text Qt supplies.
        return {};
    }
    // Control characters in the text (Delete gives 0x7F on some systems) make no WM_CHAR.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return {};
    std::vector<unsigned> codes;
    // A character outside ASCII can yield two codes, lead byte first. Empty text yields an empty
    // list.
    for (unsigned char b : Utf8ToCp936(text)) codes.push_back(b);
    return codes;
}

}  // namespace platform::qt
