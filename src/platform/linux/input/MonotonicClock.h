#pragma once

#include <cstdint>
#include <ctime>

// CLOCK_MONOTONIC: the clock the taken devices stamp their frames with, which
// the worker reads as the events' times.
namespace MonotonicClock {

inline std::int64_t nanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

inline double seconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace MonotonicClock
