#include "platform/linux/input/DeviceArrivals.h"

#include "platform/linux/input/DeviceClassifier.h"

#include <libudev.h>

#include <string_view>

namespace {

bool isOwnEventNode(udev_device* device)
{
    const char* sysname = udev_device_get_sysname(device);
    if (!sysname || !std::string_view(sysname).starts_with("event"))
        return true; // not an event node: nothing to take
    udev_device* input = udev_device_get_parent_with_subsystem_devtype(device, "input", nullptr);
    const char* name = input ? udev_device_get_sysattr_value(input, "name") : nullptr;
    const char* phys = input ? udev_device_get_sysattr_value(input, "phys") : nullptr;
    return DeviceClassifier::isOwn(name ? name : "", phys ? phys : "");
}

} // namespace

DeviceArrivals::DeviceArrivals()
    : context(udev_new())
{
    if (!context)
        return;
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor
        && (udev_monitor_filter_add_match_subsystem_devtype(monitor, "input", nullptr) < 0
            || udev_monitor_enable_receiving(monitor) < 0)) {
        udev_monitor_unref(monitor);
        monitor = nullptr;
    }
}

DeviceArrivals::~DeviceArrivals()
{
    if (monitor)
        udev_monitor_unref(monitor);
    if (context)
        udev_unref(context);
}

int DeviceArrivals::fd() const
{
    return monitor ? udev_monitor_get_fd(monitor) : -1;
}

bool DeviceArrivals::takeArrivals()
{
    bool arrived = false;
    while (udev_device* device = monitor ? udev_monitor_receive_device(monitor) : nullptr) {
        const char* action = udev_device_get_action(device);
        if (action && std::string_view(action) == "add" && !isOwnEventNode(device))
            arrived = true;
        udev_device_unref(device);
    }
    return arrived;
}
