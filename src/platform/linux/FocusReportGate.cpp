#include "platform/linux/FocusReportGate.h"

void FocusReportGate::report(const std::optional<NativeWindow>& window)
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
    if (live == isLive)
        return;
    isLive = live;
    if (heard.liveChanged)
        heard.liveChanged(isLive);
    if (isLive && heldBack && heard.focused)
        heard.focused(*heldBack);
    heldBack.reset();
}
