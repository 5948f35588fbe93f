#pragma once

#include "controller/FrontApplicationSource.h"
#include "platform/linux/apps/LinuxAppIdentity.h"

#include <optional>

// What XWayland (or an X server) says is in front, with who the window is, so
// that a compositor's report of an X11 window can be matched to it.
//
// Threading: main thread only.
class X11FocusSource : public FrontApplicationSource {
public:
    // The active window's identity; nothing when no application's window is active.
    virtual std::optional<LinuxAppIdentity> activeIdentity() const = 0;
};
