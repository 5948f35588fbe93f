#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <xcb/xcb.h>

// One try at opening a connection to a display, made on a thread of its own:
// a server that takes the socket but never sends its setup (stopped, or busy
// starting) holds up nobody but that thread. The thread also learns what the
// extensions Brisko uses (XKB, X-Resource) are called there, which would
// otherwise be a round trip on first use. Whoever started it may wait for it
// up to a moment, be told when it is done, or give it up; a connection that
// opens after it was given up is closed by its own thread.
//
// Threading: started, taken and given up from one thread; `done` runs on the
// attempt's own thread, never after abandon() has returned. Lifetime: shared
// with its thread, so it may be dropped while the thread still waits.
class X11ConnectAttempt {
public:
    using Clock = std::chrono::steady_clock;

    // `display` as in $DISPLAY; `done` (which may be empty) is called once the
    // attempt has an outcome, unless it was given up first.
    static std::shared_ptr<X11ConnectAttempt> start(std::string display, std::function<void()> done);

    X11ConnectAttempt(const X11ConnectAttempt&) = delete;
    X11ConnectAttempt& operator=(const X11ConnectAttempt&) = delete;
    ~X11ConnectAttempt();

    // Whether its thread is done, waiting for that until `until` at most.
    bool waitUntil(Clock::time_point until);
    // Whether its thread is done, given up or not.
    bool finished() const;
    // The opened connection, which the caller now owns (and the screen's
    // number); nullptr while there is no outcome, or when it failed.
    xcb_connection_t* take(int& screen);
    // Whatever comes of it is closed unseen.
    void abandon();

private:
    explicit X11ConnectAttempt(std::function<void()> done);
    void run(const std::string& display);

    mutable std::mutex lock;
    std::condition_variable ended;
    std::function<void()> whenDone;
    bool over = false;
    bool givenUp = false;
    xcb_connection_t* opened = nullptr;
    int screenNumber = 0;
};
