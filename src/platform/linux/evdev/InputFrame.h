#pragma once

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

namespace InputFrames {

// When the frame was reported: its last event's time, in seconds on the
// device's clock (CLOCK_MONOTONIC for the devices Brisko takes).
double timestamp(const InputFrame& frame);

} // namespace InputFrames
