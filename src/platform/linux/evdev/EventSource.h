#pragma once

#include <linux/input.h>

// Where a device's events come from, one at a time.
//
// After the kernel dropped events (its buffer overflowed), the source hands
// out a SYN_DROPPED as an ordinary event and then `repair` events: what
// changed meanwhile (keys, absolute axes, touch slots), ending with a
// SYN_REPORT, that bring whoever reads the copy up to date.
class EventSource {
public:
    enum class Read {
        event,
        repair,
        empty, // nothing more for now
        gone,  // the device is gone (unplugged, or the stream ended)
    };

    virtual ~EventSource() = default;
    virtual Read next(input_event& event) = 0;
};
