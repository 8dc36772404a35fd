// Where the lock keys' state comes from: the window system's keyboard indicators where it keeps
// them, otherwise the lock-key presses seen so far.
#pragma once

#include <functional>
#include <memory>

namespace platform::qt {

// Caps Lock, Num Lock and Scroll Lock on.
struct LockIndicators {
    bool caps = false, num = false, scroll = false;
    friend bool operator==(const LockIndicators&, const LockIndicators&) = default;
};

// The window system's record of the locks.
class LockIndicatorSource {
public:
    virtual ~LockIndicatorSource() = default;
    // Starts watching: reports the state now through changed before it returns, then every
    // change as the window system announces it. False when it cannot tell the state.
    virtual bool Start(std::function<void(const LockIndicators&)> changed) = 0;
};

// The core keyboard's indicators of the X server Qt is connected to; nullptr when Qt is not on
// X11 or the server lacks the keyboard extension.
std::unique_ptr<LockIndicatorSource> X11LockIndicators();

// Makes source the origin of the lock state (GetKeyState's toggle bits and the lock panes), and
// refreshes the panes. With nullptr, or a source that cannot start, each lock-key press toggles
// its lock, starting from all off.
void UseLockIndicatorSource(std::unique_ptr<LockIndicatorSource> source);

}  // namespace platform::qt
