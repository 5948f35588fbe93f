#pragma once

#include "platform/linux/evdev/EventSource.h"

struct libevdev;

// A device's events through libevdev, which keeps the device's state and,
// after a SYN_DROPPED, hands out what changed as `repair` events.
//
// Threading: one thread. Owns nothing.
class EvdevEventSource : public EventSource {
public:
    explicit EvdevEventSource(libevdev* evdev) : device(evdev) {}
    Read next(input_event& event) override;

private:
    libevdev* const device;
    bool repairing = false;
};
