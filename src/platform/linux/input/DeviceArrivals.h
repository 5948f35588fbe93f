#pragma once

struct udev;
struct udev_monitor;

// Tells the tap when an input device appears, from udev's announcements, which
// come once udev has given the node its permissions and properties: a mouse
// plugged in is taken at once, not at the next check. Brisko's own devices
// (its copies, its frame keyboard) are never announced, so making them causes
// no work.
//
// Threading: one thread (the tap thread). Without udev (no udevd, or a
// container) fd() is -1 and the tap's periodic check finds new devices.
class DeviceArrivals {
public:
    DeviceArrivals();
    ~DeviceArrivals();
    DeviceArrivals(const DeviceArrivals&) = delete;
    DeviceArrivals& operator=(const DeviceArrivals&) = delete;

    int fd() const;
    // Reads what udev announced; whether an event node that is not Brisko's
    // was added.
    bool takeArrivals();

private:
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
};
