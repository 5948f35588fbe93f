#pragma once

#include <linux/input.h>

#include <cstdint>
#include <string>
#include <vector>

struct libevdev_uinput;

// Input devices made through uinput that describe themselves as real hardware
// does, so that udev, its hardware database and the desktop's libinput treat
// them as they would the real thing.
namespace GuestDevices {

struct AbsoluteAxis {
    std::uint16_t code;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t resolution = 0;
};

struct Description {
    std::string name;
    std::uint16_t bus = BUS_USB;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::uint16_t version = 0;
    std::string phys;
    std::vector<std::uint16_t> keys;
    std::vector<std::uint16_t> relativeAxes;
    std::vector<std::uint16_t> miscCodes;
    std::vector<AbsoluteAxis> absoluteAxes;
    std::vector<std::uint16_t> properties;
    bool autoRepeat = false;
    // The kernel reports the side wheel the wrong way round (libinput's quirks
    // list such mice, and the desktop turns their scrolling back).
    bool horizontalWheelInverted = false;
};

// A Logitech MX Master 3S over Bluetooth: motion, eight buttons, and both
// wheels in low and high resolution.
Description mxMaster3S();
// A Logitech MX Master 3 on its USB receiver: as the 3S, but its side wheel
// comes through the kernel inverted.
Description mxMaster3();
// A Logitech G502 gaming mouse: a tilt wheel in whole steps, no high resolution.
Description g502();
// A USB keyboard: the usual keys, repeat, a scan code.
Description usbKeyboard();

// One device, present from construction until destruction (an unplug).
class Device {
public:
    explicit Device(const Description& description);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::string& name() const { return name_; }
    const std::string& devnode() const { return devnode_; }
    // Writes one frame: the events and a SYN_REPORT.
    void frame(std::vector<input_event> events);

private:
    libevdev_uinput* device = nullptr;
    std::string name_;
    std::string devnode_;
};

input_event event(std::uint16_t type, std::uint16_t code, std::int32_t value);

// What a user does with a mouse, as its driver reports it: one frame a notch,
// high resolution (where the mouse has it) first and the low-resolution step
// when a whole detent is reached (120 units a detent).
class Mouse : public Device {
public:
    explicit Mouse(const Description& description = mxMaster3S());
    // Side wheel: positive rolls right (as the user sees it).
    void rollSideways(int detents);
    // A free-spinning side wheel: `notches` notches of `units` each.
    void rollSidewaysFinely(int units, int notches);
    // Main wheel: positive rolls away from the user (up).
    void scroll(int detents);
    void move(int dx, int dy);
    void click(std::uint16_t button);
    void press(std::uint16_t button);
    void release(std::uint16_t button);

private:
    void wheel(std::uint16_t lowResolution, std::uint16_t highResolution, int units);

    const bool highResolution;
    const int horizontalSign;
    int horizontalRemainder = 0;
};

class Keyboard : public Device {
public:
    explicit Keyboard(const Description& description = usbKeyboard());
    void press(std::uint16_t key);
    void release(std::uint16_t key);
};

} // namespace GuestDevices
