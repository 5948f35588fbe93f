#pragma once

#include "platform/linux/evdev/EvdevEventSource.h"
#include "platform/linux/input/DeviceClassifier.h"
#include "platform/linux/input/WheelForwarder.h"
#include "platform/linux/input/WheelReading.h"
#include "platform/linux/touchpad/TouchpadForwarder.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

class LibinputQuirks;
struct libevdev;
struct libevdev_uinput;

// One device that Brisko takes (DeviceClassifier), grabbed and cloned:
// everything it sends reaches the system through the clone, as the tap decides:
// a wheel pointer's frames through a WheelForwarder, a touchpad's through a
// TouchpadForwarder.
//
// Threading: made, read and closed on the tap thread; releaseGrab() may also be
// called from the watchdog. Closing ungrabs the device and removes its clone.
class TakenDevice {
public:
    enum class Probe {
        taken, // grabbed and cloned
        gone,  // not there any more
        retry, // cannot be taken now (no access, held by another program, a button or key down)
    };

    struct Opened {
        Probe probe = Probe::retry;
        std::unique_ptr<TakenDevice> device;
    };

    // Takes `devnode`, which the classifier chose as `kind` from `traits`,
    // reading it as `quirks` (libinput's, as the system has them) say.
    static Opened open(const std::string& devnode, const DeviceTraits& traits, DeviceClassifier::Kind kind,
                       const LibinputQuirks& quirks);

    ~TakenDevice();
    TakenDevice(const TakenDevice&) = delete;
    TakenDevice& operator=(const TakenDevice&) = delete;

    int fd() const { return fd_; }
    const std::string& devnode() const { return devnode_; }
    const std::string& cloneDevnode() const { return cloneDevnode_; }
    // Whether `devnode` is still this device's node: event numbers are reused,
    // and a mouse unplugged and plugged in again may get the same one.
    bool isNodeOf(const struct stat& node) const;
    bool isTouchpad() const { return touchpad_ != nullptr; }
    const WheelReading& wheelReading() const { return wheelReading_; }
    // Forwards what the device has sent since the last call.
    ForwardStatus readAvailable(WheelForwarder::WheelHandler onWheel,
                                          TouchpadForwarder::SampleHandler onSample)
    {
        return touchpad_ ? touchpad_->readAvailable(source_, onSample) : forwarder_.readAvailable(source_, onWheel);
    }
    // When onTime() is next due, on CLOCK_MONOTONIC in seconds.
    std::optional<double> deadline() const { return touchpad_ ? touchpad_->deadline() : std::nullopt; }
    ForwardStatus onTime(double now, TouchpadForwarder::SampleHandler onSample)
    {
        return touchpad_ ? touchpad_->onTime(now, onSample) : ForwardStatus::drained;
    }
    // When a button of this pointer last went down, once: any touchpad's
    // coasting ends there, as it would for a click on the pad.
    std::optional<double> takeButtonPress() { return touchpad_ ? std::nullopt : forwarder_.takeButtonPress(); }
    void stopCoasting(double time, TouchpadForwarder::SampleHandler onSample)
    {
        if (touchpad_)
            touchpad_->stopCoasting(time, onSample);
    }

    // Lets go of the device without closing anything, so its events reach the
    // system directly; safe from another thread while the fd is open.
    void releaseGrab();
    // Lets go of every touch, button and key the copy holds down; their names. Safe
    // from another thread while the device is open.
    std::vector<std::string> releaseHeldOnCopy();

private:
    TakenDevice(int fd, std::string devnode, libevdev* evdev, int uinput, libevdev_uinput* clone,
                const WheelReading& wheelReading, const std::optional<FingerRules>& fingerRules);

    const int fd_;
    const std::string devnode_;
    libevdev* const evdev_;
    const int uinput_; // the clone's handle, which libevdev does not close
    libevdev_uinput* const clone_;
    const std::string cloneDevnode_;
    dev_t rdev = 0;
    ino_t inode = 0;
    const WheelReading wheelReading_;
    EvdevEventSource source_;
    WheelForwarder forwarder_;
    std::unique_ptr<TouchpadForwarder> touchpad_;
};
