#include "platform/linux/WheelDevice.h"

#include "platform/linux/DeviceClassifier.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using KeyState = std::array<unsigned char, (KEY_CNT + 7) / 8>;

// Every key and button the device has down now, or nothing when it cannot say.
std::optional<KeyState> keysDown(int fd)
{
    KeyState state{};
    if (::ioctl(fd, EVIOCGKEY(state.size()), state.data()) < 0)
        return std::nullopt;
    return state;
}

bool isDown(const KeyState& state, unsigned code)
{
    return (state[code / 8] >> (code % 8)) & 1;
}

} // namespace

WheelDevice::Opened WheelDevice::open(const std::string& devnode)
{
    const int fd = ::open(devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT || errno == ENODEV ? Probe::gone : Probe::retry, nullptr};

    libevdev* evdev = nullptr;
    if (libevdev_new_from_fd(fd, &evdev) < 0) {
        ::close(fd);
        return {Probe::gone, nullptr};
    }
    const auto giveUp = [&](Probe probe) {
        libevdev_free(evdev);
        ::close(fd);
        return Opened{probe, nullptr};
    };
    if (libevdev_grab(evdev, LIBEVDEV_GRAB) < 0)
        return giveUp(Probe::retry);
    // Anything down now (a button, or a key of a mouse with keys) would stay
    // down for the system once the copy takes over, since the copy never saw
    // it go down. Read after the grab, so a press in between cannot slip past.
    const std::optional<KeyState> held = keysDown(fd);
    if (!held || std::any_of(held->begin(), held->end(), [](unsigned char bits) { return bits != 0; })) {
        libevdev_grab(evdev, LIBEVDEV_UNGRAB);
        return giveUp(Probe::retry);
    }

    // The copy's physical path carries the mark; uinput takes it only before
    // the device is created, on Brisko's own handle.
    const char* phys = libevdev_get_phys(evdev);
    const std::string markedPhys = std::string(DeviceClassifier::copyPhysPrefix) + (phys ? phys : "");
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
    , source_(evdev)
    , forwarder_(libevdev_uinput_get_fd(clone))
{
    struct stat opened {};
    if (::fstat(fd_, &opened) == 0) {
        rdev = opened.st_rdev;
        inode = opened.st_ino;
    }
}

bool WheelDevice::isNodeOf(const struct stat& node) const
{
    return node.st_rdev == rdev && node.st_ino == inode;
}

void WheelDevice::releaseGrab()
{
    ::ioctl(fd_, EVIOCGRAB, 0);
}

std::vector<std::string> WheelDevice::releaseHeldOnCopy()
{
    std::vector<std::string> released;
    // The copy's own node knows what the system was told is down.
    const int copy = ::open(cloneDevnode_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (copy < 0)
        return released;
    const std::optional<KeyState> state = keysDown(copy);
    ::close(copy);
    if (!state)
        return released;
    for (unsigned code = 0; code < KEY_CNT; ++code) {
        if (!isDown(*state, code))
            continue;
        const input_event up[2] = {{{}, EV_KEY, static_cast<std::uint16_t>(code), 0}, {{}, EV_SYN, SYN_REPORT, 0}};
        if (::write(libevdev_uinput_get_fd(clone_), up, sizeof up) == static_cast<ssize_t>(sizeof up)) {
            const char* name = libevdev_event_code_get_name(EV_KEY, code);
            released.emplace_back(name ? name : std::to_string(code));
        }
    }
    return released;
}

WheelDevice::~WheelDevice()
{
    releaseGrab();
    libevdev_uinput_destroy(clone_);
    ::close(uinput_);
    libevdev_free(evdev_);
    ::close(fd_);
}
