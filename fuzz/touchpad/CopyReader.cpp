/*
 * Replays what was written to the copy onto `shown`, the state a reader would hold by then. take()
 * checks a tracking id before its event is applied, and positions once a SYN_REPORT closes the
 * frame. expectAtRest() judges only what has been read so far, so readFrom() must have run first.
 */
#include "CopyReader.h"

#include "Trace.h"
#include "Violation.h"

#include <unistd.h>

#include <array>

CopyReader::CopyReader(const ScriptedSource& reported, const PadState& initial) : pad(reported), shown(initial) {}

void CopyReader::readFrom(int fd)
{
    std::array<input_event, 256> events;
    while (true) {
        // The buffer holds a whole number of events, so filling it never splits one. On a
        // non-blocking pipe an empty read gives -1, which ends the loop; a blocking one would hang
        // here.
        const ssize_t bytes = ::read(fd, events.data(), sizeof events);
        if (bytes <= 0)
            return;
        if (bytes % static_cast<ssize_t>(sizeof(input_event)) != 0)
            violation("the forwarder wrote part of an event to the copy");
        for (std::size_t i = 0; i < static_cast<std::size_t>(bytes) / sizeof(input_event); ++i)
            take(events[i]);
    }
}

void CopyReader::take(const input_event& event)
{
    Trace::event("copy", event);
    if (event.type == EV_ABS && event.code == ABS_MT_TRACKING_ID) {
        // The old id has to be read before apply() overwrites it. After id 5, another 5 or a -1
        // passes and a 6 does not.
        const std::int32_t id = shown.slots[static_cast<std::size_t>(shown.current)].id;
        if (id >= 0 && event.value >= 0 && event.value != id)
            violation("slot %d of the copy went from tracking id %d to %d with no -1 between: libevdev drops "
                      "that as a double tracking id",
                      shown.current, id, event.value);
    }
    shown.apply(event);
    if (event.type == EV_SYN && event.code == SYN_REPORT)
        checkPositions();
}

void CopyReader::checkPositions() const
{
    for (int s = 0; s < PadState::slotCount; ++s) {
        const PadState::Slot& slot = shown.slots[static_cast<std::size_t>(s)];
        // Slots of a new copy may hold values the pad never reported, so a position counts only
        // while its slot has a touch.
        if (slot.id < 0)
            continue;
        if (!pad.reported(s, ABS_MT_POSITION_X, slot.x) || !pad.reported(s, ABS_MT_POSITION_Y, slot.y))
            violation("the copy shows the touch in slot %d at %d,%d, where the pad never reported one in that slot",
                      s, slot.x, slot.y);
    }
    // reported() ignores the slot for ABS_X and ABS_Y, so 0 only fills the argument. This check
    // also runs on frames without a touch.
    if (!pad.reported(0, ABS_X, shown.x) || !pad.reported(0, ABS_Y, shown.y))
        violation("the copy's single-touch position is %d,%d, which the pad never reported", shown.x, shown.y);
}

void CopyReader::expectAtRest() const
{
    for (std::uint16_t code = 0; code < KEY_CNT; ++code) {
        if (shown.keys[code])
            violation("the pad is at rest and the forwarder has nothing left to do, yet %s stays down on the copy",
                      Trace::name(EV_KEY, code));
    }
    for (int s = 0; s < PadState::slotCount; ++s) {
        if (shown.slots[static_cast<std::size_t>(s)].id >= 0)
            violation("the pad is at rest and the forwarder has nothing left to do, yet the copy still shows "
                      "a touch in slot %d (tracking id %d)",
                      s, shown.slots[static_cast<std::size_t>(s)].id);
    }
}
