/*
 * Keeps an editable copy of a menu resource, a tree of items, and hands out its pop-ups as
 * separate Menu objects built on first request. Enabling a command changes the tree and then the
 * pop-ups already built. Tracking passes the tree to the modal seam and posts an enabled choice to
 * the owner.
 */
#include "menu.h"

#include "modal.h"
#include "window.h"

namespace platform {

namespace {

// Searches depth-first and the first match wins. An item with children is searched but not matched
// by its own id, and separators are skipped.
MenuItemData* FindCommand(std::vector<MenuItemData>& items, unsigned command) {
    for (MenuItemData& item : items) {
        if (!item.items.empty()) {
            if (MenuItemData* found = FindCommand(item.items, command)) return found;
        } else if (!item.separator && item.id == command) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

bool Menu::LoadMenu(unsigned id) {
    const MenuData* data = FindMenu(id);
    if (!data) return false;
    // Cleared only after the lookup succeeds, so a missing resource leaves the current menu as it
    // was.
    DestroyMenu();
    data_ = *data;
    return true;
}

Menu* Menu::GetSubMenu(int pos) {
    if (pos < 0 || pos >= static_cast<int>(data_.items.size())) return nullptr;
    const MenuItemData& item = data_.items[static_cast<std::size_t>(pos)];
    if (item.items.empty()) return nullptr;
    if (subs_.size() < data_.items.size()) subs_.resize(data_.items.size());
    auto& sub = subs_[static_cast<std::size_t>(pos)];
    if (!sub) {
        sub = std::make_unique<Menu>();
        // The copy takes the enabled states of this moment; later changes reach it through this
        // menu's EnableMenuItem.
        sub->data_.items = item.items;
    }
    return sub.get();
}

int Menu::EnableMenuItem(unsigned command, unsigned flags) {
    MenuItemData* item = FindCommand(data_.items, command);
    if (!item) return -1;
    const int previous = item->enabled ? static_cast<int>(MF_ENABLED) : static_cast<int>(MF_GRAYED);
    item->enabled = (flags & (MF_GRAYED | MF_DISABLED)) == 0;
    for (auto& sub : subs_) {
        if (sub) sub->EnableMenuItem(command, flags);
    }
    return previous;
}

bool Menu::IsItemEnabled(unsigned command) const {
    MenuItemData* item = FindCommand(const_cast<std::vector<MenuItemData>&>(data_.items), command);
    return item && item->enabled;
}

bool Menu::TrackPopupMenu(unsigned flags, int x, int y, Window& owner) {
    if (data_.items.empty()) return false;
    const unsigned command = Modal().TrackPopupMenu(data_, Point{x, y}, flags, owner);
    // Only an enabled item of this menu can be chosen.
    if (command != 0 && IsItemEnabled(command)) owner.PostCommand(command);
    return true;
}

void Menu::DestroyMenu() {
    data_ = MenuData{};
    subs_.clear();
}

}  // namespace platform
