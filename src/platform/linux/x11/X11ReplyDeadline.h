#pragma once

#include <chrono>

#include <xcb/xcb.h>

// Waits for replies on an xcb connection until a fixed moment and never past
// it: whatever has not come by then is given up (discarded) and answers
// nullptr, as does an error or a broken connection. Never reads events.
//
// Threading: one thread, the one using the connection, for the object's life.
class X11ReplyDeadline {
public:
    X11ReplyDeadline(xcb_connection_t* connection, std::chrono::steady_clock::duration budget);

    // The reply (the caller frees it), or nullptr.
    void* operator()(unsigned int sequence);
    // Whether the moment has passed: a null reply then may mean "too late"
    // rather than an error.
    bool expired() const { return std::chrono::steady_clock::now() >= end; }

private:
    xcb_connection_t* connection;
    std::chrono::steady_clock::time_point end;
};
