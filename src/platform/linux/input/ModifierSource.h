#pragma once

#include <atomic>

// Whether Shift, Control, Alt or Super is held, as the display last reported.
// Written on the main thread by the display's keyboard-state tracker, read by
// the tap thread per event: one atomic load, never a round trip.
class ModifierSource {
public:
    bool held() const { return held_.load(std::memory_order_relaxed); }
    void setHeld(bool held) { held_.store(held, std::memory_order_relaxed); }

private:
    std::atomic<bool> held_{false};
};
