#include "platform/linux/DeviceForwarder.h"

#include <array>
#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool isSynReport(const input_event& event)
{
    return event.type == EV_SYN && event.code == SYN_REPORT;
}

input_event synReport()
{
    input_event event{};
    event.type = EV_SYN;
    event.code = SYN_REPORT;
    return event;
}

} // namespace

DeviceForwarder::Status DeviceForwarder::readAvailable(WheelHandler onWheel)
{
    std::array<input_event, 64> buffer;
    while (true) {
        const ssize_t bytes = ::read(device, buffer.data(), sizeof buffer);
        if (bytes < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? Status::drained : Status::vanished;
        }
        if (bytes == 0)
            return Status::vanished;
        const auto events = static_cast<std::size_t>(bytes) / sizeof(input_event);
        for (std::size_t i = 0; i < events; ++i) {
            if (const Status status = take(buffer[i], onWheel); status != Status::drained)
                return status;
        }
        // A short read emptied the queue; anything that arrived since wakes
        // the poll again, so a second read that finds nothing is saved.
        if (events < buffer.size())
            return Status::drained;
    }
}

DeviceForwarder::Status DeviceForwarder::take(const input_event& event, WheelHandler onWheel)
{
    if (event.type == EV_SYN && event.code == SYN_DROPPED) {
        // The kernel's buffer overflowed: what is pending is incomplete and the
        // rest up to the next report is unreliable.
        pending.count = 0;
        dropping = true;
        return Status::drained;
    }
    if (dropping) {
        if (isSynReport(event)) {
            dropping = false;
            return resync() ? Status::drained : Status::cloneBroken;
        }
        return Status::drained;
    }

    pending.events[pending.count++] = event;
    if (isSynReport(event)) {
        const InputFrame* toWrite = &pending;
        if (InputFrames::hasWheelMovement(pending)) {
            const WheelFilter wheelFilter = onWheel(pending);
            if (wheelFilter != WheelFilter::forwardAll) {
                InputFrames::filter(pending, wheelFilter, outgoing);
                toWrite = &outgoing;
            }
        }
        const bool written = write(*toWrite);
        pending.count = 0;
        return written ? Status::drained : Status::cloneBroken;
    }
    if (pending.full()) {
        // A frame longer than any pointer sends: pass what came so far as it is.
        const bool written = write(pending);
        pending.count = 0;
        return written ? Status::drained : Status::cloneBroken;
    }
    return Status::drained;
}

bool DeviceForwarder::write(const InputFrame& frame)
{
    if (frame.count == 0)
        return true;
    remember(frame);
    const std::size_t bytes = frame.count * sizeof(input_event);
    ssize_t written;
    do {
        written = ::write(clone, frame.events.data(), bytes);
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(bytes);
}

void DeviceForwarder::remember(const InputFrame& frame)
{
    for (const input_event& event : frame.view()) {
        if (event.type == EV_KEY && event.code < KEY_CNT)
            forwardedKeys[event.code] = event.value != 0;
    }
}

bool DeviceForwarder::resync()
{
    std::array<unsigned char, (KEY_CNT + 7) / 8> state{};
    if (::ioctl(device, EVIOCGKEY(state.size()), state.data()) < 0)
        return true; // not a device (a test's pipe): nothing to repair from
    InputFrame repair;
    for (unsigned code = 0; code < KEY_CNT && repair.count + 1 < InputFrame::capacity; ++code) {
        const bool down = (state[code / 8] >> (code % 8)) & 1;
        if (down == forwardedKeys[code])
            continue;
        input_event key{};
        key.type = EV_KEY;
        key.code = static_cast<std::uint16_t>(code);
        key.value = down ? 1 : 0;
        repair.events[repair.count++] = key;
    }
    if (repair.count == 0)
        return true;
    repair.events[repair.count++] = synReport();
    return write(repair);
}
