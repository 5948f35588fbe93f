#pragma once

#include <atomic>
#include <cstdint>

// The process whose window is under the pointer, as whoever follows the pointer
// last learnt it (a watcher of the display's own events, the compositor's
// reports), published for the tap thread, which reads it at a gesture's
// admission and never waits for it.
//
// Threading: written by one follower (any thread), read by the tap thread:
// one atomic word each way.
class PointerWindow {
public:
    enum class State : std::uint32_t {
        // Nobody can tell (no follower, or its display or compositor is gone).
        unknown,
        // The follower knows the pointer may have moved elsewhere and has no
        // answer yet (its server is slow or stopped).
        pending,
        known,
    };
    struct Answer {
        State state = State::unknown;
        // While known: the window's process; 0 over no client's window (the
        // bare desktop, a panel of the desktop's own).
        std::int32_t process = 0;

        bool operator==(const Answer&) const = default;
    };

    void publish(std::int32_t process) { store(State::known, process); }
    // Keeps the process last known for the log's sake; it no longer counts.
    void markPending() { store(State::pending, read().process); }
    void forget() { store(State::unknown, 0); }

    Answer read() const
    {
        const std::uint64_t word = packed.load(std::memory_order_acquire);
        return {static_cast<State>(word >> 32), static_cast<std::int32_t>(static_cast<std::uint32_t>(word))};
    }

private:
    void store(State state, std::int32_t process)
    {
        packed.store((std::uint64_t{static_cast<std::uint32_t>(state)} << 32) | static_cast<std::uint32_t>(process),
                     std::memory_order_release);
    }

    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
    std::atomic<std::uint64_t> packed{0};
};
