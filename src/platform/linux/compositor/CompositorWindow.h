#pragma once

#include <cstdint>
#include <string>

// The focused window as the compositor itself tells it, for applications that
// run natively on Wayland as well as X11 ones under XWayland. Compositors
// differ in what they know; an empty field or a 0 pid is "not told".
struct CompositorWindow {
    // The Wayland app id, or for an X11 window its WM_CLASS class (wlroots,
    // Hyprland and KWin report XWayland windows that way).
    std::string appId;
    // WM_CLASS's instance, where the compositor gives it (KWin, GNOME).
    std::string instance;
    // The sandboxed application's id (a Flatpak's), where the compositor knows it.
    std::string sandboxId;
    // The process as the host sees it.
    std::uint32_t pid = 0;

    bool operator==(const CompositorWindow&) const = default;
};
