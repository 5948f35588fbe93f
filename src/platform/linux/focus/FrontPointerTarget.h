#pragma once

#include "platform/linux/input/PointerTarget.h"
#include "platform/linux/input/PointerWindow.h"

#include <atomic>
#include <memory>

// The window under the pointer from the best witness there is: the
// compositor's own report where its source tells one, otherwise the display's
// (X11, or XWayland only while the front window is an X11 one: over a native
// Wayland window XWayland's pointer stays where it last left an X11 window,
// and the process found there would refuse a scrub over the editor in front).
//
// Threading: as PointerTarget; the witnesses and the flag are written elsewhere.
class FrontPointerTarget : public PointerTarget {
public:
    // `display` may be null (no X11 display).
    FrontPointerTarget(std::shared_ptr<const PointerWindow> compositor, std::shared_ptr<const PointerWindow> display,
                       std::shared_ptr<const std::atomic<bool>> x11InFront)
        : fromCompositor(std::move(compositor))
        , fromDisplay(std::move(display))
        , frontIsX11(std::move(x11InFront))
    {
    }

    std::int32_t processUnderPointer() override
    {
        if (const PointerWindow::Answer told = fromCompositor->read(); told.state != PointerWindow::State::unknown)
            return target(told);
        if (fromDisplay && frontIsX11->load(std::memory_order_relaxed))
            if (const PointerWindow::Answer seen = fromDisplay->read(); seen.state != PointerWindow::State::unknown)
                return target(seen);
        return 0;
    }

private:
    static std::int32_t target(PointerWindow::Answer answer)
    {
        return answer.state == PointerWindow::State::known && answer.process > 0 ? answer.process : notAnyProcess;
    }

    const std::shared_ptr<const PointerWindow> fromCompositor;
    const std::shared_ptr<const PointerWindow> fromDisplay;
    const std::shared_ptr<const std::atomic<bool>> frontIsX11;
};
