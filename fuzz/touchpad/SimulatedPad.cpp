/*
 * Keeps two states: `next` takes the hand's changes, and `device` is what the events sent so far
 * add up to. takeFrame() sends the difference between them, applies those events to `device` and
 * makes the two equal again. Between frames, landedNow and liftedNow keep a touch from starting
 * and ending unseen. Readers such as state() and slotValue() see only `device`, so a change shows
 * up there after its frame is taken.
 */
#include "SimulatedPad.h"

#include <algorithm>

namespace {

// The kernel's tracking ids count up and wrap at 16 bits.
constexpr std::int32_t trackingIdMask = 0xffff;

} // namespace

SimulatedPad::SimulatedPad(std::int32_t restX, std::int32_t restY, bool resolution, bool stamps)
    : timestamps(stamps)
    , x{.value = restX, .minimum = 0, .maximum = maxX, .resolution = resolution ? 40 : 0}
    , y{.value = restY, .minimum = 0, .maximum = maxY, .resolution = resolution ? 40 : 0}
    , slotAxis{.minimum = 0, .maximum = PadState::slotCount - 1}
    , mtX{.minimum = 0, .maximum = maxX, .resolution = resolution ? 40 : 0}
    , mtY{.minimum = 0, .maximum = maxY, .resolution = resolution ? 40 : 0}
    , trackingId{.minimum = 0, .maximum = trackingIdMask}
{
    device.x = restX;
    device.y = restY;
    for (PadState::Slot& slot : device.slots) {
        slot.x = restX;
        slot.y = restY;
    }
    // With both states equal, the first frame holds only what the hand has done, not the resting
    // position.
    next = device;
}

int SimulatedPad::clampTo(std::int32_t value, std::int32_t max)
{
    return std::clamp(value, 0, max);
}

PadState::Slot* SimulatedPad::touch(int hint)
{
    const int touches = next.touches();
    if (touches == 0)
        return nullptr;
    // Counts touches, not slots: with touches in slots 0, 2 and 4, hint 5 gives 5 % 3 = 2 and so
    // slot 4. `wanted` drops only at slots that hold a touch. Hints must not be negative.
    int wanted = hint % touches;
    for (PadState::Slot& slot : next.slots) {
        if (slot.id >= 0 && wanted-- == 0)
            return &slot;
    }
    return nullptr;
}

void SimulatedPad::land(int slotHint, std::int32_t atX, std::int32_t atY)
{
    for (int i = 0; i < PadState::slotCount; ++i) {
        const int s = (slotHint + i) % PadState::slotCount;
        PadState::Slot& slot = next.slots[static_cast<std::size_t>(s)];
        // A slot lifted in this frame stays closed until the next: a new id there would overwrite
        // the -1 before it was sent. With no slot left, the landing is ignored.
        if (slot.id >= 0 || liftedNow[static_cast<std::size_t>(s)])
            continue;
        slot = {.id = nextId, .x = clampTo(atX, maxX), .y = clampTo(atY, maxY)};
        nextId = (nextId + 1) & trackingIdMask;
        landedNow.set(static_cast<std::size_t>(s));
        return;
    }
}

void SimulatedPad::lift(int slotHint)
{
    PadState::Slot* slot = touch(slotHint);
    if (!slot)
        return;
    const auto s = static_cast<std::size_t>(slot - next.slots.data());
    // Lifting a touch that landed in this same frame would put the slot back to -1, and the frame
    // would show neither event.
    if (landedNow[s])
        return;
    slot->id = -1;
    liftedNow.set(s);
}

void SimulatedPad::moveAll(int dx, int dy)
{
    for (PadState::Slot& slot : next.slots) {
        if (slot.id >= 0) {
            slot.x = clampTo(slot.x + dx, maxX);
            slot.y = clampTo(slot.y + dy, maxY);
        }
    }
}

void SimulatedPad::moveOne(int slotHint, int dx, int dy)
{
    if (PadState::Slot* slot = touch(slotHint)) {
        slot->x = clampTo(slot->x + dx, maxX);
        slot->y = clampTo(slot->y + dy, maxY);
    }
}

void SimulatedPad::toggleButton()
{
    next.keys.flip(BTN_LEFT);
}

void SimulatedPad::liftEverything()
{
    // Skips the check lift() makes, so a touch that landed since the last frame disappears without
    // any event. Callers take the frame first.
    for (PadState::Slot& slot : next.slots)
        slot.id = -1;
    next.keys.reset(BTN_LEFT);
}

InputFrame SimulatedPad::takeFrame(std::int64_t microseconds)
{
    InputFrame frame;
    const auto put = [&](std::uint16_t type, std::uint16_t code, std::int32_t value) {
        input_event& event = frame.events[frame.count++];
        event.input_event_sec = static_cast<time_t>(microseconds / 1000000);
        event.input_event_usec = static_cast<suseconds_t>(microseconds % 1000000);
        event.type = type;
        event.code = code;
        event.value = value;
    };

    // The kernel sends ABS_MT_SLOT only before a value of another slot than
    // the last one it sent.
    int slot = device.current;
    for (int s = 0; s < PadState::slotCount; ++s) {
        const PadState::Slot& was = device.slots[static_cast<std::size_t>(s)];
        const PadState::Slot& now = next.slots[static_cast<std::size_t>(s)];
        const auto value = [&](std::uint16_t code, std::int32_t before, std::int32_t after) {
            if (before == after)
                return;
            if (slot != s)
                put(EV_ABS, ABS_MT_SLOT, s);
            slot = s;
            put(EV_ABS, code, after);
        };
        // The id goes before the position, so a new touch is announced first. A lifted touch sends
        // only its -1; a move made in the same frame is left out.
        value(ABS_MT_TRACKING_ID, was.id, now.id);
        if (now.id >= 0) {
            value(ABS_MT_POSITION_X, was.x, now.x);
            value(ABS_MT_POSITION_Y, was.y, now.y);
        }
    }

    const int touches = next.touches();
    const auto key = [&](std::uint16_t code, bool down) {
        if (device.keys[code] != down)
            put(EV_KEY, code, down ? 1 : 0);
    };
    key(BTN_TOUCH, touches > 0);
    // At most one of these keys is down. From two touches to three, BTN_TOOL_DOUBLETAP goes up and
    // BTN_TOOL_TRIPLETAP down.
    for (int n = 1; n <= PadState::slotCount; ++n)
        key(PadState::fingerCountKeys[static_cast<std::size_t>(n - 1)], touches == n);

    // The single-touch position is the oldest touch's.
    const PadState::Slot* oldest = nullptr;
    // Distance back from the next id, masked so that it survives the wrap: with nextId 2, id
    // 0xffff has age 3 and id 1 has age 1, so 0xffff is the older although its number is larger.
    const auto age = [this](const PadState::Slot& s) { return (nextId - s.id) & trackingIdMask; };
    for (const PadState::Slot& s : next.slots) {
        if (s.id >= 0 && (!oldest || age(s) > age(*oldest)))
            oldest = &s;
    }
    // Without a touch, nothing is sent and the single-touch position stays where the last one left
    // it.
    if (oldest && oldest->x != device.x)
        put(EV_ABS, ABS_X, oldest->x);
    if (oldest && oldest->y != device.y)
        put(EV_ABS, ABS_Y, oldest->y);
    key(BTN_LEFT, next.keys[BTN_LEFT]);
    // Sent even when nothing else changed, so such a pad never gives an empty frame. The value
    // keeps the low 32 bits of the time and wraps round after about 71 minutes.
    if (timestamps)
        put(EV_MSC, MSC_TIMESTAMP, static_cast<std::int32_t>(static_cast<std::uint32_t>(microseconds)));

    if (frame.count > 0) {
        put(EV_SYN, SYN_REPORT, 0);
        // Applying the sent events, rather than copying `next`, keeps `device` to what a reader
        // could know, including the slot named last.
        for (const input_event& event : frame.view())
            device.apply(event);
    }
    // Gives `next` the keys, single-touch position and current slot worked out here, and drops a
    // lifted touch's unsent move. Otherwise that move would look already sent when the slot is
    // used again.
    next = device;
    landedNow.reset();
    liftedNow.reset();
    return frame;
}

const input_absinfo* SimulatedPad::axis(unsigned code) const
{
    switch (code) {
    case ABS_X:
        return &x;
    case ABS_Y:
        return &y;
    case ABS_MT_SLOT:
        return &slotAxis;
    case ABS_MT_POSITION_X:
        return &mtX;
    case ABS_MT_POSITION_Y:
        return &mtY;
    case ABS_MT_TRACKING_ID:
        return &trackingId;
    default:
        return nullptr;
    }
}

std::int32_t SimulatedPad::slotValue(int slot, unsigned code) const
{
    // `slot` must be from 0 to slotCount - 1; it is not checked.
    const PadState::Slot& s = device.slots[static_cast<std::size_t>(slot)];
    switch (code) {
    case ABS_MT_TRACKING_ID:
        return s.id;
    case ABS_MT_POSITION_X:
        return s.x;
    case ABS_MT_POSITION_Y:
        return s.y;
    default:
        return 0;
    }
}
