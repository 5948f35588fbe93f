#pragma once

#include "platform/linux/x11/X11ReplyDeadline.h"

#include <optional>

#include <xcb/xcb.h>

class X11Connection;

// One question the main thread puts to the X server: its requests sent
// together, their replies waited for within X11Connection::replyBudget in all.
// A server that lets that run out is taken as stalled (X11Connection::stall):
// the rest of the question's replies come as nullptr at once, and no later
// question waits on it until it answers again. A question that cannot be put
// (no connection, a stalled server, or a socket with no room for a request,
// where xcb would wait to write) must send nothing.
//
// Threading: main thread, for the length of one question.
class X11Question {
public:
    explicit X11Question(X11Connection& connection);
    ~X11Question();
    X11Question(const X11Question&) = delete;
    X11Question& operator=(const X11Question&) = delete;

    // Whether requests may be sent for it at all.
    bool mayAsk() const { return deadline.has_value(); }
    // The reply (the caller frees it), or nullptr: an error, a window that
    // went away, or no time left.
    void* operator()(unsigned int sequence);
    // Whether it was put and every reply came in time, so that its nullptrs
    // say something about the server's windows and not about the server.
    bool answered() const { return deadline && !deadline->expired(); }

private:
    X11Connection& connection;
    std::optional<X11ReplyDeadline> deadline;
};
