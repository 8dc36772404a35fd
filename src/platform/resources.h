// Resources addressed by number: strings, menus, accelerator tables, dialog templates, icons.
// src/res fills one table at start-up; the platform and the window code look things up here.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "types.h"

namespace platform {

struct MenuItemData {
    std::string text;                 // UTF-8, '&' marks the mnemonic; empty for a separator
    unsigned id = 0;                  // command; 0 for a separator or a popup
    bool separator = false;
    std::vector<MenuItemData> items;  // non-empty: this item is a popup
    bool enabled = true;
    bool checkable = false;           // shows a check mark while the frame says the command is on
};

struct MenuData {
    std::vector<MenuItemData> items;
};

// Builders for menu tables written in code.
inline MenuItemData MenuCommand(const char* text, unsigned id) {
    MenuItemData item;
    item.text = text;
    item.id = id;
    return item;
}
inline MenuItemData MenuCheck(const char* text, unsigned id) {
    MenuItemData item = MenuCommand(text, id);
    item.checkable = true;
    return item;
}
inline MenuItemData MenuSeparator() {
    MenuItemData item;
    item.separator = true;
    return item;
}
inline MenuItemData MenuPopup(const char* text, std::vector<MenuItemData> items) {
    MenuItemData item;
    item.text = text;
    item.items = std::move(items);
    return item;
}

// Accelerator flags.
constexpr unsigned FVIRTKEY = 0x01;
constexpr unsigned FSHIFT = 0x04;
constexpr unsigned FCONTROL = 0x08;
constexpr unsigned FALT = 0x10;

struct AccelData {
    unsigned flags = FVIRTKEY;  // FVIRTKEY | FSHIFT | FCONTROL | FALT
    unsigned key = 0;           // virtual key
    unsigned command = 0;
};

struct DialogControlData {
    std::string className;  // "STATIC", "BUTTON", "EDIT"
    int id = -1;
    std::string text;       // UTF-8
    std::uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    unsigned iconId = 0;    // for SS_ICON statics
};

// Builder for dialog templates written in code; position and size in dialog units.
inline DialogControlData DialogControl(const char* className, int id, const char* text, std::uint32_t style,
                                       int x, int y, int cx, int cy, unsigned iconId = 0) {
    DialogControlData c;
    c.className = className;
    c.id = id;
    c.text = text;
    c.style = style;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    c.iconId = iconId;
    return c;
}

struct DialogData {
    std::string caption;  // UTF-8
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string fontFace;
    int pointSize = 9;
    unsigned language = 0;
    std::vector<DialogControlData> controls;
};

struct IconData {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    std::span<const unsigned char> png;  // the image, PNG encoded
};

struct ResourceTable {
    std::map<unsigned, std::string> strings;  // UTF-8
    std::map<unsigned, MenuData> menus;
    std::map<unsigned, std::vector<AccelData>> accelerators;
    std::map<unsigned, DialogData> dialogs;
    std::map<unsigned, IconData> icons;
};

// The table in force (empty until one is set). The table must outlive its use.
void SetResources(const ResourceTable* table);
const ResourceTable& Resources();

// String resource id, "" when absent.
std::string LoadString(unsigned id);
const MenuData* FindMenu(unsigned id);
const std::vector<AccelData>* FindAccelerators(unsigned id);
const DialogData* FindDialog(unsigned id);
const IconData* FindIcon(unsigned id);

}  // namespace platform
