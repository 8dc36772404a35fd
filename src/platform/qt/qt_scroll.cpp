/*
 * Converts a Win32-style scroll range, whose maximum includes the last page, into the values of a
 * QScrollBar.
 */
#include "platform/qt/qt_scroll.h"

#include <algorithm>

namespace platform::qt {

QtBarValues QtBarValuesFor(const Window::ScrollBarState& state, bool windowEnabled, bool tracking) {
    const ScrollInfo& info = state.info;
    QtBarValues v;
    v.minimum = info.min;
    const long long page = info.page;
    // Computed in 64 bits so extreme ranges cannot overflow; 0 to 99 with page 10 gives 90.
    const long long top = static_cast<long long>(info.max) - std::max(page - 1, 0LL);
    v.maximum = static_cast<int>(std::max<long long>(info.min, top));
    v.pageStep = static_cast<int>(std::min<long long>(page, 0x7FFFFFFF));
    v.value = std::clamp(tracking ? info.trackPos : info.pos, v.minimum, v.maximum);
    v.enabled = state.arrowsEnabled && windowEnabled;
    return v;
}

}  // namespace platform::qt
