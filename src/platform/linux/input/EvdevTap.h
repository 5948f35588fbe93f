#pragma once

#include "platform/linux/input/DeviceArrivals.h"
#include "platform/linux/input/DeviceDiscovery.h"
#include "platform/linux/input/TakenDevice.h"
#include "platform/linux/input/TapEventBridge.h"
#include "platform/linux/input/TapWatchdog.h"
#include "tap/EventServices.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <string_view>
#include <vector>

// The Linux tap: grabs every device the classifier takes (pointers with a
// horizontal wheel, touchpads; DeviceDiscovery finds them), forwards their
// frames to clones, and hands frames with wheel movement and touchpads'
// gesture samples to the worker's callback (TapEventBridge). Its loop is a
// poll over the devices, udev's announcements and a wake-up descriptor,
// woken early when a touchpad has something timed to do (a coasting flick, a
// held lift).
//
// Threading: run() and everything it calls are the tap thread's; setEnabled,
// isEnabled, invalidate and stop are safe from any thread. A watchdog releases
// every grab, and every button and key the copies hold, when the loop has not
// come back to its poll for more than a second, so a stuck loop never freezes
// the user's mouse. Lifetime: shared by the tap thread and the worker;
// destruction stops the watchdog.
class EvdevTap : public EventTap, public TapRunLoop, public std::enable_shared_from_this<EvdevTap> {
public:
    using Warn = std::function<void(std::string_view)>;

    static constexpr std::chrono::milliseconds stallLimit{1000};

    // Devices are found in `inputDirectory` and described by `sysRoot`'s
    // class/input (the system's /dev/input and /sys).
    EvdevTap(TapCallback callback, void* userData, std::string inputDirectory, std::string sysRoot, Warn warn);
    ~EvdevTap() override;
    EvdevTap(const EvdevTap&) = delete;
    EvdevTap& operator=(const EvdevTap&) = delete;

    // Takes the devices present now that the classifier chooses; called once
    // on the tap thread.
    void rescan();

    // EventTap: enabling asks the loop to take devices that appeared since; the
    // tap reads as disabled while devices are to be taken or were lost.
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    void invalidate() override;

    // TapRunLoop
    void run() override;
    void stop() override;

    // A clean end, for quitting: the loop forwards (and hands to the worker)
    // what the devices have queued, lets go of every grab and removes the
    // copies, which releases whatever they hold, then ends. Waits for that, at
    // most `limit`; whether it happened. Any thread but the tap thread.
    bool finish(std::chrono::milliseconds limit);

    // Devices held now, and how often the tap looked for devices (for
    // diagnostics and tests).
    std::vector<std::string> grabbedDevices() const;
    int rescans() const { return rescanCount; }

private:
    // How long the poll may sleep: until the first device's deadline.
    int pollTimeout() const;
    void serviceDevices();
    void serviceDeadlines();
    void markLost(std::size_t pollIndex);
    void forgetLostDevices();
    void drainDevices();
    void rebuildPollSet();
    void closeDevices();
    void wake();
    bool unknownNodesPresent() const;
    void releaseAfterStall();

    const Warn warn;
    const int wakeFd;

    std::atomic<bool> enabled{false};
    std::atomic<bool> invalidated{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> rescanRequested{false};
    std::atomic<bool> devicesLost{false};
    std::atomic<bool> grabsReleased{false};
    std::atomic<bool> finishRequested{false};
    std::mutex finishLock;
    std::condition_variable finished;
    bool done = false; // under finishLock

    // Guards the device list; taken only to change or copy it, never while
    // reading events.
    mutable std::mutex devicesLock;
    std::vector<std::unique_ptr<TakenDevice>> devices;
    DeviceDiscovery discovery;
    TapEventBridge bridge;

    // Tap thread only: the wake-up descriptor, udev's announcements, then the
    // devices in the order of `devices`.
    static constexpr std::size_t arrivalsPoll = 1;
    static constexpr std::size_t firstDevicePoll = 2;
    std::vector<pollfd> pollSet;
    bool anyLost = false;
    DeviceArrivals arrivals;
    std::atomic<int> rescanCount{0};

    // Last, so that it stops before anything it reaches goes.
    TapWatchdog watchdog;
};
