#include "platform/linux/input/WheelForwarder.h"

#include <cerrno>
#include <unistd.h>

namespace {

bool isSynReport(const input_event& event)
{
    return event.type == EV_SYN && event.code == SYN_REPORT;
}

} // namespace

WheelForwarder::Status WheelForwarder::readAvailable(EventSource& source, WheelHandler onWheel)
{
    input_event event{};
    while (true) {
        bool written = true;
        switch (source.next(event)) {
        case EventSource::Read::empty:
            return Status::drained;
        case EventSource::Read::gone:
            return Status::vanished;
        case EventSource::Read::repair:
            written = takeRepair(event);
            break;
        case EventSource::Read::event:
            if (event.type == EV_SYN && event.code == SYN_DROPPED) {
                // What is pending came before the drop and libevdev counts
                // it as said (its repair leaves out a release it already
                // handed out): the repair completes the frame.
                continue;
            }
            written = take(event, onWheel);
            break;
        }
        if (!written)
            return Status::cloneBroken;
    }
}

bool WheelForwarder::take(const input_event& event, WheelHandler onWheel)
{
    pending.events[pending.count++] = event;
    if (event.type == EV_KEY && event.code >= BTN_MOUSE && event.code < BTN_JOYSTICK && event.value == 1)
        pressed = true;
    if (isSynReport(event)) {
        if (std::exchange(pressed, false))
            pressedAt = InputFrames::timestamp(pending);
        const InputFrame* toWrite = &pending;
        if (WheelFrames::hasWheelMovement(pending)) {
            const WheelFilter wheelFilter = onWheel(pending);
            if (wheelFilter != WheelFilter::forwardAll) {
                WheelFrames::filter(pending, wheelFilter, outgoing);
                toWrite = &outgoing;
            }
        }
        const bool written = write(*toWrite);
        pending.count = 0;
        return written;
    }
    if (pending.full()) {
        // A frame longer than any pointer sends: pass what came so far as it is.
        const bool written = write(pending);
        pending.count = 0;
        return written;
    }
    return true;
}

bool WheelForwarder::takeRepair(const input_event& event)
{
    // States, not movement: passed on, never to the worker; wheel movement
    // from before the drop goes with the rest of what was lost.
    pending.events[pending.count++] = event;
    if (!isSynReport(event) && !pending.full())
        return true;
    WheelFrames::filter(pending, WheelFilter::withoutWheel, outgoing);
    const bool written = write(outgoing);
    pending.count = 0;
    return written;
}

bool WheelForwarder::write(const InputFrame& frame)
{
    if (frame.count == 0)
        return true;
    const std::size_t bytes = frame.count * sizeof(input_event);
    ssize_t written;
    do {
        written = ::write(clone, frame.events.data(), bytes);
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(bytes);
}
