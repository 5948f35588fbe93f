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

void FocusReportGate::setLive(bool live)
{
    // A compositor that went away before its script was confirmed said nothing
    // about the one that comes next.
    if (!live)
        heldBack.reset();
    if (live == isLive)
        return;
    isLive = live;
    if (heard.liveChanged)
        heard.liveChanged(isLive);
    if (!isLive || !heldBack)
        return;
    const std::optional<CompositorWindow> window = *heldBack;
    heldBack.reset();
    if (heard.focused)
        heard.focused(window);
}
