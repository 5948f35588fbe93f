#pragma once

#include "platform/linux/input/HeldModifiers.h"

#include <atomic>

// Whether Shift, Control, Alt or Super is held, as the compositor's own
// keyboard state says it through its focus source: over every window, and
// with the compositor's own virtual keyboards' keys too. It tells only from
// the source's first word on the modifiers after going live until the source
// is lost.
//
// Threading: written on the main thread, read on any (the tap thread asks
// held() per scroll event): one atomic flag each.
class CompositorModifiers : public HeldModifiers {
public:
    void tell(bool held)
    {
        isHeld.store(held, std::memory_order_relaxed);
        told.store(true, std::memory_order_release);
    }
    void forget()
    {
        told.store(false, std::memory_order_release);
        isHeld.store(false, std::memory_order_relaxed);
    }

    bool held() override { return isHeld.load(std::memory_order_relaxed); }
    bool tells() const override { return told.load(std::memory_order_acquire); }

private:
    std::atomic<bool> isHeld{false};
    std::atomic<bool> told{false};
};
