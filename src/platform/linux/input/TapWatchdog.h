#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Watches a loop that must come back to its wait quickly: when one busy spell
// lasts longer than the limit, calls `onStall` once for it, from the
// watchdog's own thread ("Brisko watchdog"). It sleeps without waking while
// the loop waits, and looks again about once a limit while the loop is busy.
//
// Threading: loopBusy and loopWaiting are the watched loop's, and cost two
// atomic operations unless the watchdog is asleep; onStall runs on the
// watchdog's thread. Lifetime: destruction stops and joins the thread.
class TapWatchdog {
public:
    TapWatchdog(std::chrono::milliseconds limit, std::function<void()> onStall);
    ~TapWatchdog();
    TapWatchdog(const TapWatchdog&) = delete;
    TapWatchdog& operator=(const TapWatchdog&) = delete;

    // The loop left its wait (an event, a wake-up).
    void loopBusy();
    // The loop is back in its wait.
    void loopWaiting();

private:
    void watch();

    const std::chrono::milliseconds limit;
    const std::function<void()> onStall;
    // Monotonic nanoseconds at which the current busy spell began; 0 while
    // the loop waits.
    std::atomic<std::int64_t> busySince{0};
    std::atomic<bool> asleep{false};
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    std::thread thread;
};
