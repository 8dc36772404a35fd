// The X11 keyboard's lock indicators through the X keyboard extension: the indicator state read
// once, then each XkbIndicatorStateNotify seen by a native event filter.
#include "platform/qt/qt_lock_state.h"

#ifdef MARROWSCOPE_HAVE_XCB_XKB

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
// The extension's C header names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace platform::qt {

namespace {

// The indicator names the server gives the three locks; an indicator's place in the state
// bits is the server's to choose, so it is asked for by name.
constexpr std::array<const char*, 3> kNames = {"Caps Lock", "Num Lock", "Scroll Lock"};

class X11Indicators : public LockIndicatorSource, public QAbstractNativeEventFilter {
public:
    explicit X11Indicators(xcb_connection_t* c) : c_(c) {}
    ~X11Indicators() override {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool Start(std::function<void(const LockIndicators&)> changed) override {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_xkb_id);
        if (!ext || !ext->present) return false;
        firstEvent_ = ext->first_event;
        xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
            c_, xcb_xkb_use_extension(c_, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
        const bool supported = use && use->supported;
        std::free(use);
        if (!supported) return false;
        for (std::size_t i = 0; i < kNames.size(); ++i) bit_[i] = IndicatorBit(kNames[i]);
        xcb_xkb_get_indicator_state_reply_t* now = xcb_xkb_get_indicator_state_reply(
            c_, xcb_xkb_get_indicator_state(c_, XCB_XKB_ID_USE_CORE_KBD), nullptr);
        if (!now) return false;
        device_ = now->deviceID;
        const std::uint32_t state = now->state;
        std::free(now);
        // Only the indicator-state events are touched; the selections Qt made stay as they are.
        const std::uint16_t which = XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY;
        xcb_xkb_select_events(c_, XCB_XKB_ID_USE_CORE_KBD, which, 0, which, 0, 0, nullptr);
        xcb_flush(c_);
        changed_ = std::move(changed);
        QCoreApplication::instance()->installNativeEventFilter(this);
        changed_(FromBits(state));
        return true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7F) != firstEvent_) return false;
        // Every event of the extension shares its one event code; the kind is in the next byte.
        if (e->pad0 != XCB_XKB_INDICATOR_STATE_NOTIFY) return false;
        const auto* n = static_cast<const xcb_xkb_indicator_state_notify_event_t*>(message);
        if (n->deviceID == device_ && changed_) changed_(FromBits(n->state));
        return false;  // Qt sees it too
    }

private:
    // The state bit of the named indicator; -1 when the server has no such indicator.
    int IndicatorBit(const char* name) {
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        if (!atom) return -1;
        const xcb_atom_t a = atom->atom;
        std::free(atom);
        if (a == XCB_ATOM_NONE) return -1;
        xcb_xkb_get_named_indicator_reply_t* r = xcb_xkb_get_named_indicator_reply(
            c_,
            xcb_xkb_get_named_indicator(c_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS,
                                        XCB_XKB_ID_DFLT_XI_ID, a),
            nullptr);
        int bit = -1;
        if (r && r->found && r->ndx < 32) bit = r->ndx;
        std::free(r);
        return bit;
    }
    LockIndicators FromBits(std::uint32_t state) const {
        auto on = [&](int bit) { return bit >= 0 && (state >> bit) & 1u; };
        return {on(bit_[0]), on(bit_[1]), on(bit_[2])};
    }

    xcb_connection_t* c_;
    std::uint8_t firstEvent_ = 0;
    std::uint8_t device_ = 0;
    std::array<int, 3> bit_ = {-1, -1, -1};
    std::function<void(const LockIndicators&)> changed_;
};

}  // namespace

std::unique_ptr<LockIndicatorSource> X11LockIndicators() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return nullptr;
    return std::make_unique<X11Indicators>(x11->connection());
}

}  // namespace platform::qt

#else

namespace platform::qt {

std::unique_ptr<LockIndicatorSource> X11LockIndicators() { return nullptr; }

}  // namespace platform::qt

#endif
