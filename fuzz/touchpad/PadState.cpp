/*
 * Folds a stream of events into the state they leave behind. Slot values go to `current`, which an
 * ABS_MT_SLOT event moves, so events must be applied in the order they were sent.
 */
#include "PadState.h"

#include <algorithm>

void PadState::apply(const input_event& event)
{
    if (event.type == EV_KEY) {
        if (event.code < KEY_CNT)
            keys[event.code] = event.value != 0;
        return;
    }
    if (event.type != EV_ABS)
        return;
    switch (event.code) {
    case ABS_MT_SLOT:
        // Keeps `current` a valid index into `slots`, which the cases below rely on.
        if (event.value >= 0 && event.value < slotCount)
            current = event.value;
        break;
    case ABS_MT_TRACKING_ID:
        slots[static_cast<std::size_t>(current)].id = event.value;
        break;
    case ABS_MT_POSITION_X:
        slots[static_cast<std::size_t>(current)].x = event.value;
        break;
    case ABS_MT_POSITION_Y:
        slots[static_cast<std::size_t>(current)].y = event.value;
        break;
    case ABS_X:
        x = event.value;
        break;
    case ABS_Y:
        y = event.value;
        break;
    default:
        break;
    }
}

int PadState::touches() const
{
    return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const Slot& slot) { return slot.id >= 0; }));
}
