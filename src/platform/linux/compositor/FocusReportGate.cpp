/*
 * Sorts focus, pointer and modifier reports by whether the source is live: a live gate hands them
 * straight to the listener, a closed one keeps the latest of each kind in a slot of its own.
 * setLive() empties the slots on the way down and plays them out, focus first, on the way up.
 */
#include "platform/linux/compositor/FocusReportGate.h"

void FocusReportGate::report(const std::optional<CompositorWindow>& window)
{
    if (!isLive) {
        heldBack = window;
        return;
    }
    if (heard.focused)
        heard.focused(window);
}

void FocusReportGate::reportPointer(std::uint32_t process)
{
    if (!isLive) {
        pointerHeldBack = process;
        return;
    }
    if (heard.pointerOver)
        heard.pointerOver(process);
}

void FocusReportGate::reportModifiers(bool held)
{
    if (!isLive) {
        modifiersHeldBack = held;
        return;
    }
    if (heard.modifiersHeld)
        heard.modifiersHeld(held);
}

void FocusReportGate::setLive(bool live)
{
    // A compositor that went away before its script was confirmed said nothing
    // about the one that comes next.
    if (!live) {
        heldBack.reset();
        pointerHeldBack.reset();
        modifiersHeldBack.reset();
    }
    // Checked after the clearing, so setLive(false) on a gate that is already down still forgets
    // what it held.
    if (live == isLive)
        return;
    isLive = live;
    if (heard.liveChanged)
        heard.liveChanged(isLive);
    if (!isLive)
        return;
    if (heldBack) {
        // Emptied before the call, so a listener that calls back into the gate finds no stale
        // report.
        const std::optional<CompositorWindow> window = *heldBack;
        heldBack.reset();
        if (heard.focused)
            heard.focused(window);
    }
    if (pointerHeldBack) {
        const std::uint32_t process = *pointerHeldBack;
        pointerHeldBack.reset();
        if (heard.pointerOver)
            heard.pointerOver(process);
    }
    if (modifiersHeldBack) {
        const bool held = *modifiersHeldBack;
        modifiersHeldBack.reset();
        if (heard.modifiersHeld)
            heard.modifiersHeld(held);
    }
}
