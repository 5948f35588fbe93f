#pragma once

#include "engine/ScrubConfig.h"
#include "engine/ScrubReadout.h"
#include "engine/ScrubTracker.h"
#include "tap/EventServices.h"
#include "tap/RunningApplication.h"
#include "tap/ScrollLog.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

// Owns the program's one scroll-event tap on a thread of its own, holds the
// configuration and front application that the controller hands it, and turns
// scroll events into frame-step key presses.
//
// Threading: start, stop, isRunning, setFront, setConfig and latestReadout run
// on the main thread; tapCallback and handle on the tap thread; ensureEnabled on
// both. `lock` guards config, frontApp, frontPID, readout, tap and runLoop and is
// held only to copy. Lifetime: always held by shared_ptr; the tap thread holds
// its own reference while it runs, so the worker outlives its thread.
class TapWorker : public std::enable_shared_from_this<TapWorker> {
public:
    static constexpr std::string_view threadName = "Brisko event tap";

    static std::shared_ptr<TapWorker> create(std::shared_ptr<EventServices> services,
                                             std::shared_ptr<ScrollLog> log = nullptr);

    TapWorker(const TapWorker&) = delete;
    TapWorker& operator=(const TapWorker&) = delete;

    // Starts the tap thread and waits until it has made the tap or failed to.
    // Returns whether a tap exists afterwards.
    bool start();
    // Disables and ends the tap and stops its loop; does not wait for the thread.
    void stop();
    bool isRunning() const;
    // Re-enables a tap that the system has disabled.
    void ensureEnabled();

    void setFront(const std::optional<RunningApplication>& app);
    void setConfig(const ScrubConfig& newConfig);
    // A copy of the configuration that the next event will use.
    ScrubConfig currentConfig() const;
    std::optional<ScrubReadout> latestReadout() const;

    // The tap's callback; userData is the worker, not owned.
    static TapEvent* tapCallback(TapEventType type, TapEvent* event, void* userData);

private:
    TapWorker(std::shared_ptr<EventServices> eventServices, std::shared_ptr<ScrollLog> scrollLog);

    struct Snapshot {
        ScrubConfig config;
        std::optional<HostApp> frontApp;
        std::int32_t frontPID = 0;
    };

    static void threadBody(std::shared_ptr<TapWorker> self, std::shared_ptr<struct StartSignal> started);
    TapEvent* handle(TapEventType type, TapEvent* event);
    bool admitGesture(const Snapshot& snapshot, const ScrollSample& sample, const TapEvent& event);
    void postKeys(HostApp app, std::int64_t frames);
    void writeLogLine(const ScrollSample& sample, HostApp app);

    const std::shared_ptr<EventServices> services;
    const std::shared_ptr<ScrollLog> log;

    mutable std::mutex lock;
    ScrubConfig config;
    std::optional<HostApp> frontApp;
    std::int32_t frontPID = 0;
    std::optional<ScrubReadout> readout;
    std::shared_ptr<EventTap> tap;
    std::shared_ptr<TapRunLoop> runLoop;

    // Tap thread only.
    ScrubTracker tracker;
    std::optional<HostApp> gestureApp;
    std::int64_t gestureFrames = 0;
};
