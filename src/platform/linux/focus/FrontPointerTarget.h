#pragma once

#include "platform/linux/input/PointerTarget.h"

#include <atomic>
#include <memory>

// The window under the pointer, told by XWayland, only while the front window
// is an X11 one: over a native Wayland window XWayland's pointer stays where
// it last left an X11 window, and the process found there would refuse a
// scrub over the editor in front. Otherwise 0, which is not compared.
//
// Threading: as PointerTarget; the flag is written on the main thread.
class FrontPointerTarget : public PointerTarget {
public:
    FrontPointerTarget(std::shared_ptr<PointerTarget> xwayland, std::shared_ptr<const std::atomic<bool>> x11InFront)
        : x11(std::move(xwayland))
        , frontIsX11(std::move(x11InFront))
    {
    }

    std::int32_t processUnderPointer() override
    {
        return frontIsX11->load(std::memory_order_relaxed) ? x11->processUnderPointer() : 0;
    }

private:
    const std::shared_ptr<PointerTarget> x11;
    const std::shared_ptr<const std::atomic<bool>> frontIsX11;
};
