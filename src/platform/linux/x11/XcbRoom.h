#pragma once

#include <poll.h>

#include <xcb/xcb.h>

// Whether the server still takes requests: a socket it has stopped reading
// fills up, and xcb would then wait to write.
inline bool hasRoom(xcb_connection_t* connection)
{
    pollfd socket{xcb_get_file_descriptor(connection), POLLOUT, 0};
    return ::poll(&socket, 1, 0) == 1 && (socket.revents & POLLOUT) != 0;
}
