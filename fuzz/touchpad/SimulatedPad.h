#pragma once

#include "PadState.h"
#include "platform/linux/evdev/InputFrame.h"
#include "platform/linux/touchpad/TouchpadNode.h"

#include <bitset>
#include <cstdint>

// A five-slot clickpad that reports as the kernel does: a touch gets a new
// tracking id and ends with -1 before its slot takes another, a value equal to
// the last one of its slot or axis is not sent, a key only when it changes,
// BTN_TOUCH and BTN_TOOL_* follow the number of touches and ABS_X/ABS_Y the
// oldest one. Changes collect into the next frame, where a touch neither lifts
// in the frame it landed in nor lands in a slot lifted in it. 40 units a
// millimetre on both axes, or no resolution at all.
class SimulatedPad : public TouchpadNode {
public:
    static constexpr std::int32_t maxX = 3999;
    static constexpr std::int32_t maxY = 2599;

    // Every slot, and the single-touch position, start where a touch before
    // the copy was made left them: at `restX`, `restY`.
    SimulatedPad(std::int32_t restX, std::int32_t restY, bool resolution, bool timestamps);

    // Slots are picked from a hint: the first free one from it on for a
    // landing, the hint-th touch (counting round) for the others.
    void land(int slotHint, std::int32_t x, std::int32_t y);
    void lift(int slotHint);
    void moveAll(int dx, int dy);
    void moveOne(int slotHint, int dx, int dy);
    void toggleButton();
    void liftEverything();

    // The frame of the changes since the last one, stamped at `microseconds`;
    // none (count 0) for no changes on a pad without MSC_TIMESTAMP.
    InputFrame takeFrame(std::int64_t microseconds);
    // What the kernel holds after the last frame.
    const PadState& state() const { return device; }

    const input_absinfo* axis(unsigned code) const override;
    int slotCount() const override { return PadState::slotCount; }
    std::int32_t slotValue(int slot, unsigned code) const override;
    // A built-in clickpad, so that every finger rule may apply.
    bool hasProperty(unsigned property) const override
    {
        return property == INPUT_PROP_POINTER || property == INPUT_PROP_BUTTONPAD;
    }
    std::uint16_t bus() const override { return BUS_I2C; }
    std::uint16_t vendor() const override { return 0x06cb; }

private:
    static int clampTo(std::int32_t value, std::int32_t max);
    PadState::Slot* touch(int hint);

    PadState device;
    PadState next;
    std::bitset<PadState::slotCount> landedNow;
    std::bitset<PadState::slotCount> liftedNow;
    std::int32_t nextId = 0;
    const bool timestamps;
    input_absinfo x;
    input_absinfo y;
    input_absinfo slotAxis;
    input_absinfo mtX;
    input_absinfo mtY;
    input_absinfo trackingId;
};
