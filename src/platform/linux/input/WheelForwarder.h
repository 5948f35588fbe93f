#pragma once

#include "engine/FunctionRef.h"
#include "platform/linux/evdev/EventSource.h"
#include "platform/linux/evdev/ForwardStatus.h"
#include "platform/linux/input/WheelFrames.h"

#include <optional>
#include <utility>

// Takes a grabbed wheel pointer's events, assembles them into frames and
// writes each frame to the device's clone: frames with wheel movement as the
// handler decides, every other frame unchanged, and after a drop the source's
// repair.
//
// Threading: one thread (the tap thread). Owns nothing.
class WheelForwarder {
public:
    using WheelHandler = FunctionRef<WheelFilter(const InputFrame&)>;
    using Status = ForwardStatus;

    explicit WheelForwarder(int cloneFd) : clone(cloneFd) {}

    // Forwards everything the source has now.
    Status readAvailable(EventSource& source, WheelHandler onWheel);
    // When a button last went down (the frame's time), once.
    std::optional<double> takeButtonPress() { return std::exchange(pressedAt, std::nullopt); }

private:
    bool take(const input_event& event, WheelHandler onWheel);
    bool takeRepair(const input_event& event);
    bool write(const InputFrame& frame);

    const int clone;
    InputFrame pending;
    InputFrame outgoing;
    bool pressed = false; // in the frame being read
    std::optional<double> pressedAt;
};
