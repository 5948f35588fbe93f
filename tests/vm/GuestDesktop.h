#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

// The X display of the test VM as a user meets it: which window is in front,
// where the pointer is, what is held down.
class GuestDesktop {
public:
    GuestDesktop(); // connects to $DISPLAY
    ~GuestDesktop();
    GuestDesktop(const GuestDesktop&) = delete;
    GuestDesktop& operator=(const GuestDesktop&) = delete;

    // Asks the window manager to bring `window` to the front, as a pager does.
    void activate(std::uint32_t window);
    std::uint32_t activeWindow();
    // Puts the pointer over the middle of `window`.
    void pointAt(std::uint32_t window);
    // Keys (by keycode) and pointer buttons the server holds down now.
    std::vector<std::string> heldInput();
    // Whether the X server has an enabled input device reading this event
    // node: events sent before that are lost, as they are on a real desktop.
    bool serverUses(const std::string& devnode);

private:
    std::uint32_t atom(const char* name);

    xcb_connection_t* connection;
    std::uint32_t root;
};
