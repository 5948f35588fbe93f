/*
 * Opens an X connection on a detached thread and hands it over through fields guarded by one
 * mutex. run() connects without the lock, then takes it to publish the connection, or to close it
 * if abandon() came first. A published connection has one owner: take() and abandon() both empty
 * the field, and the destructor closes what is left there.
 */
#include "platform/linux/x11/X11ConnectAttempt.h"

// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/res.h>

#include <thread>
#include <utility>

std::shared_ptr<X11ConnectAttempt> X11ConnectAttempt::start(std::string display, std::function<void()> done)
{
    std::shared_ptr<X11ConnectAttempt> attempt(new X11ConnectAttempt(std::move(done)));
    std::thread([attempt, display = std::move(display)] { attempt->run(display); }).detach();
    return attempt;
}

X11ConnectAttempt::X11ConnectAttempt(std::function<void()> done)
    : whenDone(std::move(done))
{
}

X11ConnectAttempt::~X11ConnectAttempt()
{
    if (opened)
        xcb_disconnect(opened);
}

void X11ConnectAttempt::run(const std::string& display)
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screen);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even on failure, and that must be released too.
        xcb_disconnect(connection);
        connection = nullptr;
    } else {
        // Cached in the connection from now on: requests of these extensions
        // made later on the main thread never wait to learn their numbers.
        xcb_prefetch_extension_data(connection, &xcb_xkb_id);
        xcb_prefetch_extension_data(connection, &xcb_res_id);
        // Both requests are already out, so these two blocking reads share one round trip.
        xcb_get_extension_data(connection, &xcb_xkb_id);
        xcb_get_extension_data(connection, &xcb_res_id);
    }
    std::unique_lock guard(lock);
    // Set on failure and after abandon() too: X11Connection starts no new try until finished() is
    // true.
    over = true;
    ended.notify_all();
    if (givenUp) {
        guard.unlock();
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    opened = connection;
    screenNumber = screen;
    // Runs under the lock, so abandon() waits for a call in progress; a callback that called this
    // object's locking methods directly would deadlock.
    if (whenDone)
        whenDone();
}

bool X11ConnectAttempt::waitUntil(Clock::time_point until)
{
    std::unique_lock guard(lock);
    return ended.wait_until(guard, until, [this] { return over; });
}

bool X11ConnectAttempt::finished() const
{
    const std::lock_guard guard(lock);
    return over;
}

xcb_connection_t* X11ConnectAttempt::take(int& screen)
{
    const std::lock_guard guard(lock);
    screen = screenNumber;
    // A second call gets nullptr.
    return std::exchange(opened, nullptr);
}

void X11ConnectAttempt::abandon()
{
    xcb_connection_t* unused = nullptr;
    {
        const std::lock_guard guard(lock);
        givenUp = true;
        whenDone = nullptr;
        unused = std::exchange(opened, nullptr);
    }
    // Closed outside the lock, which guards only the handover.
    if (unused)
        xcb_disconnect(unused);
}
