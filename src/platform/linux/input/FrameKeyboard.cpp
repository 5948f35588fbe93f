#include "platform/linux/input/FrameKeyboard.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <array>
#include <unistd.h>

namespace {

unsigned keyCode(FrameKey key)
{
    switch (key) {
    case FrameKey::rightArrow:
        return KEY_RIGHT;
    case FrameKey::leftArrow:
        return KEY_LEFT;
    case FrameKey::pageDown:
        return KEY_PAGEDOWN;
    case FrameKey::pageUp:
        return KEY_PAGEUP;
    }
    return KEY_RESERVED;
}

} // namespace

std::unique_ptr<FrameKeyboard> FrameKeyboard::create()
{
    libevdev* evdev = libevdev_new();
    libevdev_set_name(evdev, name);
    libevdev_set_id_bustype(evdev, BUS_VIRTUAL);
    libevdev_enable_event_type(evdev, EV_KEY);
    for (FrameKey key : {FrameKey::rightArrow, FrameKey::leftArrow, FrameKey::pageDown, FrameKey::pageUp})
        libevdev_enable_event_code(evdev, EV_KEY, keyCode(key), nullptr);
    libevdev_uinput* device = nullptr;
    const int error = libevdev_uinput_create_from_device(evdev, LIBEVDEV_UINPUT_OPEN_MANAGED, &device);
    libevdev_free(evdev);
    if (error < 0)
        return nullptr;
    return std::unique_ptr<FrameKeyboard>(new FrameKeyboard(device));
}

FrameKeyboard::~FrameKeyboard()
{
    libevdev_uinput_destroy(device_);
}

void FrameKeyboard::post(FrameKey key, bool down)
{
    std::array<input_event, 2> events{};
    events[0].type = EV_KEY;
    events[0].code = static_cast<std::uint16_t>(keyCode(key));
    events[0].value = down ? 1 : 0;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    [[maybe_unused]] const ssize_t written = ::write(libevdev_uinput_get_fd(device_), events.data(), sizeof events);
}
