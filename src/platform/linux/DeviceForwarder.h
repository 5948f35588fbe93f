#pragma once

#include "engine/FunctionRef.h"
#include "platform/linux/EventSource.h"
#include "platform/linux/InputFrame.h"

// Takes a grabbed device's events, assembles them into frames and writes each
// frame to the device's clone: frames with wheel movement as the handler
// decides, every other frame unchanged, and after a drop the source's repair.
//
// Threading: one thread (the tap thread). Owns nothing.
class DeviceForwarder {
public:
    using WheelHandler = FunctionRef<WheelFilter(const InputFrame&)>;

    enum class Status {
        drained,     // read until the device had nothing more
        vanished,    // the device is gone (unplugged, or the stream ended)
        cloneBroken, // the clone no longer takes events
    };

    explicit DeviceForwarder(int cloneFd) : clone(cloneFd) {}

    // Forwards everything the source has now.
    Status readAvailable(EventSource& source, WheelHandler onWheel);

private:
    bool take(const input_event& event, WheelHandler onWheel);
    bool takeRepair(const input_event& event);
    bool write(const InputFrame& frame);

    const int clone;
    InputFrame pending;
    InputFrame outgoing;
};
