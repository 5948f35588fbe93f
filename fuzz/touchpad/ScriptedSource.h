#pragma once

#include "PadState.h"
#include "platform/linux/evdev/EventSource.h"
#include "platform/linux/evdev/InputFrame.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

// The pad's events as libevdev hands them to the forwarder, queued before the
// forwarder reads them: whole frames, the start of a frame cut short by a
// SYN_DROPPED, and the repair libevdev makes then. Keeps what libevdev knows
// of the pad, to repair from, and every position the pad has reported in each
// slot and on ABS_X/ABS_Y, which is all the copy may show.
//
// No allocation: the queue is a fixed array, far longer than the most the
// script queues before a read (eight frames of five fingers, or a cut frame
// and its repair).
class ScriptedSource : public EventSource {
public:
    static constexpr std::size_t capacity = 1024;

    // `initial`: what the pad's node holds when the copy is made.
    explicit ScriptedSource(const PadState& initial);

    bool pending() const { return taken < count; }
    void push(const InputFrame& frame);
    // The first `delivered` events of `frame`, then the kernel's SYN_DROPPED
    // stamped with the frame's time: the rest was lost.
    void pushCut(const InputFrame& frame, std::size_t delivered);
    // libevdev's repair, up to `device`, stamped with the SYN_DROPPED's time.
    void pushRepair(const PadState& device);

    // Whether the pad has ever reported `value` on `code` (ABS_MT_POSITION_X,
    // ABS_MT_POSITION_Y in `slot`, or ABS_X, ABS_Y).
    bool reported(int slot, std::uint16_t code, std::int32_t value) const;

    Read next(input_event& event) override;

private:
    struct Queued {
        Read read;
        input_event event;
    };
    using Positions = std::bitset<4096>;

    void put(Read read, const input_event& event);
    static std::size_t indexOf(int slot, std::uint16_t code);

    std::array<Queued, capacity> queue{};
    std::size_t count = 0;
    std::size_t taken = 0;
    PadState known;
    input_event dropped{};
    // Per slot X and Y, then ABS_X and ABS_Y.
    std::array<Positions, 2 * PadState::slotCount + 2> seen{};
};
