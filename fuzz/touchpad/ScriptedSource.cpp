/*
 * Queues pad events for a later read and learns from each one as it is queued. put() is the single
 * way in for whole frames, cut frames and repairs, so `known` and `seen` cover whatever next()
 * will hand out. A repair has to follow the pushCut() it belongs to, as it reuses the time kept in
 * `dropped`.
 */
#include "ScriptedSource.h"

#include "Resync.h"
#include "Trace.h"

ScriptedSource::ScriptedSource(const PadState& initial) : known(initial)
{
    // The resting positions count as reported, since the pad's node already holds them before the
    // first event.
    for (int slot = 0; slot < PadState::slotCount; ++slot) {
        const PadState::Slot& values = initial.slots[static_cast<std::size_t>(slot)];
        seen[indexOf(slot, ABS_MT_POSITION_X)].set(static_cast<std::size_t>(values.x));
        seen[indexOf(slot, ABS_MT_POSITION_Y)].set(static_cast<std::size_t>(values.y));
    }
    seen[indexOf(0, ABS_X)].set(static_cast<std::size_t>(initial.x));
    seen[indexOf(0, ABS_Y)].set(static_cast<std::size_t>(initial.y));
}

std::size_t ScriptedSource::indexOf(int slot, std::uint16_t code)
{
    switch (code) {
    case ABS_X:
        return 2 * PadState::slotCount;
    case ABS_Y:
        return 2 * PadState::slotCount + 1;
    default:
        // Slot 3 has X at 6 and Y at 7; with five slots, ABS_X and ABS_Y follow at 10 and 11.
        return static_cast<std::size_t>(2 * slot + (code == ABS_MT_POSITION_Y ? 1 : 0));
    }
}

bool ScriptedSource::reported(int slot, std::uint16_t code, std::int32_t value) const
{
    const Positions& values = seen[indexOf(slot, code)];
    // The value comes from the copy and may be anything; without the range check, test() would
    // throw on one beyond the bitset.
    return value >= 0 && static_cast<std::size_t>(value) < values.size() && values.test(static_cast<std::size_t>(value));
}

void ScriptedSource::put(Read read, const input_event& event)
{
    Trace::event("pad ", event);
    // The position belongs to the slot selected by the events before it, which is `known.current`.
    if (event.type == EV_ABS
        && (event.code == ABS_X || event.code == ABS_Y || event.code == ABS_MT_POSITION_X
            || event.code == ABS_MT_POSITION_Y))
        seen[indexOf(known.current, event.code)].set(static_cast<std::size_t>(event.value));
    known.apply(event);
    // at() throws if the queue is full instead of writing past its end.
    queue.at(count++) = {read, event};
}

void ScriptedSource::push(const InputFrame& frame)
{
    for (const input_event& event : frame.view())
        put(Read::event, event);
}

void ScriptedSource::pushCut(const InputFrame& frame, std::size_t delivered)
{
    // The frame's last event, its SYN_REPORT, is never delivered, whatever `delivered` says. It
    // becomes the SYN_DROPPED instead and so brings the frame's time along. The frame must not be
    // empty.
    for (std::size_t i = 0; i < delivered && i + 1 < frame.count; ++i)
        put(Read::event, frame.events[i]);
    dropped = frame.events[frame.count - 1];
    dropped.code = SYN_DROPPED;
    put(Read::event, dropped);
}

void ScriptedSource::pushRepair(const PadState& device)
{
    Resync::write(known, device, [this](std::uint16_t type, std::uint16_t code, std::int32_t value) {
        input_event event = dropped;
        event.type = type;
        event.code = code;
        event.value = value;
        put(Read::repair, event);
    });
}

EventSource::Read ScriptedSource::next(input_event& event)
{
    // Reading to the end frees the whole array for the next round; a reader that stops early
    // leaves the queue growing from where it was.
    if (taken == count) {
        taken = count = 0;
        return Read::empty;
    }
    const Queued& queued = queue[taken++];
    event = queued.event;
    return queued.read;
}
