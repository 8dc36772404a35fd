// How a Win32-style scroll bar's values show on a QScrollBar.
#pragma once

#include "platform/window.h"

namespace platform::qt {

// The values a QScrollBar is given.
struct QtBarValues {
    int minimum = 0;
    int maximum = 0;   // the largest position the user can reach: max - (page - 1)
    int pageStep = 0;
    int value = 0;
    bool enabled = true;
};

// The QScrollBar values that show the bar as set; tracking shows the thumb at the track position.
QtBarValues QtBarValuesFor(const Window::ScrollBarState& state, bool windowEnabled, bool tracking);

}  // namespace platform::qt
