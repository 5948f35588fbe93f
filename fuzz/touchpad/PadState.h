#pragma once

#include <linux/input.h>

#include <array>
#include <bitset>
#include <cstdint>

// What a reader of a touchpad's event node knows after the events it has read:
// each slot's touch, the keys down, the single-touch position and the slot that
// the next slot values go to. The fuzzed pad has five slots; like the kernel,
// the state ignores a slot number beyond them.
struct PadState {
    static constexpr int slotCount = 5;
    // The key that tells one, two... five touches apart, in the order the
    // kernel reports them.
    static constexpr std::array<std::uint16_t, 5> fingerCountKeys{BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP,
                                                                  BTN_TOOL_TRIPLETAP, BTN_TOOL_QUADTAP,
                                                                  BTN_TOOL_QUINTTAP};

    struct Slot {
        std::int32_t id = -1; // no touch
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    std::array<Slot, slotCount> slots{};
    std::bitset<KEY_CNT> keys;
    std::int32_t x = 0; // ABS_X, ABS_Y
    std::int32_t y = 0;
    int current = 0;

    void apply(const input_event& event);
    int touches() const;
    bool atRest() const { return touches() == 0 && keys.none(); }
};
