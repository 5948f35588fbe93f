/*
 * Turns the key presses of an evdev node into text; the node is opened once, without blocking, and
 * events queue in the kernel until takePresses drains them.
 */
#include "KeyMonitor.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

KeyMonitor::KeyMonitor(const std::string& devnode)
    : fd(::open(devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
}

KeyMonitor::~KeyMonitor()
{
    if (fd >= 0)
        ::close(fd);
}

std::string KeyMonitor::takePresses()
{
    if (fd < 0)
        return "(unreadable)";
    std::string presses;
    int lastCode = -1;
    int run = 0;
    const auto flush = [&] {
        if (run == 0)
            return;
        presses += (presses.empty() ? "" : " ") + std::string("KEY_") + std::to_string(lastCode);
        if (run > 1)
            presses += '*' + std::to_string(run);
    };
    input_event events[64];
    ssize_t got = 0;
    // An empty queue makes the read return -1 instead of waiting, which ends the loop.
    while ((got = ::read(fd, events, sizeof events)) > 0) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(input_event); ++i) {
            // Value 1 is a press; releases (0) and autorepeat (2) are left out.
            if (events[i].type != EV_KEY || events[i].value != 1)
                continue;
            if (events[i].code != lastCode) {
                flush();
                lastCode = events[i].code;
                run = 0;
            }
            ++run;
        }
    }
    flush();
    return presses;
}
