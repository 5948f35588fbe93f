#include "platform/linux/modifierservice/SeatKeyboards.h"

#include "platform/linux/modifierservice/HeldModifiers.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <libudev.h>
#include <linux/input.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace {

int openNode(const std::string& node)
{
    return ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// Masks every event type for this reader: the kernel then passes it no event
// and drops the frames' SYN_REPORTs as empty, so nothing is ever queued.
bool maskEverything(int fd)
{
    unsigned long types[(EV_CNT + 8 * sizeof(unsigned long) - 1) / (8 * sizeof(unsigned long))]{};
    input_mask mask{.type = EV_SYN, .codes_size = sizeof types, .codes_ptr = reinterpret_cast<std::uint64_t>(types)};
    return ::ioctl(fd, EVIOCSMASK, &mask) == 0;
}

// The node still stands for the device it was opened on: a node whose device
// went answers ENODEV, and its number may already name another.
bool alive(int fd)
{
    input_id id{};
    return ::ioctl(fd, EVIOCGID, &id) == 0;
}

} // namespace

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
    for (const Keyboard& keyboard : known)
        if (keyboard.fd >= 0)
            ::close(keyboard.fd);
    if (changes >= 0)
        ::close(changes);
    udev_unref(context);
}

std::uint8_t SeatKeyboards::held(const std::string& seat)
{
    refreshIfChanged();
    std::uint8_t held = 0;
    for (Keyboard& keyboard : known)
        if (keyboard.seat == seat)
            held |= heldOn(keyboard);
    return held;
}

std::uint8_t SeatKeyboards::heldOn(Keyboard& keyboard)
{
    HeldModifiers::KeyState keys{};
    if (keyboard.fd >= 0) {
        if (::ioctl(keyboard.fd, EVIOCGKEY(sizeof keys), keys) >= 0)
            return HeldModifiers::fromKeyState(keys);
        stale = true;
        return 0;
    }
    const int fd = openNode(keyboard.node);
    if (fd < 0) {
        stale = true;
        return 0;
    }
    const bool read = ::ioctl(fd, EVIOCGKEY(sizeof keys), keys) >= 0;
    ::close(fd);
    return read ? HeldModifiers::fromKeyState(keys) : 0;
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

// Keeps the fds of keyboards still there, so that a change elsewhere (a
// mouse plugged in) closes and opens nothing.
void SeatKeyboards::enumerate()
{
    stale = false;
    std::vector<Keyboard> previous = std::move(known);
    known.clear();
    udev_enumerate* listing = context ? udev_enumerate_new(context) : nullptr;
    if (listing) {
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
    for (Keyboard& keyboard : known) {
        const auto kept = std::find_if(previous.begin(), previous.end(), [&](const Keyboard& old) {
            return old.node == keyboard.node && old.fd >= 0 && alive(old.fd);
        });
        if (kept != previous.end()) {
            keyboard.fd = std::exchange(kept->fd, -1);
            continue;
        }
        keyboard.fd = openNode(keyboard.node);
        if (keyboard.fd >= 0 && !maskEverything(keyboard.fd)) {
            ::close(keyboard.fd);
            keyboard.fd = -1;
        }
    }
    for (const Keyboard& old : previous)
        if (old.fd >= 0)
            ::close(old.fd);
}
