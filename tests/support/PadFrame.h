#pragma once

#include "platform/linux/evdev/InputFrame.h"

#include <cstdint>

// Touchpad frames for tests, written as a multi-touch driver sends them.
namespace PadFrames {

// One frame of a pad, built event by event, stamped at `ms` milliseconds.
class Frame {
public:
    explicit Frame(int ms) : milliseconds(ms) {}
    Frame& touch(int slot, int id, int x, int y)
    {
        return add(EV_ABS, ABS_MT_SLOT, slot).add(EV_ABS, ABS_MT_TRACKING_ID, id).add(EV_ABS, ABS_MT_POSITION_X, x).add(EV_ABS, ABS_MT_POSITION_Y, y);
    }
    Frame& move(int slot, int x, int y)
    {
        return add(EV_ABS, ABS_MT_SLOT, slot).add(EV_ABS, ABS_MT_POSITION_X, x).add(EV_ABS, ABS_MT_POSITION_Y, y);
    }
    Frame& moveX(int slot, int x) { return add(EV_ABS, ABS_MT_SLOT, slot).add(EV_ABS, ABS_MT_POSITION_X, x); }
    // A touch whose position equals its slot's last one: the kernel sends none.
    Frame& touchInPlace(int slot, int id) { return add(EV_ABS, ABS_MT_SLOT, slot).add(EV_ABS, ABS_MT_TRACKING_ID, id); }
    Frame& lift(int slot) { return add(EV_ABS, ABS_MT_SLOT, slot).add(EV_ABS, ABS_MT_TRACKING_ID, -1); }
    Frame& key(std::uint16_t code, int value) { return add(EV_KEY, code, value); }
    // Another value of the slot last named (pressure, tool type, size...).
    Frame& value(std::uint16_t code, int value) { return add(EV_ABS, code, value); }

    double seconds() const { return milliseconds / 1000.0; }

    InputFrame build() const
    {
        InputFrame frame = events;
        input_event report{};
        report.type = EV_SYN;
        report.code = SYN_REPORT;
        report.input_event_sec = milliseconds / 1000;
        report.input_event_usec = (milliseconds % 1000) * 1000;
        frame.events[frame.count++] = report;
        return frame;
    }

private:
    Frame& add(std::uint16_t type, std::uint16_t code, int value)
    {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        events.events[events.count++] = event;
        return *this;
    }

    int milliseconds;
    InputFrame events;
};

} // namespace PadFrames
