#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct udev;

// The keyboards of each seat (udev's ID_INPUT_KEYBOARD, placed by ID_SEAT,
// seat0 when unset) and the modifiers held on them now. Each question opens
// the seat's keyboards, asks the kernel for their keys down (EVIOCGKEY) and
// closes them: no event is ever read, and no fd stays open for the kernel to
// queue keystrokes on. The list is made again when /dev/input or udev's
// database changes (inotify), so keyboards that come and go count at once.
//
// Threading: one thread.
class SeatKeyboards {
public:
    SeatKeyboards();
    ~SeatKeyboards();
    SeatKeyboards(const SeatKeyboards&) = delete;
    SeatKeyboards& operator=(const SeatKeyboards&) = delete;

    // ModifierReply's bits, held on any keyboard of SEAT.
    std::uint8_t held(const std::string& seat);

private:
    struct Keyboard {
        std::string node;
        std::string seat;
    };

    void refreshIfChanged();
    void enumerate();

    udev* context = nullptr;
    int changes = -1;
    bool stale = true;
    std::vector<Keyboard> known;
};
