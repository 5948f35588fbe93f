#pragma once

#include "controller/FrontApplicationSource.h"
#include "platform/linux/LinuxAppIdentity.h"
#include "platform/linux/X11Connection.h"

#include <optional>
#include <vector>

// The front application on X11 (and for X11 clients through XWayland): the
// window named by the root's _NET_ACTIVE_WINDOW, followed by PropertyNotify on
// the root and on that window, so a class that arrives late is noticed too.
//
// Threading: main thread only.
class X11FocusTracker : public FrontApplicationSource {
public:
    explicit X11FocusTracker(X11Connection& connection);

    std::optional<RunningApplication> frontmostApplication() override;
    void observeActivations(Observer observer) override;

    // What the tracker knows of the active window (for diagnostics and tests).
    std::optional<LinuxAppIdentity> activeIdentity() const { return identity; }

private:
    void handle(const xcb_generic_event_t& event);
    void refresh();
    xcb_window_t readActiveWindow() const;
    std::optional<RunningApplication> describe(xcb_window_t window);
    void follow(xcb_window_t window);

    X11Connection& connection;
    xcb_atom_t activeWindowAtom;
    xcb_atom_t pidAtom;
    xcb_window_t active = XCB_NONE;
    std::optional<LinuxAppIdentity> identity;
    std::optional<RunningApplication> front;
    std::vector<Observer> observers;
};
