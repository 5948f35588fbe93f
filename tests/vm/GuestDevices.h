#pragma once

#include <linux/input.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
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
    std::int32_t fuzz = 0;
    std::int32_t flat = 0;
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
    std::vector<std::uint16_t> switches;
    std::vector<AbsoluteAxis> absoluteAxes;
    std::vector<std::uint16_t> properties;
    // Codes of the other event types a device has (LEDs, switches): type, code.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> otherCodes;
    bool autoRepeat = false;
    // Touchpads: how often the pad reports while a finger is down.
    std::chrono::microseconds reportPeriod{0};
};

// A Logitech MX Master 3S over Bluetooth: motion, eight buttons, and both
// wheels in low and high resolution. libinput 1.28 and later list its side
// wheel as inverted; Debian 12's 1.22 does not (see Mouse).
Description mxMaster3S();
// A Logitech MX Master 3 on its USB receiver: as the 3S, and every libinput
// here lists its side wheel as inverted.
Description mxMaster3();
// A Logitech G502 gaming mouse: a tilt wheel in whole steps, no high resolution.
Description g502();
// A USB keyboard: the usual keys, repeat, a scan code.
Description usbKeyboard();
// A Wacom Intuos5 touch M, as libinput's test devices give it: the touch
// surface (udev calls it a touchpad) is the second interface of the tablet's
// USB port and the pen the first; libinput pairs the two through their device
// group.
Description intuos5Finger();
Description intuos5Pen();

// Touchpads, each with the figures its kernel driver gives the real one.
// A Synaptics clickpad on I2C (hid-multitouch), as Dell laptops carry it: two
// slots, though it counts up to three fingers through BTN_TOOL_TRIPLETAP.
Description synapticsI2cClickpad();
// The I2C clickpad of Dell's XPS 15 9500 (an ELAN part through hid-multitouch):
// five slots and a tool type per contact, which is how it reports palms.
Description dellXps15Touchpad();
// Apple's Magic Trackpad 2 over Bluetooth (hid-magicmouse): an external pad,
// sixteen slots, pressure and contact size, no tool type and no timestamp.
Description magicTrackpad2();
// The first Magic Trackpad over Bluetooth: the pad whose driver sets a fuzz on
// its position axes, which libinput's udev rule moves into LIBINPUT_FUZZ_*.
Description magicTrackpad();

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
// A mouse's side wheel comes through the kernel the wrong way round for the
// mice the desktop's libinput lists so (ModelInvertHorizontalScrolling), and
// libinput turns their scrolling back. A copy rolls as the platform's libinput
// says the mouse reports, so that a roll right is one its desktop shows as
// right on every release, whichever mice its libinput lists.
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

// A finger's place on a touchpad in millimetres from the pad's centre: x to the
// right, y towards the user.
struct Point {
    double x = 0;
    double y = 0;
};

// What touches the pad, as its sensor measures it: a thumb presses harder and
// wider than a fingertip, a palm more still. Only pads with a tool type say
// which is a palm; the others tell them apart by pressure and size, where
// they measure them, or not at all.
enum class Touch { finger, thumb, palm };

// What a user does with fingers on a touchpad, as its driver reports it: type-B
// multi-touch frames at the pad's report rate, in real time (each call returns
// when its last frame is written). Each frame carries the slots that changed
// (tracking id, tool type, position, pressure and contact size where the pad
// has them), BTN_TOUCH and the BTN_TOOL_* of the contact count (a palm and a
// thumb count, as the kernel counts them), the pointer emulation of the oldest
// contact (ABS_X/ABS_Y, ABS_PRESSURE), the pad's button and, where the pad has
// it, MSC_TIMESTAMP. A pad with fewer slots than fingers reports the extra
// fingers through BTN_TOOL_* alone, as real ones do.
class Touchpad : public Device {
public:
    explicit Touchpad(const Description& description);

    // Two fingers side by side swipe `millimetres` (negative: to the left), at
    // `degrees` from the horizontal (positive: turning towards the user),
    // starting and ending at rest, over `duration`.
    void twoFingerSwipe(double millimetres, double degrees, std::chrono::milliseconds duration);
    // Two fingers swipe up (negative) or down, straight.
    void twoFingerVerticalSwipe(double millimetres, std::chrono::milliseconds duration);
    // A short sideways flick: at full speed until the fingers leave the pad.
    void flick(double millimetres, std::chrono::milliseconds duration);
    // A sideways two-finger swipe of `millimetres`; then the second finger lifts
    // and the first goes on alone, `alone` millimetres down and to the right.
    void liftOneThenMove(double millimetres, double alone);
    // Two fingers spread `millimetres` further apart (negative: pinch in).
    void pinch(double millimetres, std::chrono::milliseconds duration);
    // Three fingers side by side swipe sideways.
    void threeFingerSwipe(double millimetres, std::chrono::milliseconds duration);
    // Fingers side by side touch and leave together, without moving.
    void tap(int fingers);
    // One finger moves 4 mm to the right, as a hand moves the pointer a little.
    void nudge();
    // One finger comes down and presses the pad until it clicks (BTN_LEFT),
    // lets go and lifts.
    void click();
    // A thumb (or a palm) comes to rest low on the pad, as a hand lays it
    // before two fingers swipe; it stays still while they swipe `millimetres`
    // sideways and lifts after them.
    void swipeBesideResting(Touch resting, double millimetres, std::chrono::milliseconds duration);

    // The steps gestures are made of.
    // Puts fingers (or what `touch` says) down at these points, one frame each.
    void land(const std::vector<Point>& points, Touch touch = Touch::finger);
    // Moves the fingers that are down to these points (one per finger, in the
    // order they landed) along straight lines over `duration`: easing in and
    // out, or at full speed throughout (`flung`).
    void glide(const std::vector<Point>& to, std::chrono::milliseconds duration, bool flung = false);
    // Keeps the fingers still for `duration`, reporting as the pad does.
    void rest(std::chrono::milliseconds duration);
    // Lifts the fingers that landed last, `count` of them together.
    void lift(int count = 1);
    void liftAll();
    // The pad's own button (a clickpad's whole surface), pressed or let go in
    // a frame of its own.
    void pressButton();
    void releaseButton();
    int fingersDown() const { return static_cast<int>(contacts.size()); }

private:
    struct Contact {
        Point at;
        int slot = -1; // -1: beyond the pad's slots, counted by BTN_TOOL_* only
        int trackingId = 0;
        double firmness = 1; // no two touches press alike
        Touch touch = Touch::finger;
    };
    struct Axis {
        bool present = false;
        std::int32_t minimum = 0;
        std::int32_t maximum = 0;
        std::int32_t resolution = 1;
    };

    void sendFrame(const std::vector<int>& changedSlots, const std::vector<int>& liftedSlots);
    std::vector<int> slotsDown() const;
    // Where the next gesture lands, near the pad's centre: a hand never lands
    // twice on the very same spot.
    Point nextPlace();
    std::int32_t measure(std::uint16_t code, double share, const Contact& contact, int wobble) const;
    std::int32_t unitsX(double millimetres) const;
    std::int32_t unitsY(double millimetres) const;
    bool has(std::uint16_t absoluteAxis) const;

    std::array<Axis, ABS_CNT> axes{};
    std::vector<std::uint16_t> toolKeys; // BTN_TOOL_FINGER.. as the pad has them
    bool timestamps = false;
    int slots = 0;
    std::chrono::microseconds period;
    std::vector<Contact> contacts; // in the order they landed
    int nextTrackingId = 1;
    int gestures = 0;
    long framesSent = 0;
    int lastToolKey = -1;
    bool buttonDown = false;
    bool buttonShown = false;
    std::chrono::steady_clock::time_point nextFrame;
    std::chrono::steady_clock::time_point lastFrame;
    std::uint32_t timestamp = 0;
};

class Keyboard : public Device {
public:
    explicit Keyboard(const Description& description = usbKeyboard());
    void press(std::uint16_t key);
    void release(std::uint16_t key);
};

} // namespace GuestDevices
