#pragma once

#include "engine/FunctionRef.h"

#include <cstdint>

#include <xcb/xcb.h>

// The process that made a window, read the same way for the front application
// and for the window under the pointer, so the two can be compared: first what
// the X server itself knows of the window's client (X-Resource's local client
// PID, the host's PID even for a sandboxed client), else the window's own
// _NET_WM_PID claim. 0 when neither tells, as for a client over TCP that sets
// no _NET_WM_PID.
//
// Threading: used on the thread that uses its connection; nothing in it changes
// after construction.
class X11WindowProcess {
public:
    // Returns the reply to the request with this sequence number (the caller
    // frees it), or nullptr on an error or when no more waiting is allowed. A
    // request given up is discarded, so its late reply is not kept.
    using AwaitReply = FunctionRef<void*(unsigned int sequence)>;

    // Learns, with round trips waited for through `await`, whether the server
    // answers X-Resource's client ids (version 1.2) and what _NET_WM_PID is
    // called there.
    X11WindowProcess(xcb_connection_t* connection, AwaitReply await);
    // The same, waiting as long as the server takes.
    explicit X11WindowProcess(xcb_connection_t* connection);

    xcb_atom_t wmPidAtom() const { return wmPid; }
    bool readsClientIds() const { return clientIds; }

    // Asks both ways at once, then waits through `await`.
    std::uint32_t of(xcb_window_t window, AwaitReply await) const;

private:
    xcb_connection_t* connection;
    xcb_atom_t wmPid = XCB_ATOM_NONE;
    bool clientIds = false;
};
