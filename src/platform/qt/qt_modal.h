// The product's answers to modal requests: real message boxes, the file dialog, pop-up menus,
// modal dialogs and the beep.
#pragma once

#include "platform/modal.h"
#include "platform/resources.h"

#include <vector>

class QMenu;
class QWidget;

namespace platform::qt {

ModalSeam& QtModal();

// Fills menu from a menu resource ('&' marks mnemonics, text after a tab is the key shown);
// each command's action carries its id as data.
void FillMenu(QMenu& menu, const std::vector<MenuItemData>& items);

// The widget a box or dialog owned by the main window is parented to (nullptr without one).
QWidget* MainWindowWidget();

// Ends every running modal loop whose dialog is done (an outer one returns once the loops
// inside it have).
void WakeModalLoop();

}  // namespace platform::qt
