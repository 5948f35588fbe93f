// The pointer moved, and keys pressed, through KWin's fake input, as a
// remote-control or test program does, for the KWin tests. Each line on its
// standard input is either "X Y", a place in the compositor's logical
// coordinates: the pointer jumps there, and once KWin has had the request the
// program prints "moved X Y SENT_MS", SENT_MS the monotonic clock's
// milliseconds when it was sent (the same clock the focus probe stamps its
// lines with); or "key CODE 1" (pressed) or "key CODE 0" (released), CODE a
// Linux key code: once KWin has had it, "keyed CODE STATE SENT_MS", SENT_MS
// the wall clock's milliseconds (the clock Brisko's log lines carry). Prints
// "ready" once bound; ends when its input closes.
//   fake_pointer   (with WAYLAND_DISPLAY; KWin offers the interface only to
//   programs a desktop file grants it, or with its permission checks off)

#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

void announceGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto*& fakeInput = *static_cast<org_kde_kwin_fake_input**>(data);
    // Absolute motion came with version 3, keys with version 4.
    if (!fakeInput && std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3)
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, std::min(version, 4U)));
}

void removeGlobal(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener registryListener = {announceGlobal, removeGlobal};

long long clockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "fake_pointer: no Wayland display\n");
        return 1;
    }
    org_kde_kwin_fake_input* fakeInput = nullptr;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &fakeInput);
    wl_display_roundtrip(display);
    if (!fakeInput) {
        std::fprintf(stderr, "fake_pointer: the compositor offers no fake input of version 3 or later\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "Brisko's tests", "moves the pointer over test windows");
    if (wl_display_roundtrip(display) < 0)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        double x = 0;
        double y = 0;
        unsigned code = 0;
        unsigned state = 0;
        if (std::sscanf(line, "key %u %u", &code, &state) == 2) {
            if (org_kde_kwin_fake_input_get_version(fakeInput) < 4) {
                std::fprintf(stderr, "fake_pointer: the compositor's fake input has no keys\n");
                return 1;
            }
            const long long sent = clockMs(CLOCK_REALTIME);
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, state);
            if (wl_display_roundtrip(display) < 0)
                return 1;
            std::printf("keyed %u %u %lld\n", code, state, sent);
        } else if (std::sscanf(line, "%lf %lf", &x, &y) == 2) {
            const long long sent = clockMs(CLOCK_MONOTONIC);
            org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_double(x),
                                                            wl_fixed_from_double(y));
            if (wl_display_roundtrip(display) < 0)
                return 1;
            std::printf("moved %g %g %lld\n", x, y, sent);
        } else {
            std::fprintf(stderr, "fake_pointer: not understood: %s", line);
            return 1;
        }
        std::fflush(stdout);
    }
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_display_disconnect(display);
    return 0;
}
