#pragma once

#include <libudev.h>

#include <map>
#include <memory>
#include <string>

// The guest's udev as the drivers ask it about a node: its properties and
// tags as the rules left them.
class GuestUdev {
public:
    // Stand-ins for the USB, serio and RMI4 parents that a virtual device
    // lacks, so that udev gives an original its bus as it gives real ones
    // (the copies get theirs from Brisko's rule), and a PS/2 mouse the entry
    // of the hardware database that udev finds through its psmouse driver.
    // Bluetooth needs none: udev goes by the bus type. For a file that sorts
    // after udev's input_id rule and before the hardware database's (60-zz-…).
    static const char* const parentRules;

    std::map<std::string, std::string> properties(const std::string& devnode) const;
    std::string property(const std::string& devnode, const char* name) const;
    // Whether a rule ever tagged the device since it appeared: udev keeps a
    // tag once set (since systemd 247), even when no rule sets it any more.
    bool tagged(const std::string& devnode, const char* tag) const;
    // Whether the rules set the tag at the device's latest event.
    bool taggedNow(const std::string& devnode, const char* tag) const;

private:
    using Device = std::unique_ptr<udev_device, decltype(&udev_device_unref)>;
    // An input node by its path, or /dev/uinput, which is a misc device.
    Device device(const std::string& devnode) const;

    std::unique_ptr<udev, decltype(&udev_unref)> context{udev_new(), udev_unref};
};
