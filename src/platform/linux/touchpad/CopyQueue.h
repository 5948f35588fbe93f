#pragma once

#include <linux/input.h>

#include <array>
#include <cstddef>
#include <span>

// Frames on their way to a touchpad's copy, in the order the pad sent them.
// They wait here while a lift is held back, and a burst of them, after the
// tap thread was kept from running, is written as one.
//
// Threading: one thread (the tap thread). Fixed size: no allocation.
class CopyQueue {
public:
    // A frame as it is to reach the copy, ending with its SYN_REPORT.
    struct Frame {
        std::span<const input_event> events;
        bool lands = false;      // a touch begins in it
        bool mayBeATap = false;  // it lifts a touch set that the desktop might take for a tap
        bool motionOnly = false; // only values change: no touch begins or ends, no key
    };

    // About a second of a pad's frames; more than any hold lasts.
    static constexpr std::size_t frameCapacity = 128;
    static constexpr std::size_t eventCapacity = 4096;

    // Whether the frame fits; nothing is kept when it does not.
    bool push(std::span<const input_event> events, bool lands, bool mayBeATap);
    bool empty() const { return head == count; }
    const Frame& front() const { return frames[head]; }
    void pop() { ++head; }
    // Moves what is left to the start; spans from front() are void after it.
    void compact();

private:
    std::array<input_event, eventCapacity> events{};
    std::array<Frame, frameCapacity> frames{};
    std::size_t head = 0;  // the first frame not yet taken
    std::size_t count = 0; // frames held, taken ones included
    std::size_t used = 0;  // events held, taken ones included
};
