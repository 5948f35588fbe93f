#include "platform/linux/modifierservice/SeatKeyboards.h"

#include "platform/linux/modifierservice/HeldModifiers.h"

#include <cerrno>
#include <fcntl.h>
#include <libudev.h>
#include <linux/input.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

SeatKeyboards::SeatKeyboards()
    : context(udev_new())
    , changes(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // Nodes appear and go in /dev/input; udev files what it learnt of them
    // (ID_INPUT_KEYBOARD, ID_SEAT) after the node appears, in its database.
    // Without a watch the list is made again at every question.
    if (changes >= 0
        && (::inotify_add_watch(changes, "/dev/input", IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO) < 0
            || ::inotify_add_watch(changes, "/run/udev/data", IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE) < 0)) {
        ::close(changes);
        changes = -1;
    }
}

SeatKeyboards::~SeatKeyboards()
{
    if (changes >= 0)
        ::close(changes);
    udev_unref(context);
}

std::uint8_t SeatKeyboards::held(const std::string& seat)
{
    refreshIfChanged();
    std::uint8_t held = 0;
    for (const Keyboard& keyboard : known) {
        if (keyboard.seat != seat)
            continue;
        const int fd = ::open(keyboard.node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            stale = true;
            continue;
        }
        HeldModifiers::KeyState keys{};
        if (::ioctl(fd, EVIOCGKEY(sizeof keys), keys) >= 0)
            held |= HeldModifiers::fromKeyState(keys);
        ::close(fd);
    }
    return held;
}

void SeatKeyboards::refreshIfChanged()
{
    if (changes < 0) {
        stale = true;
    } else {
        alignas(inotify_event) char events[4096];
        while (::read(changes, events, sizeof events) > 0)
            stale = true;
    }
    if (stale)
        enumerate();
}

void SeatKeyboards::enumerate()
{
    stale = false;
    known.clear();
    if (!context)
        return;
    udev_enumerate* listing = udev_enumerate_new(context);
    if (!listing)
        return;
    udev_enumerate_add_match_subsystem(listing, "input");
    udev_enumerate_add_match_sysname(listing, "event*");
    udev_enumerate_add_match_property(listing, "ID_INPUT_KEYBOARD", "1");
    udev_enumerate_scan_devices(listing);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(listing))
    {
        udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        const char* node = udev_device_get_devnode(device);
        const char* seat = udev_device_get_property_value(device, "ID_SEAT");
        if (node)
            known.push_back({.node = node, .seat = seat && *seat ? seat : "seat0"});
        udev_device_unref(device);
    }
    udev_enumerate_unref(listing);
}
