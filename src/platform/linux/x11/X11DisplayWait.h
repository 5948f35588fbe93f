#pragma once

#include <chrono>
#include <span>
#include <string_view>

// Waits, before Qt starts, for the X display that Qt's xcb platform is about
// to connect to and would end the program without: an autostarted Brisko can
// start before the display of an X11 session takes clients. Tries every
// `interval` (one try at a time: a server that takes the socket and says
// nothing is waited for, not piled up on), says once that it waits, and gives
// up when SIGTERM or SIGINT comes, as a session that ends meanwhile sends.
//
// Threading: the main thread, before any other thread is started (it blocks
// the two signals while it waits, so that they come to it).
namespace X11DisplayWait {

// Waits for $DISPLAY when Qt is to show the windows through its xcb platform
// (the default without a Wayland desktop, unless the program's arguments or
// QT_QPA_PLATFORM name another), and true at once otherwise; false when a
// signal said to end first.
bool beforeQt(std::span<const std::string_view> arguments, std::chrono::milliseconds interval);

} // namespace X11DisplayWait
