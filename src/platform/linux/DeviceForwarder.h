#pragma once

#include "engine/FunctionRef.h"
#include "platform/linux/InputFrame.h"

#include <bitset>

// Reads a grabbed device's events, assembles them into frames and writes each
// frame to the device's clone: frames with wheel movement as the handler
// decides, every other frame unchanged.
//
// Threading: one thread (the tap thread). Owns neither file descriptor.
class DeviceForwarder {
public:
    using WheelHandler = FunctionRef<WheelFilter(const InputFrame&)>;

    enum class Status {
        drained,     // read until the device had nothing more
        vanished,    // the device is gone (unplugged, or the stream ended)
        cloneBroken, // the clone no longer takes events
    };

    DeviceForwarder(int deviceFd, int cloneFd) : device(deviceFd), clone(cloneFd) {}

    Status readAvailable(WheelHandler onWheel);

private:
    Status take(const input_event& event, WheelHandler onWheel);
    bool write(const InputFrame& frame);
    bool resync();
    void remember(const InputFrame& frame);

    const int device;
    const int clone;
    InputFrame pending;
    InputFrame outgoing;
    bool dropping = false;
    // The key and button state the clone has been told, to repair after a drop.
    std::bitset<KEY_CNT> forwardedKeys;
};
