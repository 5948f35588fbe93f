#include "platform/linux/WheelDevice.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool hasHorizontalWheel(const libevdev* evdev)
{
    return libevdev_has_event_code(evdev, EV_REL, REL_HWHEEL) || libevdev_has_event_code(evdev, EV_REL, REL_HWHEEL_HI_RES);
}

// Touchpads scroll through the desktop's own gesture code; a clone would lose
// palm detection, disable-while-typing and the user's settings.
bool isTouchpad(const libevdev* evdev)
{
    return libevdev_has_event_code(evdev, EV_ABS, ABS_MT_POSITION_X);
}

// Brisko's keyboard goes by its name; clones keep their original's name and
// ids, so they carry a mark in their physical path instead. Either way one
// Brisko never takes what another (or an earlier tap of its own) made.
bool isOwn(const libevdev* evdev)
{
    const char* name = libevdev_get_name(evdev);
    const char* phys = libevdev_get_phys(evdev);
    return (name && std::strncmp(name, WheelDevices::ownNamePrefix, std::strlen(WheelDevices::ownNamePrefix)) == 0)
        || (phys && std::strncmp(phys, WheelDevices::clonePhysPrefix, std::strlen(WheelDevices::clonePhysPrefix)) == 0);
}

// Grabbing while a button is down would leave it down for the system forever.
bool anyButtonHeld(const libevdev* evdev)
{
    for (unsigned code = BTN_MISC; code < KEY_OK; ++code) {
        if (libevdev_has_event_code(evdev, EV_KEY, code) && libevdev_get_event_value(evdev, EV_KEY, code) != 0)
            return true;
    }
    return false;
}

} // namespace

WheelDevice::Opened WheelDevice::open(const std::string& devnode)
{
    const int fd = ::open(devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT || errno == ENODEV ? Probe::notWheel : Probe::retry, nullptr};

    libevdev* evdev = nullptr;
    if (libevdev_new_from_fd(fd, &evdev) < 0) {
        ::close(fd);
        return {Probe::notWheel, nullptr};
    }
    const auto giveUp = [&](Probe probe) {
        libevdev_free(evdev);
        ::close(fd);
        return Opened{probe, nullptr};
    };
    if (!hasHorizontalWheel(evdev) || isTouchpad(evdev) || isOwn(evdev))
        return giveUp(Probe::notWheel);
    if (anyButtonHeld(evdev))
        return giveUp(Probe::retry);
    if (libevdev_grab(evdev, LIBEVDEV_GRAB) < 0)
        return giveUp(Probe::retry);

    // The copy's physical path carries the mark; uinput takes it only before
    // the device is created, on Brisko's own handle.
    const char* phys = libevdev_get_phys(evdev);
    const std::string markedPhys = std::string(WheelDevices::clonePhysPrefix) + (phys ? phys : "");
    libevdev_set_phys(evdev, markedPhys.c_str());
    const int uinput = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
    libevdev_uinput* clone = nullptr;
    if (uinput < 0 || ::ioctl(uinput, UI_SET_PHYS, markedPhys.c_str()) < 0
        || libevdev_uinput_create_from_device(evdev, uinput, &clone) < 0) {
        if (uinput >= 0)
            ::close(uinput);
        libevdev_grab(evdev, LIBEVDEV_UNGRAB);
        return giveUp(Probe::retry);
    }
    return {Probe::taken, std::unique_ptr<WheelDevice>(new WheelDevice(fd, devnode, evdev, uinput, clone))};
}

WheelDevice::WheelDevice(int fd, std::string devnode, libevdev* evdev, int uinput, libevdev_uinput* clone)
    : fd_(fd)
    , devnode_(std::move(devnode))
    , evdev_(evdev)
    , uinput_(uinput)
    , clone_(clone)
    , cloneDevnode_(libevdev_uinput_get_devnode(clone) ? libevdev_uinput_get_devnode(clone) : "")
{
    forwarder_.emplace(fd_, libevdev_uinput_get_fd(clone_));
}

void WheelDevice::releaseGrab()
{
    ::ioctl(fd_, EVIOCGRAB, 0);
}

WheelDevice::~WheelDevice()
{
    releaseGrab();
    libevdev_uinput_destroy(clone_);
    ::close(uinput_);
    libevdev_free(evdev_);
    ::close(fd_);
}
