#include "platform/linux/input/TapWatchdog.h"

#include "platform/linux/input/MonotonicClock.h"

#include <pthread.h>

TapWatchdog::TapWatchdog(std::chrono::milliseconds stallLimit, std::function<void()> stalled)
    : limit(stallLimit)
    , onStall(std::move(stalled))
    , thread(&TapWatchdog::watch, this)
{
}

TapWatchdog::~TapWatchdog()
{
    {
        const std::lock_guard guard(lock);
        done = true;
    }
    wake.notify_all();
    thread.join();
}

void TapWatchdog::loopBusy()
{
    busySince.store(MonotonicClock::nanoseconds());
    if (asleep.load()) {
        const std::lock_guard guard(lock);
        wake.notify_one();
    }
}

void TapWatchdog::loopWaiting()
{
    busySince.store(0);
}

void TapWatchdog::watch()
{
    ::pthread_setname_np(::pthread_self(), "Brisko watchdog");
    const std::int64_t limitNanoseconds = std::chrono::nanoseconds(limit).count();
    std::int64_t reported = 0; // the busy spell already reported
    std::unique_lock guard(lock);
    while (!done) {
        const std::int64_t since = busySince.load();
        if (since == 0 || since == reported) {
            // Nothing to watch until the loop leaves its wait again; asleep is
            // set under the lock, so a loopBusy after this finds it.
            asleep.store(true);
            wake.wait(guard, [&] {
                const std::int64_t now = busySince.load();
                return done || (now != 0 && now != reported);
            });
            asleep.store(false);
            continue;
        }
        const std::int64_t busyFor = MonotonicClock::nanoseconds() - since;
        if (busyFor < limitNanoseconds) {
            wake.wait_for(guard, std::chrono::nanoseconds(limitNanoseconds - busyFor), [&] { return done; });
            continue;
        }
        if (busySince.load() != since)
            continue; // the loop came back meanwhile
        reported = since;
        guard.unlock();
        onStall();
        guard.lock();
    }
}
