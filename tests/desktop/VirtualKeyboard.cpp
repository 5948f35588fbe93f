// A keyboard of the compositor's own for the compositor tests, made through
// the virtual-keyboard protocol with a US keyboard's keymap, as a user's key
// press arrives. It is held for the whole session, as a user's keyboard is: in
// a session with no other keyboard, one made only to press a key (wlrctl's)
// sends its key before any client has taken the seat's new keyboard, so no
// client sees it (seen on sway 1.10 and 1.12), and its going away again
// crashed XWayland 24.1.6 (seen on sway 1.10).
// Prints "ready PID" once the compositor has the keyboard; each line on its
// standard input names a key by its evdev name (KEY_ESC) to press and
// release, and "pressed NAME" follows once the compositor has both; it ends
// when its input closes.
//   virtual_keyboard   (with WAYLAND_DISPLAY)

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <libevdev/libevdev.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// What the compositor builds for a keyboard it has no settings for (rules
// evdev, model pc105, layout us), spelled as the components those resolve to;
// the compositor's xkbcommon reads the includes and hands every client the
// whole keymap.
constexpr char usKeymap[] = R"keymap(xkb_keymap {
    xkb_keycodes { include "evdev+aliases(qwerty)" };
    xkb_types { include "complete" };
    xkb_compat { include "complete" };
    xkb_symbols { include "pc+us+inet(evdev)" };
};
)keymap";

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void announceGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto& globals = *static_cast<Globals*>(data);
    if (!globals.seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        globals.manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void removeGlobal(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener registryListener = {announceGlobal, removeGlobal};

// The protocol's clock: milliseconds of an undefined base, one for all keys.
uint32_t nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The keymap travels as a file the compositor maps, its terminating NUL
// included.
bool sendKeymap(zwp_virtual_keyboard_v1* keyboard)
{
    const int fd = memfd_create("brisko-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, usKeymap, sizeof usKeymap) == static_cast<ssize_t>(sizeof usKeymap);
    if (written)
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof usKeymap);
    close(fd);
    return written;
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_keyboard: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.manager) {
        std::fprintf(stderr, "virtual_keyboard: the compositor offers no seat or no virtual keyboards\n");
        return 1;
    }
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
    if (!sendKeymap(keyboard)) {
        std::perror("virtual_keyboard: keymap");
        return 1;
    }
    if (wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "virtual_keyboard: the compositor refused the keyboard\n");
        return 1;
    }
    std::printf("ready %d\n", static_cast<int>(getpid()));
    std::fflush(stdout);

    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\n")] = '\0';
        const int code = libevdev_event_code_from_name(EV_KEY, line);
        if (code < 0) {
            std::fprintf(stderr, "virtual_keyboard: no key named %s\n", line);
            return 2;
        }
        const auto key = static_cast<uint32_t>(code);
        zwp_virtual_keyboard_v1_key(keyboard, nowMs(), key, WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(keyboard, nowMs(), key, WL_KEYBOARD_KEY_STATE_RELEASED);
        if (wl_display_roundtrip(display) < 0)
            return 1;
        std::printf("pressed %s\n", line);
        std::fflush(stdout);
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
