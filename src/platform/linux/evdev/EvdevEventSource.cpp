#include "platform/linux/evdev/EvdevEventSource.h"

#include <libevdev/libevdev.h>

#include <cerrno>

EventSource::Read EvdevEventSource::next(input_event& event)
{
    while (true) {
        if (repairing) {
            if (libevdev_next_event(device, LIBEVDEV_READ_FLAG_SYNC, &event) == LIBEVDEV_READ_STATUS_SYNC)
                return Read::repair;
            repairing = false; // -EAGAIN: the repair is complete
        }
        const int status = libevdev_next_event(device, LIBEVDEV_READ_FLAG_NORMAL, &event);
        if (status == LIBEVDEV_READ_STATUS_SUCCESS)
            return Read::event;
        if (status == LIBEVDEV_READ_STATUS_SYNC) {
            repairing = true; // `event` is the SYN_DROPPED
            return Read::event;
        }
        if (status == -EAGAIN)
            return Read::empty;
        if (status != -EINTR)
            return Read::gone;
    }
}
