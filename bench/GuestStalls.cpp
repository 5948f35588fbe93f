#include "GuestStalls.h"

#include "platform/linux/input/MonotonicClock.h"

#include <algorithm>
#include <ctime>
#include <pthread.h>
#include <sched.h>

namespace {

constexpr std::int64_t period = 1'000'000; // ns
// Later than the guest's own timers and scheduling ever make it.
constexpr std::int64_t stalledAfter = 250'000; // ns

} // namespace

GuestStalls::GuestStalls()
{
    stalls.reserve(100'000);
    thread = std::thread([this] { watch(); });
    const sched_param highest{sched_get_priority_max(SCHED_FIFO)};
    ::pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &highest);
}

GuestStalls::~GuestStalls()
{
    done = true;
    thread.join();
}

void GuestStalls::watch()
{
    std::int64_t previous = MonotonicClock::nanoseconds();
    while (!done) {
        const std::int64_t due = previous + period;
        const timespec at{static_cast<time_t>(due / 1'000'000'000), static_cast<long>(due % 1'000'000'000)};
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        const std::int64_t woke = MonotonicClock::nanoseconds();
        if (woke - due > stalledAfter) {
            // The stall may have begun right after the previous wake-up.
            const std::lock_guard guard(lock);
            if (stalls.size() < stalls.capacity())
                stalls.push_back({previous, woke});
        }
        previous = woke;
    }
}

bool GuestStalls::overlaps(std::int64_t from, std::int64_t to) const
{
    const std::lock_guard guard(lock);
    // Recorded in order, so the first stall that ends after `from` decides.
    const auto first = std::upper_bound(stalls.begin(), stalls.end(), from,
                                        [](std::int64_t time, const Stall& stall) { return time < stall.to; });
    return first != stalls.end() && first->from < to;
}

std::size_t GuestStalls::count() const
{
    const std::lock_guard guard(lock);
    return stalls.size();
}

std::int64_t GuestStalls::stalledNanoseconds() const
{
    const std::lock_guard guard(lock);
    std::int64_t total = 0;
    for (const Stall& stall : stalls)
        total += stall.to - stall.from;
    return total;
}
