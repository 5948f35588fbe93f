/*
 * Makes uinput mice, touchpads and keyboards through libevdev and reads event nodes back, so that
 * tests run against the kernel's own input path. Each constructor describes its device in a
 * temporary libevdev object, has uinput create it, and keeps the handle and the node's path; what
 * send() writes to the handle comes out at that node. A Reader must be open before the events are
 * sent, since the kernel queues events only for readers already there.
 */
#include "VirtualDevices.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace VirtualDevices {

namespace {

void write(libevdev_uinput* device, const Events& events, const char* what)
{
    // Signed, because ::write answers -1 on failure; a short write counts as failure too, since
    // part of the batch would be missing.
    const auto bytes = static_cast<ssize_t>(events.size() * sizeof(input_event));
    if (::write(libevdev_uinput_get_fd(device), events.data(), static_cast<std::size_t>(bytes)) != bytes)
        throw std::runtime_error(std::string("cannot write to the virtual ") + what);
}

} // namespace

Mouse::Mouse(const std::string& name, bool withDial)
{
    libevdev* evdev = libevdev_new();
    libevdev_set_name(evdev, name.c_str());
    libevdev_set_id_bustype(evdev, BUS_USB);
    libevdev_set_id_vendor(evdev, 0x1234);
    libevdev_set_id_product(evdev, 0x5678);
    // The kernel silently drops events whose code was not enabled here, so a code that a test
    // sends must be in these lists.
    for (unsigned code : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
        libevdev_enable_event_code(evdev, EV_REL, code, nullptr);
    // Some mice send keys too (back and forward), which must not stay down either.
    for (unsigned code : {BTN_LEFT, BTN_RIGHT, KEY_BACK, KEY_FORWARD})
        libevdev_enable_event_code(evdev, EV_KEY, code, nullptr);
    if (withDial) {
        // An absolute axis needs its range when it is enabled; the zeroed struct leaves the
        // minimum at 0, so the dial runs from 0 to 255.
        input_absinfo dial{};
        dial.maximum = 255;
        libevdev_enable_event_code(evdev, EV_ABS, ABS_WHEEL, &dial);
    }
    const int error = libevdev_uinput_create_from_device(evdev, LIBEVDEV_UINPUT_OPEN_MANAGED, &device);
    // Freed before the check, which may throw: the created device does not depend on this
    // description.
    libevdev_free(evdev);
    if (error < 0 || !libevdev_uinput_get_devnode(device))
        throw std::runtime_error("cannot create the virtual mouse");
    devnode_ = libevdev_uinput_get_devnode(device);
}

Touchpad::Touchpad(const std::string& name)
{
    libevdev* evdev = libevdev_new();
    libevdev_set_name(evdev, name.c_str());
    libevdev_set_id_bustype(evdev, BUS_I2C);
    libevdev_set_id_vendor(evdev, 0x06cb);
    libevdev_set_id_product(evdev, 0xcd7d);
    for (unsigned code : {BTN_LEFT, BTN_TOUCH, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP})
        libevdev_enable_event_code(evdev, EV_KEY, code, nullptr);
    const auto axis = [&](unsigned code, int maximum) {
        input_absinfo info{};
        info.maximum = maximum;
        info.resolution = maximum > 0 ? 40 : 0;
        libevdev_enable_event_code(evdev, EV_ABS, code, &info);
    };
    axis(ABS_X, 4000);
    axis(ABS_Y, 2400);
    axis(ABS_MT_POSITION_X, 4000);
    axis(ABS_MT_POSITION_Y, 2400);
    input_absinfo slots{};
    // The maximum is the highest slot index, not a count: 1 gives slots 0 and 1.
    slots.maximum = 1;
    libevdev_enable_event_code(evdev, EV_ABS, ABS_MT_SLOT, &slots);
    input_absinfo ids{};
    ids.maximum = 65535;
    libevdev_enable_event_code(evdev, EV_ABS, ABS_MT_TRACKING_ID, &ids);
    libevdev_enable_event_code(evdev, EV_MSC, MSC_TIMESTAMP, nullptr);
    libevdev_enable_property(evdev, INPUT_PROP_POINTER);
    libevdev_enable_property(evdev, INPUT_PROP_BUTTONPAD);
    const int error = libevdev_uinput_create_from_device(evdev, LIBEVDEV_UINPUT_OPEN_MANAGED, &device);
    libevdev_free(evdev);
    if (error < 0 || !libevdev_uinput_get_devnode(device))
        throw std::runtime_error("cannot create the virtual touchpad");
    devnode_ = libevdev_uinput_get_devnode(device);
}

Touchpad::~Touchpad()
{
    libevdev_uinput_destroy(device);
}

void Touchpad::send(const Events& events)
{
    write(device, events, "touchpad");
}

// Each ABS_MT_SLOT chooses the slot that the values after it belong to. ABS_X and ABS_Y repeat the
// first finger for single-touch readers. The ids are fixed at 1 and 2, so liftTwo() must come
// between two landings: the kernel drops an id equal to the slot's last.
void Touchpad::landTwo(int y)
{
    send({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_TRACKING_ID, 1), event(EV_ABS, ABS_MT_POSITION_X, 1800),
          event(EV_ABS, ABS_MT_POSITION_Y, y), event(EV_ABS, ABS_MT_SLOT, 1), event(EV_ABS, ABS_MT_TRACKING_ID, 2),
          event(EV_ABS, ABS_MT_POSITION_X, 2200), event(EV_ABS, ABS_MT_POSITION_Y, y), event(EV_KEY, BTN_TOUCH, 1),
          event(EV_KEY, BTN_TOOL_DOUBLETAP, 1), event(EV_ABS, ABS_X, 1800), event(EV_ABS, ABS_Y, y), syn()});
}

void Touchpad::moveTwo(int y)
{
    send({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_POSITION_Y, y), event(EV_ABS, ABS_MT_SLOT, 1),
          event(EV_ABS, ABS_MT_POSITION_Y, y), event(EV_ABS, ABS_Y, y), syn()});
}

// Id -1 ends a slot's touch. The slots keep their positions, so after a later landing at the same
// place a reader gets the new ids but not the unchanged coordinates.
void Touchpad::liftTwo()
{
    send({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_TRACKING_ID, -1), event(EV_ABS, ABS_MT_SLOT, 1),
          event(EV_ABS, ABS_MT_TRACKING_ID, -1), event(EV_KEY, BTN_TOUCH, 0), event(EV_KEY, BTN_TOOL_DOUBLETAP, 0),
          syn()});
}

Mouse::~Mouse()
{
    libevdev_uinput_destroy(device);
}

void Mouse::send(const Events& events)
{
    write(device, events, "mouse");
}

void Mouse::rollRight(int detents)
{
    for (int i = 0; i < detents; ++i)
        send({event(EV_REL, REL_HWHEEL_HI_RES, 120), event(EV_REL, REL_HWHEEL, 1), syn()});
}

Keyboard::Keyboard()
{
    libevdev* evdev = libevdev_new();
    libevdev_set_name(evdev, "Test Keyboard");
    libevdev_set_id_bustype(evdev, BUS_USB);
    // Key codes 1 to 32 without a gap; udev looks for such a run before it tags a device as a
    // keyboard.
    for (unsigned code = KEY_ESC; code <= KEY_D; ++code)
        libevdev_enable_event_code(evdev, EV_KEY, code, nullptr);
    for (unsigned code : {KEY_LEFTSHIFT, KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTMETA})
        libevdev_enable_event_code(evdev, EV_KEY, code, nullptr);
    const int error = libevdev_uinput_create_from_device(evdev, LIBEVDEV_UINPUT_OPEN_MANAGED, &device);
    libevdev_free(evdev);
    if (error < 0 || !libevdev_uinput_get_devnode(device))
        throw std::runtime_error("cannot create the virtual keyboard");
    devnode_ = libevdev_uinput_get_devnode(device);
}

Keyboard::~Keyboard()
{
    libevdev_uinput_destroy(device);
}

Reader::Reader(const std::string& devnode)
    : fd_(::open(devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
    if (fd_ < 0)
        throw std::runtime_error("cannot open " + devnode);
}

Reader::~Reader()
{
    ::close(fd_);
}

Events Reader::collect(std::chrono::milliseconds quiet)
{
    Events events;
    pollfd entry{fd_, POLLIN, 0};
    // The wait starts anew after each batch: with 300 ms of quiet, events 200 ms apart keep it
    // going. A poll error ends it as a timeout does.
    while (::poll(&entry, 1, static_cast<int>(quiet.count())) > 0) {
        std::array<input_event, 64> buffer;
        const ssize_t bytes = ::read(fd_, buffer.data(), sizeof buffer);
        // A device that has gone away still wakes poll, and the failing read ends the loop here
        // instead of letting it spin.
        if (bytes <= 0)
            break;
        events.insert(events.end(), buffer.begin(), buffer.begin() + bytes / static_cast<ssize_t>(sizeof(input_event)));
    }
    return events;
}

// Takes the first match in directory order, which is not sorted; nodes that cannot be opened are
// passed over, so no result can also mean no permission.
std::optional<std::string> findDevice(const std::string& name, const std::string& except)
{
    DIR* dir = ::opendir("/dev/input");
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string node = std::string("/dev/input/") + entry->d_name;
        if (!std::string_view(entry->d_name).starts_with("event") || node == except)
            continue;
        const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Zeroed and read one byte short, so the name ends in a zero even if it fills the buffer
        // or the ioctl fails.
        std::array<char, 256> deviceName{};
        ::ioctl(fd, EVIOCGNAME(deviceName.size() - 1), deviceName.data());
        ::close(fd);
        if (name == deviceName.data()) {
            found = node;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool isGrabbed(const std::string& devnode)
{
    const int fd = ::open(devnode.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Found out by trying to take the grab: EBUSY means another open handle has it. A grab that
    // succeeds is let go at once, but until then other readers get nothing.
    const bool grabbed = ::ioctl(fd, EVIOCGRAB, 1) < 0 && errno == EBUSY;
    if (!grabbed)
        ::ioctl(fd, EVIOCGRAB, 0);
    ::close(fd);
    return grabbed;
}

} // namespace VirtualDevices
