#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// When the guest itself did not run: under software emulation on a busy host
// the whole VM stops now and then, for milliseconds, and a frame in flight
// then looks late whoever forwards it. A thread above everything else in the
// guest wakes every millisecond; a wake-up it gets late marks the time since
// its previous one as stalled.
//
// Threading: the watch's own thread records; overlaps and the totals are safe
// from any thread.
class GuestStalls {
public:
    GuestStalls();
    ~GuestStalls();
    GuestStalls(const GuestStalls&) = delete;
    GuestStalls& operator=(const GuestStalls&) = delete;

    // Whether the guest stalled at some time between `from` and `to`
    // (CLOCK_MONOTONIC, ns).
    bool overlaps(std::int64_t from, std::int64_t to) const;
    // Stalls recorded, and the time they cover (ns).
    std::size_t count() const;
    std::int64_t stalledNanoseconds() const;

private:
    struct Stall {
        std::int64_t from;
        std::int64_t to;
    };

    void watch();

    mutable std::mutex lock;
    std::vector<Stall> stalls;
    std::atomic<bool> done{false};
    std::thread thread;
};
