#pragma once

#include "platform/linux/input/ModifierSource.h"
#include "platform/linux/x11/X11Connection.h"

#include <memory>

// Keeps a ModifierSource current from the display's keyboard state (XKB state
// notifications): Shift, Control, Alt (Mod1) or Super (Mod4) held or latched.
// Caps Lock and Num Lock do not count. Never reads keyboard devices. While the
// display is lost nothing reads as held; when it is back the tracker subscribes
// again. A server that does not answer in time leaves the modifiers as last
// known, and is asked again once it answers.
//
// Threading: main thread; the tap thread only reads the ModifierSource.
class X11ModifierTracker {
public:
    X11ModifierTracker(X11Connection& connection, std::shared_ptr<ModifierSource> modifiers);
    ~X11ModifierTracker();
    X11ModifierTracker(const X11ModifierTracker&) = delete;
    X11ModifierTracker& operator=(const X11ModifierTracker&) = delete;

    // False when the server has no XKB: the modifiers then read as not held.
    bool isTracking() const { return xkbEvent != 0; }

    // The X modifier mask bits that count as "held".
    static bool counts(std::uint32_t mods);

private:
    void subscribe();
    void forget();
    void handle(const xcb_generic_event_t& event);

    X11Connection& connection;
    const std::shared_ptr<ModifierSource> modifiers;
    // The extension's event number on the current connection; 0 without XKB.
    std::uint8_t xkbEvent = 0;
    QMetaObject::Connection whenLost;
    QMetaObject::Connection whenBack;
    QMetaObject::Connection whenAnswering;
};
