#pragma once

#include "platform/linux/compositor/CompositorFocusSource.h"
#include "platform/linux/input/HeldModifiers.h"

#include <memory>

// The compositor's own focus report that this session offers, found by asking
// the session: nothing outside Wayland (X11 tells all there), then Hyprland's
// or niri's socket, KWin or GNOME Shell on the session bus, else the window
// list (COSMIC's or wlroots') the compositor's registry offers, which is asked
// for without waiting and may be none; XWayland alone then tells.
std::unique_ptr<CompositorFocusSource> chooseCompositorFocusSource();

// The compositor's own word on the held modifiers, over every window, from the
// same compositor the focus is chosen from: KWin's keyboard state. Nothing on
// the others, which tell no such thing.
std::shared_ptr<HeldModifiers> chooseCompositorModifiers();
