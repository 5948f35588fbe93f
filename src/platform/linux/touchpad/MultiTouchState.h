#pragma once

#include <linux/input.h>

#include <array>
#include <bitset>
#include <cstdint>

// What a multi-touch device shows a reader at the end of its last frame: every
// slot's values, the other absolute axes and the keys down. Kept for a
// touchpad's copy, so that moves that queued up can be handed to the desktop
// as one frame that leads straight to where the touches are now.
//
// Threading: a value; one thread. No allocation.
class MultiTouchState {
public:
    static constexpr int maxSlots = 16;
    static constexpr std::uint16_t firstSlotCode = ABS_MT_TOUCH_MAJOR;
    static constexpr std::uint16_t lastSlotCode = ABS_MT_TOOL_Y;

    // Appends events to whatever collects them: (type, code, value).
    template <typename Sink>
    void writeChangesSince(const MultiTouchState& before, Sink&& sink) const;

    MultiTouchState();

    void apply(const input_event& event);
    // The reader's idea of the current slot: events for a slot go wherever the
    // last ABS_MT_SLOT pointed, frame after frame.
    int currentSlot() const { return slot; }
    std::int32_t slotValue(int slotIndex, std::uint16_t code) const
    {
        return slotValues[static_cast<std::size_t>(slotIndex)][code - firstSlotCode];
    }
    // Axes below the slot codes (ABS_X, ABS_PRESSURE...).
    std::int32_t absValue(std::uint16_t code) const { return code < absolute.size() ? absolute[code] : 0; }
    void setSlotValue(int slotIndex, std::uint16_t code, std::int32_t value)
    {
        slotValues[static_cast<std::size_t>(slotIndex)][code - firstSlotCode] = value;
    }
    void setAbsValue(std::uint16_t code, std::int32_t value)
    {
        if (code < absolute.size())
            absolute[code] = value;
    }

private:
    static constexpr std::size_t slotCodes = lastSlotCode - firstSlotCode + 1;

    std::array<std::array<std::int32_t, slotCodes>, maxSlots> slotValues{};
    std::array<std::int32_t, ABS_MT_SLOT> absolute{};
    std::bitset<KEY_CNT> keys;
    int slot = 0; // -1: a slot beyond those kept
};

template <typename Sink>
void MultiTouchState::writeChangesSince(const MultiTouchState& before, Sink&& sink) const
{
    bool slotMoved = false;
    for (int s = 0; s < maxSlots; ++s) {
        const auto& now = slotValues[static_cast<std::size_t>(s)];
        const auto& then = before.slotValues[static_cast<std::size_t>(s)];
        if (now == then)
            continue;
        sink(EV_ABS, ABS_MT_SLOT, s);
        slotMoved = true;
        // The tracking id first: a new touch starts before its position.
        const std::size_t id = ABS_MT_TRACKING_ID - firstSlotCode;
        if (now[id] != then[id])
            sink(EV_ABS, ABS_MT_TRACKING_ID, now[id]);
        for (std::size_t c = 0; c < slotCodes; ++c) {
            if (c != id && now[c] != then[c])
                sink(EV_ABS, static_cast<std::uint16_t>(firstSlotCode + c), now[c]);
        }
    }
    if ((slotMoved || slot != before.slot) && slot >= 0)
        sink(EV_ABS, ABS_MT_SLOT, slot);
    for (std::size_t code = 0; code < KEY_CNT; ++code) {
        if (keys[code] != before.keys[code])
            sink(EV_KEY, static_cast<std::uint16_t>(code), keys[code] ? 1 : 0);
    }
    for (std::size_t code = 0; code < absolute.size(); ++code) {
        if (absolute[code] != before.absolute[code])
            sink(EV_ABS, static_cast<std::uint16_t>(code), absolute[code]);
    }
}
