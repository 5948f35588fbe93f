#include "GuestDevices.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/uinput.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace GuestDevices {

Description mxMaster3S()
{
    return {
        .name = "Logitech MX Master 3S",
        .bus = BUS_BLUETOOTH,
        .vendor = 0x046d,
        .product = 0xb034,
        .version = 0x0003,
        .phys = "f4:4e:fc:12:34:56",
        .keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA, BTN_FORWARD, BTN_BACK, BTN_TASK},
        .relativeAxes = {REL_X, REL_Y, REL_HWHEEL, REL_WHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES},
        .miscCodes = {MSC_SCAN},
    };
}

Description mxMaster3()
{
    Description mouse = mxMaster3S();
    mouse.name = "Logitech MX Master 3";
    mouse.bus = BUS_USB;
    mouse.product = 0x4082;
    mouse.version = 0x0111;
    mouse.phys = "usb-0000:00:14.0-2/input2:1";
    mouse.horizontalWheelInverted = true;
    return mouse;
}

Description g502()
{
    return {
        .name = "Logitech G502 HERO Gaming Mouse",
        .bus = BUS_USB,
        .vendor = 0x046d,
        .product = 0xc08b,
        .version = 0x0111,
        .phys = "usb-0000:00:14.0-3/input0",
        .keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA, BTN_FORWARD, BTN_BACK, BTN_TASK},
        .relativeAxes = {REL_X, REL_Y, REL_HWHEEL, REL_WHEEL},
        .miscCodes = {MSC_SCAN},
    };
}

Description usbKeyboard()
{
    Description keyboard{
        .name = "Dell KB216 Wired Keyboard",
        .bus = BUS_USB,
        .vendor = 0x413c,
        .product = 0x2113,
        .version = 0x0110,
        .phys = "usb-0000:00:14.0-1/input0",
        .miscCodes = {MSC_SCAN},
        .autoRepeat = true,
    };
    for (std::uint16_t key = KEY_ESC; key <= KEY_COMPOSE; ++key)
        keyboard.keys.push_back(key);
    return keyboard;
}

input_event event(std::uint16_t type, std::uint16_t code, std::int32_t value)
{
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

Device::Device(const Description& description)
    : name_(description.name)
{
    libevdev* evdev = libevdev_new();
    libevdev_set_name(evdev, description.name.c_str());
    libevdev_set_id_bustype(evdev, description.bus);
    libevdev_set_id_vendor(evdev, description.vendor);
    libevdev_set_id_product(evdev, description.product);
    libevdev_set_id_version(evdev, description.version);
    for (std::uint16_t key : description.keys)
        libevdev_enable_event_code(evdev, EV_KEY, key, nullptr);
    for (std::uint16_t axis : description.relativeAxes)
        libevdev_enable_event_code(evdev, EV_REL, axis, nullptr);
    for (std::uint16_t code : description.miscCodes)
        libevdev_enable_event_code(evdev, EV_MSC, code, nullptr);
    for (const AbsoluteAxis& axis : description.absoluteAxes) {
        input_absinfo info{};
        info.minimum = axis.minimum;
        info.maximum = axis.maximum;
        info.resolution = axis.resolution;
        libevdev_enable_event_code(evdev, EV_ABS, axis.code, &info);
    }
    for (std::uint16_t property : description.properties)
        libevdev_enable_property(evdev, property);
    if (description.autoRepeat) {
        libevdev_enable_event_type(evdev, EV_REP);
        const int delay = 500;
        const int period = 33;
        libevdev_enable_event_code(evdev, EV_REP, REP_DELAY, &delay);
        libevdev_enable_event_code(evdev, EV_REP, REP_PERIOD, &period);
    }
    // uinput takes the physical path only on its own handle, before creation.
    const int fd = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (fd >= 0 && !description.phys.empty())
        ::ioctl(fd, UI_SET_PHYS, description.phys.c_str());
    const int error = fd < 0 ? -errno : libevdev_uinput_create_from_device(evdev, fd, &device);
    libevdev_free(evdev);
    if (error < 0 || !libevdev_uinput_get_devnode(device)) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot create the virtual device " + description.name);
    }
    devnode_ = libevdev_uinput_get_devnode(device);
}

Device::~Device()
{
    const int fd = libevdev_uinput_get_fd(device);
    libevdev_uinput_destroy(device);
    ::close(fd);
}

void Device::frame(std::vector<input_event> events)
{
    events.push_back(event(EV_SYN, SYN_REPORT, 0));
    const auto bytes = static_cast<ssize_t>(events.size() * sizeof(input_event));
    if (::write(libevdev_uinput_get_fd(device), events.data(), static_cast<std::size_t>(bytes)) != bytes)
        throw std::runtime_error("cannot write to " + name_);
}

Mouse::Mouse(const Description& description)
    : Device(description)
    , highResolution(std::find(description.relativeAxes.begin(), description.relativeAxes.end(), REL_HWHEEL_HI_RES)
                     != description.relativeAxes.end())
    , horizontalSign(description.horizontalWheelInverted ? -1 : 1)
{
}

void Mouse::wheel(std::uint16_t lowResolution, std::uint16_t highResolution_, int units)
{
    std::vector<input_event> events;
    if (highResolution)
        events.push_back(event(EV_REL, highResolution_, units));
    if (units % 120 == 0)
        events.push_back(event(EV_REL, lowResolution, units / 120));
    frame(std::move(events));
}

void Mouse::rollSideways(int detents)
{
    const int step = detents > 0 ? 1 : -1;
    for (int i = 0; i != detents; i += step)
        wheel(REL_HWHEEL, REL_HWHEEL_HI_RES, 120 * step * horizontalSign);
}

void Mouse::rollSidewaysFinely(int units, int notches)
{
    for (int i = 0; i < notches; ++i) {
        std::vector<input_event> events{event(EV_REL, REL_HWHEEL_HI_RES, units * horizontalSign)};
        horizontalRemainder += units;
        if (horizontalRemainder >= 120 || horizontalRemainder <= -120) {
            const int detents = horizontalRemainder / 120;
            events.push_back(event(EV_REL, REL_HWHEEL, detents * horizontalSign));
            horizontalRemainder -= detents * 120;
        }
        frame(std::move(events));
    }
}

void Mouse::scroll(int detents)
{
    const int step = detents > 0 ? 1 : -1;
    for (int i = 0; i != detents; i += step)
        wheel(REL_WHEEL, REL_WHEEL_HI_RES, 120 * step);
}

void Mouse::move(int dx, int dy)
{
    frame({event(EV_REL, REL_X, dx), event(EV_REL, REL_Y, dy)});
}

void Mouse::press(std::uint16_t button)
{
    frame({event(EV_MSC, MSC_SCAN, 0x90000 + button - BTN_LEFT + 1), event(EV_KEY, button, 1)});
}

void Mouse::release(std::uint16_t button)
{
    frame({event(EV_MSC, MSC_SCAN, 0x90000 + button - BTN_LEFT + 1), event(EV_KEY, button, 0)});
}

void Mouse::click(std::uint16_t button)
{
    press(button);
    release(button);
}

Keyboard::Keyboard(const Description& description)
    : Device(description)
{
}

void Keyboard::press(std::uint16_t key)
{
    frame({event(EV_KEY, key, 1)});
}

void Keyboard::release(std::uint16_t key)
{
    frame({event(EV_KEY, key, 0)});
}

} // namespace GuestDevices
