#pragma once

#include "platform/linux/input/HeldModifiers.h"

#include <atomic>

// Whether Shift, Control, Alt or Super is held, as the display last reported.
// Written on the main thread by the display's keyboard-state tracker, read by
// the tap thread per event: one atomic load, never a round trip.
class ModifierSource : public HeldModifiers {
public:
    bool held() override { return held_.load(std::memory_order_relaxed); }
    bool tells() const override { return tracking_.load(std::memory_order_relaxed); }
    void setHeld(bool held) { held_.store(held, std::memory_order_relaxed); }
    void setTracking(bool tracking) { tracking_.store(tracking, std::memory_order_relaxed); }

private:
    std::atomic<bool> held_{false};
    std::atomic<bool> tracking_{false};
};
