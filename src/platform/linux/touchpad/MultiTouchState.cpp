/*
 * Folds evdev events, one at a time, into the last known value of every kept slot, axis and key.
 * Events of other types, SYN_REPORT among them, change nothing.
 */
#include "platform/linux/touchpad/MultiTouchState.h"

MultiTouchState::MultiTouchState()
{
    // A fresh multi-touch device has no touches: every slot's id is -1.
    for (auto& values : slotValues)
        values[ABS_MT_TRACKING_ID - firstSlotCode] = -1;
}

void MultiTouchState::apply(const input_event& event)
{
    if (event.type == EV_KEY) {
        if (event.code < KEY_CNT && event.value != 2)
            keys[event.code] = event.value != 0;
        return;
    }
    if (event.type != EV_ABS)
        return;
    if (event.code == ABS_MT_SLOT) {
        // With a slot outside 0 to 15, the values that follow are dropped until the next
        // ABS_MT_SLOT, instead of overwriting a kept slot.
        slot = event.value >= 0 && event.value < maxSlots ? event.value : -1;
        return;
    }
    if (event.code >= firstSlotCode && event.code <= lastSlotCode) {
        if (slot >= 0)
            slotValues[static_cast<std::size_t>(slot)][event.code - firstSlotCode] = event.value;
        return;
    }
    if (event.code < absolute.size())
        absolute[event.code] = event.value;
}
