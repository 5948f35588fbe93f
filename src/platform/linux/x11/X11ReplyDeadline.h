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
    // Whether a reply was given up because its time ran out.
    bool expired() const { return ranOut; }

private:
    xcb_connection_t* connection;
    std::chrono::steady_clock::time_point end;
    bool ranOut = false;
};
