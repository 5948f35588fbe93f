#pragma once

#include "platform/linux/compositor/CompositorFocusSource.h"

#include <cstdint>
#include <optional>

// Between a compositor's focus reports and a source's listener. A compositor
// script reports the current focus, the pointer's window and the modifiers
// held as it starts, before its start is confirmed (KWin answers run() after
// the script's first lines ran); held back until then, those reports reach the
// listener right after it hears the source went live. While not live nothing
// passes, and going down forgets what the old compositor said.
//
// Threading: main thread only.
class FocusReportGate {
public:
    void setListener(CompositorFocusSource::Listener listener) { heard = std::move(listener); }

    void report(const std::optional<CompositorWindow>& window);
    void reportPointer(std::uint32_t process);
    void reportModifiers(bool held);
    void setLive(bool live);
    bool live() const { return isLive; }

private:
    CompositorFocusSource::Listener heard;
    bool isLive = false;
    // The latest report while not live: outer empty when there was none.
    std::optional<std::optional<CompositorWindow>> heldBack;
    std::optional<std::uint32_t> pointerHeldBack;
    std::optional<bool> modifiersHeldBack;
};
