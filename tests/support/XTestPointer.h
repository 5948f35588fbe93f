#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>

// Moves the pointer to (x, y) on the root through XTEST, as a mouse would: the
// server makes device motion of it (raw events included), which a warp is
// not. Returns once the server has done it.
inline void fakePointerMotion(xcb_connection_t* connection, std::int16_t x, std::int16_t y)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
