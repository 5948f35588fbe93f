#pragma once

#include "tap/EventServices.h"

#include <linux/input.h>

#include <array>
#include <cstddef>
#include <span>

// One evdev frame: the events of a device up to and including SYN_REPORT,
// with room for a touchpad reporting every value of five fingers at once.
struct InputFrame {
    static constexpr std::size_t capacity = 96;

    std::array<input_event, capacity> events{};
    std::size_t count = 0;

    std::span<const input_event> view() const { return {events.data(), count}; }
    bool full() const { return count == capacity; }
};

// What is forwarded of a frame with wheel movement. The low- and
// high-resolution codes of an axis always travel together: dropping only one
// leaves the application scrolling.
enum class WheelFilter {
    forwardAll,
    withoutHorizontal, // REL_HWHEEL and REL_HWHEEL_HI_RES removed
    withoutWheel,      // every wheel code removed
};

namespace InputFrames {

bool hasWheelMovement(const InputFrame& frame);

// When the frame was reported: its last event's time, in seconds on the
// device's clock (CLOCK_MONOTONIC for the devices Brisko takes).
double timestamp(const InputFrame& frame);

// The frame's scrolling in lines (one detent is one line, 120 high-resolution
// units), signed so that rolling right gives a negative dx. Never continuous:
// a wheel reports detents, not pixels.
ScrollDeltas wheelDeltas(const InputFrame& frame);

// Copies the events to forward into `out` and returns how many there are; 0
// when nothing but the frame's SYN_REPORT would be left, so the frame is dropped.
std::size_t filter(const InputFrame& frame, WheelFilter wheelFilter, InputFrame& out);

} // namespace InputFrames
