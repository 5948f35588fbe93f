#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

struct xcb_connection_t;

// When the X server hands input to its clients, seen from a connection of its
// own: XInput2's raw events, which the server delivers to every client that
// asks (stealing nothing from the windows) in the same pass that delivers the
// event to the window under the pointer or in focus, just before it. Each is
// stamped on arrival with CLOCK_MONOTONIC, by a thread that waits for nothing
// else, so a writer of device frames on the same clock can time them.
class InputArrivals {
public:
    struct Arrival {
        enum class Kind { key, button, scroll };
        Kind kind;
        int detail = 0; // keycode, button, or the scroll valuator's number
        std::uint32_t serverTime = 0; // the event's own time, as windows see it (ms)
        std::int64_t receivedMicros = 0; // CLOCK_MONOTONIC
    };

    InputArrivals(); // connects to $DISPLAY
    ~InputArrivals();
    InputArrivals(const InputArrivals&) = delete;
    InputArrivals& operator=(const InputArrivals&) = delete;

    // The next arrival of this kind (others are dropped), within `limit`.
    std::optional<Arrival> next(Arrival::Kind kind, std::chrono::milliseconds limit);
    // Forgets what arrived so far.
    void clear();

    static std::int64_t nowMicros();

private:
    void read();

    xcb_connection_t* connection;
    std::uint8_t xinput = 0;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Arrival> queue;
    std::thread reader;
};
