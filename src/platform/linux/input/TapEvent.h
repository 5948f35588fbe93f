#pragma once

#include "platform/linux/evdev/InputFrame.h"
#include "tap/EventServices.h"

// What the Linux tap hands the worker: a mouse's frame with wheel movement, or
// a sample of a touchpad's two-finger gesture (with its phases, and no frame);
// and what the worker asked of it.
struct TapEvent {
    const InputFrame* frame = nullptr;
    ScrollDeltas deltas;
    std::int64_t phase = 0;
    std::int64_t momentumPhase = 0;
    double time = 0; // the frame's own time, or the coasting tick's (CLOCK_MONOTONIC, s)
    bool stripped = false;
    bool zeroed = false;
    bool momentumStopped = false;
};
