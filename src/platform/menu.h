// Menus loaded from resources: enabling items and tracking a pop-up.
#pragma once

#include <memory>
#include <vector>

#include "resources.h"
#include "types.h"

namespace platform {

class Window;

// A loaded menu: a private copy of the resource, so items can be enabled and disabled.
class Menu {
public:
    bool LoadMenu(unsigned id);  // false when the resource is missing
    // The pop-up at position pos of this menu, nullptr when there is none. It is a copy, kept
    // (the same object for the same pos) until this menu is destroyed or loaded again.
    Menu* GetSubMenu(int pos);
    // MF_BYCOMMAND with MF_ENABLED, or MF_GRAYED | MF_DISABLED. Returns the previous state
    // (MF_ENABLED or MF_GRAYED), -1 when the command is not in the menu.
    int EnableMenuItem(unsigned command, unsigned flags);
    bool IsItemEnabled(unsigned command) const;
    // Shows the menu at a screen point owned by owner (through the modal seam); the chosen
    // command is then posted to owner's OnCommand. Returns true when the menu was shown.
    bool TrackPopupMenu(unsigned flags, int x, int y, Window& owner);
    void DestroyMenu();
    const MenuData& Data() const { return data_; }

private:
    MenuData data_;
    std::vector<std::unique_ptr<Menu>> subs_;  // by position
};

}  // namespace platform
