#pragma once

#include "platform/linux/InputFrame.h"
#include "tap/EventServices.h"

// What the Linux tap hands the worker for a frame with wheel movement: the
// frame's scrolling, and what the worker asked to take out of it.
struct TapEvent {
    const InputFrame* frame = nullptr;
    ScrollDeltas deltas;
    bool stripped = false;
    bool zeroed = false;
};
