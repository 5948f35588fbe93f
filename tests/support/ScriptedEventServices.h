#pragma once

#include "tap/EventServices.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The tests' own event: what the scripted backend reports for it, and what the
// worker did to it.
struct TapEvent {
    std::int64_t phase = 0;
    std::int64_t momentumPhase = 0;
    double dx = 0;
    double dy = 0;
    bool continuous = true;
    bool modifiers = false;
    std::int32_t target = 0;
    // When it happened; without one, the scripted clock's `now` as it is handled.
    std::optional<double> time;

    bool stripped = false;
    bool zeroed = false;
    bool momentumStopped = false;
    // Runs on the tap thread when the worker first reads the event, so a test
    // can hold the callback in progress.
    std::function<void()> whileRead;
};

struct PostedKey {
    FrameKey key;
    bool down;
    friend bool operator==(const PostedKey&, const PostedKey&) = default;
};

// A backend the test thread drives: it refuses or grants taps, injects events
// into the tap thread's loop and reads back what the callback returned, and
// records every key the worker posts.
//
// Threading: every method is safe from any thread.
class ScriptedEventServices : public EventServices {
public:
    class Tap;
    class Loop;

    static constexpr std::chrono::seconds patience{5};

    // Script.
    std::atomic<bool> permission{true};
    std::atomic<double> now{100.0};

    // Hands an event to the running tap's loop; the future answers the
    // callback's result, or nothing when no enabled tap took it.
    std::future<std::optional<TapEvent*>> inject(TapEventType type, TapEvent& event);
    // inject() and wait for the answer.
    std::optional<TapEvent*> deliver(TapEventType type, TapEvent& event);

    // Observation.
    std::atomic<int> targetQueries{0};
    std::vector<PostedKey> postedKeys() const;
    int tapsCreated() const;
    std::shared_ptr<Tap> latestTap() const;
    std::string tapThreadName() const;
    // Waits until `count` loops have returned from run() in all.
    bool waitForLoopsEnded(int count) const;

    // EventServices
    void prepareTapThread(std::string_view name) override;
    std::shared_ptr<EventTap> createTap(TapCallback callback, void* userData) override;
    std::shared_ptr<TapRunLoop> attachToCurrentThread(EventTap& tap) override;
    std::int64_t scrollPhase(const TapEvent& event) override;
    std::int64_t momentumPhase(const TapEvent& event) override { return event.momentumPhase; }
    ScrollDeltas deltas(const TapEvent& event) override { return {event.dx, event.dy, event.continuous}; }
    bool modifiersHeld(const TapEvent& event) override { return event.modifiers; }
    std::int32_t targetProcess(const TapEvent& event) override
    {
        ++targetQueries;
        return event.target;
    }
    void stripHorizontal(TapEvent& event) override;
    void zeroAllDeltas(TapEvent& event) override;
    void stopMomentum(TapEvent& event) override { event.momentumStopped = true; }
    void postFrameKey(FrameKey key, bool down) override;
    double eventTime(const TapEvent& event) override { return event.time.value_or(now.load()); }

    class Tap : public EventTap {
    public:
        Tap(TapCallback tapCallback, void* tapUserData) : callback(tapCallback), userData(tapUserData) {}
        void setEnabled(bool on) override { enabled = on; }
        bool isEnabled() const override { return enabled; }
        void invalidate() override { invalidated = true; }

        const TapCallback callback;
        void* const userData;
        std::atomic<bool> enabled{false};
        std::atomic<bool> invalidated{false};
        std::thread::id thread = std::this_thread::get_id();
    };

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<PostedKey> keys;
    std::shared_ptr<Tap> tap;
    std::shared_ptr<Loop> loop;
    std::string threadName;
    int taps = 0;
    int loopsEnded = 0;

    friend class Loop;
};
