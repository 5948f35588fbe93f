#pragma once

#include <string>
#include <sys/types.h>

// The test VM's Wayland desktop (labwc, wayland-session.sh) as the cases use
// it: its window list, through the wlroots protocol a taskbar uses (wlrctl),
// and the devices its libinput has open.
class WaylandDesktop {
public:
    explicit WaylandDesktop(pid_t compositor);

    // Moves the focus to the window whose app id is `appId` in any case (an
    // X11 window's app id is the instance of its WM_CLASS under labwc 0.8, the
    // class under later labwc), as a taskbar does, and waits until the
    // compositor lists it active.
    bool focus(const std::string& appId);
    // Whether the compositor has this event node open: it reads the device
    // through libinput then, as a user's desktop does.
    bool reads(const std::string& devnode) const;

private:
    std::string listedAppId(const std::string& appId) const;

    pid_t compositor;
};
