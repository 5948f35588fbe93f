#pragma once

#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11FocusSource.h"
#include "platform/linux/x11/X11WindowProcess.h"

#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

// The front application on X11 (and for X11 clients through XWayland): the
// window named by the root's _NET_ACTIVE_WINDOW, followed by PropertyNotify on
// the root and on that window, so a class that arrives late is noticed too.
// Its process is read as the pointer's target is (X11WindowProcess), so the
// two compare. A window of the window manager's own process (the one that
// made the root's _NET_SUPPORTING_WM_CHECK window) is the desktop's own
// surface, nothing in front: mutter 48 and later and wlroots 0.20 and later
// name their own "no focus" window while a native Wayland window has the
// focus. Changes are read once they have settled for `settleTime`: some
// window managers name no window for a moment between two (KWin, ~2 ms), and
// that moment must not reach the worker as "nothing in front". While the
// display is lost there is no front application; when it is back the tracker
// subscribes again. A server that does not answer in time (stalled) leaves
// the last answer standing, since nothing it says can have changed it; once
// it answers again everything is read afresh, as on a new connection.
//
// Threading: main thread only.
class X11Question;

class X11FocusTracker : public X11FocusSource {
public:
    static constexpr std::chrono::milliseconds settleTime{30};

    explicit X11FocusTracker(X11Connection& connection);
    ~X11FocusTracker() override;
    X11FocusTracker(const X11FocusTracker&) = delete;
    X11FocusTracker& operator=(const X11FocusTracker&) = delete;

    std::optional<RunningApplication> frontmostApplication() override;
    void observeActivations(Observer observer) override;

    std::optional<LinuxAppIdentity> activeIdentity() const override { return identity; }

private:
    // An application in front, and who its window is.
    struct Reading {
        std::optional<RunningApplication> app;
        std::optional<LinuxAppIdentity> identity;
    };

    void subscribe();
    void forget();
    void handle(const xcb_generic_event_t& event);
    void refresh();
    void refresh(X11Question& question);
    void publish(std::optional<RunningApplication> now, bool switched);
    xcb_window_t readRootWindow(xcb_atom_t atom, X11Question& question) const;
    void readWindowManager(X11Question& question);
    Reading describe(xcb_window_t window, X11Question& question) const;
    void follow(xcb_window_t window);

    X11Connection& connection;
    // What this connection calls things; learnt again with every connection.
    xcb_atom_t activeWindowAtom = XCB_ATOM_NONE;
    xcb_atom_t windowManagerCheckAtom = XCB_ATOM_NONE;
    std::optional<X11WindowProcess> process;
    xcb_window_t active = XCB_NONE;
    // 0 while no window manager says it runs, or its process cannot be told.
    std::uint32_t windowManagerPid = 0;
    bool windowManagerChanged = false;
    std::optional<LinuxAppIdentity> identity;
    std::optional<RunningApplication> front;
    std::vector<Observer> observers;
    QTimer settling;
    QMetaObject::Connection whenLost;
    QMetaObject::Connection whenBack;
    QMetaObject::Connection whenAnswering;
};
