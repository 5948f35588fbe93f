#pragma once

#include "InputEvents.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct libevdev_uinput;

// Devices and readers for tests against a real kernel.
namespace VirtualDevices {

using InputEvents::Events;
using InputEvents::event;
using InputEvents::syn;

// A uinput mouse with motion, two buttons, back and forward keys, and both
// wheels in low and high resolution.
class Mouse {
public:
    // `withDial`: an absolute jog dial too (ABS_WHEEL), a state the kernel keeps.
    explicit Mouse(const std::string& name = "Test Mouse", bool withDial = false);
    ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    const std::string& devnode() const { return devnode_; }
    void send(const Events& events);
    // One detent to the right: high resolution first, then low, as the kernel sends it.
    void rollRight(int detents = 1);

private:
    libevdev_uinput* device = nullptr;
    std::string devnode_;
};

// A uinput clickpad as a laptop's I2C touchpad describes itself: two slots,
// 100 mm by 60 mm at 40 units a millimetre, finger counts up to three.
class Touchpad {
public:
    explicit Touchpad(const std::string& name = "Test Touchpad");
    ~Touchpad();
    Touchpad(const Touchpad&) = delete;
    Touchpad& operator=(const Touchpad&) = delete;

    const std::string& devnode() const { return devnode_; }
    void send(const Events& events);
    // Two fingers land 10 mm apart, at `y`.
    void landTwo(int y = 1200);
    // Both fingers, in one frame, to `y` (their x where they landed).
    void moveTwo(int y);
    void liftTwo();

private:
    libevdev_uinput* device = nullptr;
    std::string devnode_;
};

// A uinput keyboard: Escape to D and the modifiers, nothing that points.
class Keyboard {
public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;
    const std::string& devnode() const { return devnode_; }

private:
    libevdev_uinput* device = nullptr;
    std::string devnode_;
};

// A non-grabbing reader of an event node: it sees what the device sends to
// everyone but a grabbing reader.
class Reader {
public:
    explicit Reader(const std::string& devnode);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Everything that arrives until `quiet` passes without an event.
    Events collect(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// The event node whose device has this name, other than `except`.
std::optional<std::string> findDevice(const std::string& name, const std::string& except = {});
// Whether another program holds a grab on the node.
bool isGrabbed(const std::string& devnode);
// Waits until `condition` holds, for at most `limit`.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

} // namespace VirtualDevices

template <class Condition>
bool VirtualDevices::eventually(Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        struct timespec pause {0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}
