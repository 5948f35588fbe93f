#pragma once

#include "platform/linux/compositor/CompositorWindow.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A compositor's own word on which window has the keyboard focus: a KWin
// script, a GNOME Shell extension, wlroots' foreign-toplevel protocol,
// Hyprland's event socket. XWayland's _NET_ACTIVE_WINDOW cannot see native
// Wayland windows, so while such a source is live it decides what is in front.
//
// Threading: main thread only; the listener is called on the main thread.
class CompositorFocusSource {
public:
    struct Listener {
        // Each time the focus moves, and once with the current focus after the
        // source goes live. Nothing means no window has the focus (an empty
        // workspace, a desktop shell's own surface).
        std::function<void(const std::optional<CompositorWindow>&)> focused;
        // When the source starts or stops being able to tell (the compositor's
        // script loaded, its socket closed, the compositor restarted).
        std::function<void(bool live)> liveChanged;
        // Only from a source that tellsPointerWindow(): each time the pointer
        // comes over a window of another process, and once after going live.
        // 0: over no client's window (the bare desktop, the shell's own panel).
        std::function<void(std::uint32_t process)> pointerOver;
        // Only from a source whose compositor tells its own keyboard state:
        // whether Shift, Control, Alt or Super is held or latched, once after
        // going live and on each change. Until the first, and from going down,
        // the source says nothing of the modifiers.
        std::function<void(bool held)> modifiersHeld;
    };

    virtual ~CompositorFocusSource() = default;

    // What the source is, for the log and the panel ("KWin script").
    virtual std::string_view name() const = 0;
    // Begins listening; may go live later (or never), as `listener` hears.
    virtual void start(Listener listener) = 0;
    virtual bool live() const = 0;
    // While not live, why, and what the user can do, as the panel says it
    // ("Brisko's GNOME Shell extension is off, so…"). Empty while live, or
    // when the source has nothing to say beyond not being live.
    virtual std::string whyNotLive() const { return {}; }
    // Whether, while live, the source reports the window under the pointer.
    virtual bool tellsPointerWindow() const { return false; }
};
