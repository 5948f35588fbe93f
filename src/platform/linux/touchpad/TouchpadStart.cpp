#include "platform/linux/touchpad/TouchpadStart.h"

#include <algorithm>

namespace {

int unitsPerMillimetre(const TouchpadNode& pad, unsigned code, int assumedMillimetres)
{
    const input_absinfo* info = pad.axis(code);
    if (!info)
        return 0;
    if (info->resolution > 0)
        return info->resolution;
    return std::max(1, (info->maximum - info->minimum) / assumedMillimetres);
}

} // namespace

std::array<std::int32_t, ABS_CNT> TouchpadStart::fuzzForCopy(const TouchpadNode& pad,
                                                             const std::array<std::int32_t, ABS_CNT>& keptByUdev)
{
    std::array<std::int32_t, ABS_CNT> fuzz{};
    for (unsigned code = 0; code < keptByUdev.size(); ++code) {
        const input_absinfo* info = pad.axis(code);
        if (keptByUdev[code] > 0 && info && info->fuzz == 0)
            fuzz[code] = keptByUdev[code];
    }
    return fuzz;
}

TwoFingerTracker::Geometry TouchpadStart::geometry(const TouchpadNode& pad)
{
    return {.xUnitsPerMillimetre = unitsPerMillimetre(pad, ABS_MT_POSITION_X, 69),
            .yUnitsPerMillimetre = unitsPerMillimetre(pad, ABS_MT_POSITION_Y, 50)};
}

std::unique_ptr<TouchpadForwarder> TouchpadStart::forwarder(int cloneFd, const TouchpadNode& pad)
{
    MultiTouchState shown;
    for (std::uint16_t code = 0; code < ABS_MT_SLOT; ++code) {
        if (const input_absinfo* info = pad.axis(code))
            shown.setAbsValue(code, info->value);
    }
    MultiTouchState device = shown;
    for (int slot = 0; slot < std::min(pad.slotCount(), MultiTouchState::maxSlots); ++slot) {
        for (const unsigned code : {ABS_MT_POSITION_X, ABS_MT_POSITION_Y})
            device.setSlotValue(slot, static_cast<std::uint16_t>(code), pad.slotValue(slot, code));
    }
    return std::make_unique<TouchpadForwarder>(cloneFd, geometry(pad), device, shown);
}
