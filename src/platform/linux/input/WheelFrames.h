#pragma once

#include "platform/linux/evdev/InputFrame.h"
#include "platform/linux/input/WheelReading.h"
#include "tap/EventServices.h"

#include <cstddef>

// What is forwarded of a frame with wheel movement. The low- and
// high-resolution codes of an axis always travel together: dropping only one
// leaves the application scrolling.
enum class WheelFilter {
    forwardAll,
    withoutHorizontal, // REL_HWHEEL and REL_HWHEEL_HI_RES removed
    withoutWheel,      // every wheel code removed
};

// A wheel pointer's frames read as scrolling, and forwarded without the
// scrolling that the worker took.
namespace WheelFrames {

bool hasWheelMovement(const InputFrame& frame);

// The frame's scrolling in lines (one detent is one line, 120 high-resolution
// units) as the desktop reads this pointer's codes, signed so that a roll the
// desktop scrolls right gives a negative dx. Never continuous: a wheel reports
// detents, not pixels.
ScrollDeltas wheelDeltas(const InputFrame& frame, const WheelReading& reading);

// Copies the events to forward into `out` and returns how many there are; 0
// when nothing but the frame's SYN_REPORT would be left, so the frame is dropped.
std::size_t filter(const InputFrame& frame, WheelFilter wheelFilter, InputFrame& out);

} // namespace WheelFrames
