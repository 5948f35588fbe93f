// A stand-in for DaVinci Resolve on a bare X server: a window with Resolve's
// class and this process's id, made active as a window manager would. Prints
// "ready PID WINDOW" and stays until its standard input closes.
//   standin_window [--claimed-pid N | --managed | --dock]
// --claimed-pid: the window's _NET_WM_PID says N, as a sandboxed client's
// does (its PID inside the sandbox).
// --managed: a window manager (a compositor's XWayland) is there; it, not the
// stand-in, says which window is active.
// --dock: as --managed, and the window is a panel of the desktop's own
// (_NET_WM_WINDOW_TYPE_DOCK, class "brisko-panel"), not Resolve's.

#include "XcbAtom.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::uint32_t claimed = static_cast<std::uint32_t>(::getpid());
    bool managed = false;
    bool dock = false;
    if (argc == 3 && std::strcmp(argv[1], "--claimed-pid") == 0)
        claimed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    else if (argc == 2 && std::strcmp(argv[1], "--managed") == 0)
        managed = true;
    else if (argc == 2 && std::strcmp(argv[1], "--dock") == 0)
        managed = dock = true;
    else if (argc != 1)
        return 2;

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t window = xcb_generate_id(connection);
    // Painted by the server: a compositor shows an XWayland window only once
    // it has content.
    const std::uint32_t background = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->white_pixel;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 400, 300, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &background);
    const char resolveClass[] = "resolve\0Resolve";
    const char panelClass[] = "brisko-panel\0BriskoPanel";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        dock ? sizeof panelClass : sizeof resolveClass, dock ? panelClass : resolveClass);
    if (dock) {
        const xcb_atom_t type = internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &type);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                        32, 1, &claimed);
    xcb_map_window(connection, window);
    if (!managed)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, internAtom(connection, "_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &window);
    // A round trip: once it is back, the server has made all of the above.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("ready %d %u\n", static_cast<int>(::getpid()), window);
    std::fflush(stdout);
    char ignored[64];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    xcb_disconnect(connection);
    return 0;
}
