#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct udev;

// The keyboards of each seat (udev's ID_INPUT_KEYBOARD, placed by ID_SEAT,
// seat0 when unset) and the modifiers held on them now, asked of the kernel
// (EVIOCGKEY) at each question. No event is ever read: each keyboard stays
// open with every event type masked (EVIOCSMASK), so the kernel queues
// nothing for the service at all. Opening and closing a node at each question
// would cost the kernel a wait for an RCU grace period at every close, tens of
// milliseconds. The list is made again when /dev/input or udev's database
// changes (inotify), so keyboards that come and go count at once.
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
        // Open and masked; -1 where the kernel cannot mask, and the node is
        // opened for each question instead.
        int fd = -1;
    };

    void refreshIfChanged();
    void enumerate();
    std::uint8_t heldOn(Keyboard& keyboard);

    udev* context = nullptr;
    int changes = -1;
    bool stale = true;
    std::vector<Keyboard> known;
};
