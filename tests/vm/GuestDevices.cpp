#include "GuestDevices.h"

#include "GuestShell.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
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

Description intuos5Finger()
{
    return {.name = "Wacom Intuos5 touch M Finger",
            .vendor = 0x056a,
            .product = 0x0027,
            .phys = "usb-0000:00:14.0-10/input1",
            .keys = {BTN_TOOL_FINGER, BTN_TOOL_QUINTTAP, BTN_TOUCH, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP,
                     BTN_TOOL_QUADTAP},
            .absoluteAxes = {{ABS_X, 0, 4096, 18}, {ABS_Y, 0, 4096, 29}, {ABS_MT_SLOT, 0, 15},
                             {ABS_MT_TOUCH_MAJOR, 0, 4096}, {ABS_MT_TOUCH_MINOR, 0, 4096},
                             {ABS_MT_POSITION_X, 0, 4096, 18}, {ABS_MT_POSITION_Y, 0, 4096, 29},
                             {ABS_MT_TRACKING_ID, 0, 65535}},
            .properties = {INPUT_PROP_POINTER}};
}

Description intuos5Pen()
{
    return {.name = "Wacom Intuos5 touch M Pen",
            .vendor = 0x056a,
            .product = 0x0027,
            .phys = "usb-0000:00:14.0-10/input0",
            .keys = {BTN_0, BTN_1, BTN_2, BTN_3, BTN_4, BTN_5, BTN_6, BTN_7, BTN_8, BTN_LEFT, BTN_RIGHT, BTN_MIDDLE,
                     BTN_SIDE, BTN_EXTRA, BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_TOOL_BRUSH, BTN_TOOL_PENCIL,
                     BTN_TOOL_AIRBRUSH, BTN_TOOL_MOUSE, BTN_TOOL_LENS, BTN_TOUCH, BTN_STYLUS, BTN_STYLUS2},
            .relativeAxes = {REL_WHEEL},
            .miscCodes = {MSC_SERIAL},
            .absoluteAxes = {{ABS_X, 0, 44704, 200, 4}, {ABS_Y, 0, 27940, 200, 4}, {ABS_Z, -900, 899},
                             {ABS_THROTTLE, -1023, 1023}, {ABS_WHEEL, 0, 1023}, {ABS_PRESSURE, 0, 2047},
                             {ABS_DISTANCE, 0, 63}, {ABS_TILT_X, 0, 127}, {ABS_TILT_Y, 0, 127}, {ABS_MISC, 0, 0}},
            .properties = {INPUT_PROP_POINTER}};
}

// The figures are those the pads' kernel drivers give them (hid-multitouch
// from the pad's own HID descriptor, hid-magicmouse from its constants), as
// libinput's test devices and the kernel's own reports record them.
Description synapticsI2cClickpad()
{
    return {
        .name = "DLL0704:01 06CB:76AD Touchpad",
        .bus = BUS_I2C,
        .vendor = 0x06cb,
        .product = 0x76ad,
        .version = 0x0100,
        .phys = "i2c-DLL0704:01",
        .keys = {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOUCH, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP},
        .miscCodes = {MSC_TIMESTAMP},
        .absoluteAxes = {{ABS_X, 0, 1216, 12}, {ABS_Y, 0, 680, 12}, {ABS_MT_SLOT, 0, 1},
                         {ABS_MT_POSITION_X, 0, 1216, 12}, {ABS_MT_POSITION_Y, 0, 680, 12},
                         {ABS_MT_TRACKING_ID, 0, 65535}},
        .properties = {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD},
        .reportPeriod = std::chrono::microseconds(8000),
    };
}

Description dellXps15Touchpad()
{
    return {
        .name = "DELL097D:00 04F3:311C Touchpad",
        .bus = BUS_I2C,
        .vendor = 0x04f3,
        .product = 0x311c,
        .version = 0x0100,
        .phys = "i2c-DELL097D:00",
        .keys = {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOUCH, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP, BTN_TOOL_QUADTAP,
                 BTN_TOOL_QUINTTAP},
        .miscCodes = {MSC_TIMESTAMP},
        .absoluteAxes = {{ABS_X, 0, 4654, 31}, {ABS_Y, 0, 2730, 31}, {ABS_MT_SLOT, 0, 4},
                         {ABS_MT_POSITION_X, 0, 4654, 31}, {ABS_MT_POSITION_Y, 0, 2730, 31},
                         {ABS_MT_TOOL_TYPE, 0, MT_TOOL_PALM}, {ABS_MT_TRACKING_ID, 0, 65535}},
        .properties = {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD},
        .reportPeriod = std::chrono::microseconds(7000),
    };
}

Description magicTrackpad2()
{
    return {
        .name = "Apple Inc. Magic Trackpad 2",
        .bus = BUS_BLUETOOTH,
        .vendor = 0x004c,
        .product = 0x0265,
        .version = 0x0100,
        .phys = "f4:4e:fc:12:34:56",
        .keys = {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOOL_QUINTTAP, BTN_TOUCH, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP,
                 BTN_TOOL_QUADTAP},
        .absoluteAxes = {{ABS_X, -3678, 3934, 47}, {ABS_Y, -2478, 2587, 44}, {ABS_PRESSURE, 0, 253},
                         {ABS_MT_SLOT, 0, 15}, {ABS_MT_TOUCH_MAJOR, 0, 1020, 0, 4}, {ABS_MT_TOUCH_MINOR, 0, 1020, 0, 4},
                         {ABS_MT_ORIENTATION, -3, 4}, {ABS_MT_POSITION_X, -3678, 3934, 47},
                         {ABS_MT_POSITION_Y, -2478, 2587, 44}, {ABS_MT_TRACKING_ID, 0, 65535},
                         {ABS_MT_PRESSURE, 0, 253}},
        .properties = {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD},
        .reportPeriod = std::chrono::microseconds(11000),
    };
}

Description magicTrackpad()
{
    return {
        .name = "Apple Wireless Trackpad",
        .bus = BUS_BLUETOOTH,
        .vendor = 0x05ac,
        .product = 0x030e,
        .version = 0x0160,
        .phys = "f4:4e:fc:12:34:56",
        .keys = {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOOL_QUINTTAP, BTN_TOUCH, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP,
                 BTN_TOOL_QUADTAP},
        .miscCodes = {MSC_RAW},
        .absoluteAxes = {{ABS_X, -2909, 3167, 46, 4}, {ABS_Y, -2456, 2565, 45, 4}, {ABS_MT_SLOT, 0, 15},
                         {ABS_MT_TOUCH_MAJOR, 0, 1020, 0, 4}, {ABS_MT_TOUCH_MINOR, 0, 1020, 0, 4},
                         {ABS_MT_ORIENTATION, -31, 32, 0, 1}, {ABS_MT_POSITION_X, -2909, 3167, 46, 4},
                         {ABS_MT_POSITION_Y, -2456, 2565, 45, 4}, {ABS_MT_TRACKING_ID, 0, 65535}},
        .properties = {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD},
        .reportPeriod = std::chrono::microseconds(11000),
    };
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
    for (std::uint16_t code : description.switches)
        libevdev_enable_event_code(evdev, EV_SW, code, nullptr);
    for (const AbsoluteAxis& axis : description.absoluteAxes) {
        input_absinfo info{};
        info.minimum = axis.minimum;
        info.maximum = axis.maximum;
        info.resolution = axis.resolution;
        info.fuzz = axis.fuzz;
        info.flat = axis.flat;
        libevdev_enable_event_code(evdev, EV_ABS, axis.code, &info);
    }
    for (const auto& [type, code] : description.otherCodes)
        libevdev_enable_event_code(evdev, type, code, nullptr);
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
        throw std::runtime_error("cannot create the virtual device " + description.name + ": "
                                 + std::strerror(error < 0 ? -error : EINVAL));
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
    , horizontalSign(GuestShell::output("libinput quirks list " + devnode() + " 2>/dev/null")
                             .find("ModelInvertHorizontalScrolling=1")
                             != std::string::npos
                         ? -1
                         : 1)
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

namespace {

// A touch as a pad sees it, as shares of the pad's range where it measures
// pressure and contact size.
struct Imprint {
    double pressure;
    double major;
    double minor;
};

Imprint imprintOf(Touch touch)
{
    switch (touch) {
    case Touch::thumb:
        // A thumb lies on its side, long and narrow, and presses harder than
        // a fingertip: where a pad measures size, libinput's quirks call a
        // contact longer than a threshold and narrower than 0.6 of it a thumb.
        return {0.6, 0.9, 0.35};
    case Touch::palm:
        // The heel of a hand: wide every way, and heavy.
        return {0.9, 0.95, 0.75};
    case Touch::finger:
        break;
    }
    // A firm touch of an adult's fingertip.
    return {0.2, 0.28, 0.24};
}

// Fingers of one hand laid side by side, centre to centre.
constexpr double fingerSpacing = 18.0;

// Slow at the start and the end, as a hand moves when it does not fling.
double eased(double t)
{
    return t * t * (3 - 2 * t);
}

Point operator+(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y};
}

// hid-multitouch starts its timestamps from zero after a second without reports.
constexpr auto timestampResync = std::chrono::seconds(1);

} // namespace

Touchpad::Touchpad(const Description& description)
    : Device(description)
    , period(description.reportPeriod.count() > 0 ? description.reportPeriod : std::chrono::microseconds(10000))
{
    for (const AbsoluteAxis& axis : description.absoluteAxes)
        axes[axis.code] = {true, axis.minimum, axis.maximum, axis.resolution > 0 ? axis.resolution : 1};
    slots = has(ABS_MT_SLOT) ? axes[ABS_MT_SLOT].maximum + 1 : 1;
    for (int tool : {BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP, BTN_TOOL_QUADTAP, BTN_TOOL_QUINTTAP}) {
        const bool present =
            std::find(description.keys.begin(), description.keys.end(), tool) != description.keys.end();
        toolKeys.push_back(present ? static_cast<std::uint16_t>(tool) : 0);
    }
    timestamps = std::find(description.miscCodes.begin(), description.miscCodes.end(), MSC_TIMESTAMP)
                 != description.miscCodes.end();
}

bool Touchpad::has(std::uint16_t absoluteAxis) const
{
    return axes[absoluteAxis].present;
}

std::int32_t Touchpad::unitsX(double millimetres) const
{
    const Axis& axis = axes[ABS_MT_POSITION_X];
    const double centre = (axis.minimum + axis.maximum) / 2.0;
    return std::clamp(static_cast<std::int32_t>(std::lround(centre + millimetres * axis.resolution)), axis.minimum,
                      axis.maximum);
}

std::int32_t Touchpad::unitsY(double millimetres) const
{
    const Axis& axis = axes[ABS_MT_POSITION_Y];
    const double centre = (axis.minimum + axis.maximum) / 2.0;
    return std::clamp(static_cast<std::int32_t>(std::lround(centre + millimetres * axis.resolution)), axis.minimum,
                      axis.maximum);
}

Point Touchpad::nextPlace()
{
    ++gestures;
    // Consecutive gestures never share a coordinate, or the kernel would not
    // report it again for a slot that held it last.
    return {((gestures * 7) % 11 - 5) * 0.3, ((gestures * 5) % 9 - 4) * 0.3};
}

std::int32_t Touchpad::measure(std::uint16_t code, double share, const Contact& contact, int wobble) const
{
    const Axis& axis = axes[code];
    const auto value = static_cast<std::int32_t>(std::lround(axis.maximum * share * contact.firmness)) + wobble;
    return std::clamp(value, axis.minimum, axis.maximum);
}

void Touchpad::sendFrame(const std::vector<int>& changedSlots, const std::vector<int>& liftedSlots)
{
    ++framesSent;
    // A contact's pressure and size waver from frame to frame.
    const auto wobble = [this](const Contact& contact) {
        return static_cast<int>((framesSent + contact.trackingId * 3) % 5) - 2;
    };
    std::vector<input_event> events;
    for (int slot : liftedSlots) {
        events.push_back(event(EV_ABS, ABS_MT_SLOT, slot));
        events.push_back(event(EV_ABS, ABS_MT_TRACKING_ID, -1));
    }
    for (const Contact& contact : contacts) {
        if (contact.slot < 0 || std::find(changedSlots.begin(), changedSlots.end(), contact.slot) == changedSlots.end())
            continue;
        events.push_back(event(EV_ABS, ABS_MT_SLOT, contact.slot));
        // The kernel passes on only what changed, so a contact's constant
        // values go out once, when it lands, and a value the slot held last
        // not even then.
        events.push_back(event(EV_ABS, ABS_MT_TRACKING_ID, contact.trackingId));
        if (has(ABS_MT_TOOL_TYPE))
            events.push_back(
                event(EV_ABS, ABS_MT_TOOL_TYPE, contact.touch == Touch::palm ? MT_TOOL_PALM : MT_TOOL_FINGER));
        events.push_back(event(EV_ABS, ABS_MT_POSITION_X, unitsX(contact.at.x)));
        events.push_back(event(EV_ABS, ABS_MT_POSITION_Y, unitsY(contact.at.y)));
        const int waver = wobble(contact);
        const Imprint imprint = imprintOf(contact.touch);
        if (has(ABS_MT_PRESSURE))
            events.push_back(
                event(EV_ABS, ABS_MT_PRESSURE, measure(ABS_MT_PRESSURE, imprint.pressure, contact, waver)));
        if (has(ABS_MT_TOUCH_MAJOR))
            events.push_back(
                event(EV_ABS, ABS_MT_TOUCH_MAJOR, measure(ABS_MT_TOUCH_MAJOR, imprint.major, contact, 3 * waver)));
        if (has(ABS_MT_TOUCH_MINOR))
            events.push_back(
                event(EV_ABS, ABS_MT_TOUCH_MINOR, measure(ABS_MT_TOUCH_MINOR, imprint.minor, contact, 2 * waver)));
    }

    // Pointer emulation as the kernel's input_mt_report_pointer_emulation
    // makes it: the finger count and the oldest contact with a slot.
    const int count = fingersDown();
    const int tool = count == 0 ? -1 : toolKeys[static_cast<std::size_t>(std::min(count, 5) - 1)];
    if (tool != lastToolKey) {
        if (lastToolKey > 0)
            events.push_back(event(EV_KEY, static_cast<std::uint16_t>(lastToolKey), 0));
        if (tool > 0)
            events.push_back(event(EV_KEY, static_cast<std::uint16_t>(tool), 1));
        lastToolKey = tool;
    }
    events.push_back(event(EV_KEY, BTN_TOUCH, count > 0));
    const auto oldest = std::find_if(contacts.begin(), contacts.end(), [](const Contact& c) { return c.slot >= 0; });
    if (oldest != contacts.end()) {
        events.push_back(event(EV_ABS, ABS_X, unitsX(oldest->at.x)));
        events.push_back(event(EV_ABS, ABS_Y, unitsY(oldest->at.y)));
    }
    if (has(ABS_PRESSURE)) {
        const bool touched = oldest != contacts.end();
        events.push_back(event(EV_ABS, ABS_PRESSURE,
                               touched ? measure(ABS_PRESSURE, imprintOf(oldest->touch).pressure, *oldest,
                                                 wobble(*oldest))
                                       : 0));
    }
    if (buttonDown != buttonShown) {
        events.push_back(event(EV_KEY, BTN_LEFT, buttonDown));
        buttonShown = buttonDown;
    }

    // A frame after a pause goes out at once; the next one a whole period
    // after it, even when this one went out late: two frames closer together
    // than a real pad sends them make libinput's speeds jump.
    std::this_thread::sleep_until(nextFrame);
    const auto sent = std::chrono::steady_clock::now();
    if (timestamps) {
        const auto since = std::chrono::duration_cast<std::chrono::microseconds>(sent - lastFrame);
        // The HID scan time counts in 100 µs.
        timestamp = since > timestampResync ? 0 : timestamp + static_cast<std::uint32_t>(since.count() / 100 * 100);
        events.push_back(event(EV_MSC, MSC_TIMESTAMP, static_cast<std::int32_t>(timestamp)));
    }
    lastFrame = sent;
    frame(std::move(events));
    nextFrame = std::chrono::steady_clock::now() + period;
}

void Touchpad::land(const std::vector<Point>& points, Touch touch)
{
    for (const Point& point : points) {
        int slot = -1;
        for (int candidate = 0; candidate < slots && slot < 0; ++candidate) {
            if (std::none_of(contacts.begin(), contacts.end(), [&](const Contact& c) { return c.slot == candidate; }))
                slot = candidate;
        }
        contacts.push_back({point, slot, nextTrackingId, 0.9 + 0.05 * (nextTrackingId % 5), touch});
        nextTrackingId = nextTrackingId % 65535 + 1;
        sendFrame({slot}, {});
    }
}

void Touchpad::glide(const std::vector<Point>& to, std::chrono::milliseconds duration, bool flung)
{
    std::vector<Point> from;
    std::vector<int> moving;
    for (const Contact& contact : contacts) {
        from.push_back(contact.at);
        moving.push_back(contact.slot);
    }
    const auto frames = std::max<long>(1, std::lround(std::chrono::duration<double>(duration) / period));
    for (long i = 1; i <= frames; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(frames);
        const double s = flung ? t : eased(t);
        for (std::size_t finger = 0; finger < contacts.size() && finger < to.size(); ++finger) {
            contacts[finger].at = {from[finger].x + (to[finger].x - from[finger].x) * s,
                                   from[finger].y + (to[finger].y - from[finger].y) * s};
        }
        sendFrame(moving, {});
    }
}

std::vector<int> Touchpad::slotsDown() const
{
    std::vector<int> down;
    for (const Contact& contact : contacts)
        down.push_back(contact.slot);
    return down;
}

void Touchpad::rest(std::chrono::milliseconds duration)
{
    // The pad reports on while fingers rest: what the kernel passes on is its
    // timestamp and the wavering of pressure and size, where it has them.
    const auto frames = std::lround(std::chrono::duration<double>(duration) / period);
    for (long i = 0; i < frames; ++i)
        sendFrame(slotsDown(), {});
}

void Touchpad::lift(int count)
{
    std::vector<int> lifted;
    for (int i = 0; i < count && !contacts.empty(); ++i) {
        if (contacts.back().slot >= 0)
            lifted.push_back(contacts.back().slot);
        contacts.pop_back();
    }
    sendFrame({}, lifted);
}

void Touchpad::liftAll()
{
    lift(fingersDown());
}

void Touchpad::pressButton()
{
    buttonDown = true;
    sendFrame(slotsDown(), {});
}

void Touchpad::releaseButton()
{
    buttonDown = false;
    sendFrame(slotsDown(), {});
}

namespace {

// Two fingers side by side about `centre`, the second a little lower, as a
// hand lays them.
std::vector<Point> pair(Point centre)
{
    return {{centre.x - fingerSpacing / 2, centre.y}, {centre.x + fingerSpacing / 2, centre.y + 1.5}};
}

std::vector<Point> shifted(std::vector<Point> points, Point by)
{
    for (Point& point : points)
        point = point + by;
    return points;
}

} // namespace

void Touchpad::twoFingerSwipe(double millimetres, double degrees, std::chrono::milliseconds duration)
{
    const double radians = degrees * std::numbers::pi / 180;
    const Point travel{millimetres * std::cos(radians), std::abs(millimetres) * std::sin(radians)};
    const std::vector<Point> start = pair(nextPlace() + Point{-travel.x / 2, -travel.y / 2});
    land(start);
    rest(std::chrono::milliseconds(30));
    glide(shifted(start, travel), duration);
    lift();
    lift();
}

void Touchpad::twoFingerVerticalSwipe(double millimetres, std::chrono::milliseconds duration)
{
    const std::vector<Point> start = pair(nextPlace() + Point{0, -millimetres / 2});
    land(start);
    rest(std::chrono::milliseconds(30));
    glide(shifted(start, {0, millimetres}), duration);
    lift();
    lift();
}

void Touchpad::flick(double millimetres, std::chrono::milliseconds duration)
{
    const std::vector<Point> start = pair(nextPlace() + Point{-millimetres / 2, 0});
    land(start);
    glide(shifted(start, {millimetres, 0}), duration, true);
    lift(2);
}

void Touchpad::liftOneThenMove(double millimetres, double alone)
{
    const std::vector<Point> start = pair(nextPlace() + Point{-millimetres / 2, -alone / 4});
    land(start);
    rest(std::chrono::milliseconds(30));
    glide(shifted(start, {millimetres, 0}), std::chrono::milliseconds(300));
    rest(std::chrono::milliseconds(40));
    lift();
    rest(std::chrono::milliseconds(60));
    glide({contacts.front().at + Point{alone * 0.8, alone * 0.6}}, std::chrono::milliseconds(300));
    lift();
}

void Touchpad::pinch(double millimetres, std::chrono::milliseconds duration)
{
    // Thumb and forefinger on a slant, moving apart along it.
    const Point along{0.8, 0.6};
    const double gap = 25;
    const Point near = nextPlace();
    const std::vector<Point> start{near + Point{-along.x * gap / 2, -along.y * gap / 2},
                                   near + Point{along.x * gap / 2, along.y * gap / 2}};
    land(start);
    rest(std::chrono::milliseconds(30));
    glide({start[0] + Point{-along.x * millimetres / 2, -along.y * millimetres / 2},
           start[1] + Point{along.x * millimetres / 2, along.y * millimetres / 2}},
          duration);
    lift(2);
}

void Touchpad::threeFingerSwipe(double millimetres, std::chrono::milliseconds duration)
{
    // The middle finger reaches further up.
    const std::vector<Point> start = shifted({{-fingerSpacing - millimetres / 2, 0}, {-millimetres / 2, -3},
                                              {fingerSpacing - millimetres / 2, 0}},
                                             nextPlace());
    land(start);
    rest(std::chrono::milliseconds(30));
    glide(shifted(start, {millimetres, 0}), duration);
    lift(3);
}

void Touchpad::tap(int fingers)
{
    const Point near = nextPlace();
    std::vector<Point> points;
    for (int finger = 0; finger < fingers; ++finger)
        points.push_back(near + Point{(finger - (fingers - 1) / 2.0) * fingerSpacing, 0});
    land(points);
    rest(std::chrono::milliseconds(50));
    lift(fingers);
}

void Touchpad::nudge()
{
    const Point start = nextPlace();
    land({start});
    glide({start + Point{4, 0}}, std::chrono::milliseconds(100));
    liftAll();
}

void Touchpad::click()
{
    land({nextPlace()});
    rest(std::chrono::milliseconds(30));
    pressButton();
    // A click is held about a tenth of a second.
    rest(std::chrono::milliseconds(90));
    releaseButton();
    rest(std::chrono::milliseconds(20));
    liftAll();
}

void Touchpad::swipeBesideResting(Touch resting, double millimetres, std::chrono::milliseconds duration)
{
    // Low on the pad and to the left of the fingers, as a right hand lays its
    // thumb or the heel of its palm: past libinput's line for thumbs, 85 % of
    // the way down, but clear of its side edges where any touch is a palm.
    const Axis& x = axes[ABS_MT_POSITION_X];
    const Axis& y = axes[ABS_MT_POSITION_Y];
    const double width = static_cast<double>(x.maximum - x.minimum) / x.resolution;
    const double height = static_cast<double>(y.maximum - y.minimum) / y.resolution;
    const Point restingAt{-width * 0.2, height * 0.4};
    const std::vector<Point> start = pair(nextPlace() + Point{-millimetres / 2, 0});
    land({restingAt}, resting);
    // Longer than libinput gives touches to count as landing together.
    rest(std::chrono::milliseconds(200));
    land(start);
    rest(std::chrono::milliseconds(30));
    std::vector<Point> to{restingAt};
    for (const Point& point : shifted(start, {millimetres, 0}))
        to.push_back(point);
    glide(to, duration);
    lift(2);
    rest(std::chrono::milliseconds(40));
    liftAll();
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
