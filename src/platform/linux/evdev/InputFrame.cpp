#include "platform/linux/evdev/InputFrame.h"

double InputFrames::timestamp(const InputFrame& frame)
{
    if (frame.count == 0)
        return 0;
    const input_event& last = frame.events[frame.count - 1];
    return static_cast<double>(last.input_event_sec) + static_cast<double>(last.input_event_usec) / 1e6;
}
