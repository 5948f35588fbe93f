/*
 * Compares two pad states and sends the difference to the sink as one or two frames. changeOf()
 * sorts each slot by its tracking ids before and after; a first pass ends touches, and a second
 * brings keys, positions and new ids up to date. `keys` and `slot` follow what the reader holds
 * after the events sent so far, so the second pass sends only what still differs.
 */
#include "Resync.h"

namespace {

enum class Change { off, started, stopped, ongoing, replaced };

Change changeOf(std::int32_t before, std::int32_t after)
{
    if (before < 0)
        return after < 0 ? Change::off : Change::started;
    if (after < 0)
        return Change::stopped;
    return before == after ? Change::ongoing : Change::replaced;
}

} // namespace

void Resync::write(const PadState& known, const PadState& device,
                   FunctionRef<void(std::uint16_t type, std::uint16_t code, std::int32_t value)> sink)
{
    bool wrote = false;
    const auto put = [&](std::uint16_t type, std::uint16_t code, std::int32_t value) {
        sink(type, code, value);
        wrote = true;
    };
    // A copy, because the first frame may change keys. If one finger was replaced by another,
    // BTN_TOOL_FINGER goes up there and the key loop below presses it again.
    std::bitset<KEY_CNT> keys = known.keys;
    int slot = known.current;

    int before = 0;
    int after = 0;
    bool stopped = false;
    for (int s = 0; s < PadState::slotCount; ++s) {
        switch (changeOf(known.slots[static_cast<std::size_t>(s)].id, device.slots[static_cast<std::size_t>(s)].id)) {
        case Change::stopped:
        case Change::replaced:
            put(EV_ABS, ABS_MT_SLOT, s);
            put(EV_ABS, ABS_MT_TRACKING_ID, -1);
            slot = s;
            stopped = true;
            ++before;
            break;
        case Change::ongoing:
            ++before;
            ++after;
            break;
        case Change::off:
        case Change::started:
            break;
        }
    }
    if (stopped) {
        // `before` counts the touches known at the start and `after` those that go on, so they
        // differ once a touch has ended. With three touches and one lifted, BTN_TOOL_TRIPLETAP
        // goes up and BTN_TOOL_DOUBLETAP down.
        if (before > 0) {
            const std::uint16_t tool = PadState::fingerCountKeys[static_cast<std::size_t>(before - 1)];
            put(EV_KEY, tool, 0);
            keys.reset(tool);
        }
        if (after > 0) {
            const std::uint16_t tool = PadState::fingerCountKeys[static_cast<std::size_t>(after - 1)];
            put(EV_KEY, tool, 1);
            keys.set(tool);
        }
        put(EV_SYN, SYN_REPORT, 0);
    }

    for (std::uint16_t code = 0; code < KEY_CNT; ++code) {
        if (keys[code] != device.keys[code])
            put(EV_KEY, code, device.keys[code] ? 1 : 0);
    }
    if (known.x != device.x)
        put(EV_ABS, ABS_X, device.x);
    if (known.y != device.y)
        put(EV_ABS, ABS_Y, device.y);

    for (int s = 0; s < PadState::slotCount; ++s) {
        const PadState::Slot& was = known.slots[static_cast<std::size_t>(s)];
        const PadState::Slot& now = device.slots[static_cast<std::size_t>(s)];
        // Equal ids alone don't skip a slot: a touch that both landed and lifted during the drop
        // leaves -1 on both sides but may have moved the position.
        if (changeOf(was.id, now.id) == Change::stopped || (was.x == now.x && was.y == now.y && was.id == now.id))
            continue;
        put(EV_ABS, ABS_MT_SLOT, s);
        slot = s;
        if (was.x != now.x)
            put(EV_ABS, ABS_MT_POSITION_X, now.x);
        if (was.y != now.y)
            put(EV_ABS, ABS_MT_POSITION_Y, now.y);
        if (was.id != now.id)
            put(EV_ABS, ABS_MT_TRACKING_ID, now.id);
    }
    // Later events name a slot only when it changes, so a reader left on another slot would put
    // their values in the wrong place.
    if (slot != device.current)
        put(EV_ABS, ABS_MT_SLOT, device.current);
    if (wrote)
        sink(EV_SYN, SYN_REPORT, 0);
}
