#include "platform/linux/x11/X11ReplyDeadline.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <poll.h>

#include <xcb/xcbext.h>

X11ReplyDeadline::X11ReplyDeadline(xcb_connection_t* c, std::chrono::steady_clock::duration budget)
    : connection(c)
    , end(std::chrono::steady_clock::now() + budget)
{
}

void* X11ReplyDeadline::operator()(unsigned int sequence)
{
    // xcb writes all it holds before returning; callers send only small
    // requests into a socket with room for them, so this does not wait.
    xcb_flush(connection);
    const pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (true) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Reads what the socket holds without waiting; 1 when the reply came,
        // failed with an error, or the connection broke (reply then null).
        if (xcb_poll_for_reply(connection, sequence, &reply, &error) != 0) {
            std::free(error);
            return reply;
        }
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            ranOut = true;
            xcb_discard_reply(connection, sequence);
            return nullptr;
        }
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)};
        pollfd ready = socket;
        if (::ppoll(&ready, 1, &wait, nullptr) < 0 && errno != EINTR) {
            xcb_discard_reply(connection, sequence);
            return nullptr;
        }
    }
}
