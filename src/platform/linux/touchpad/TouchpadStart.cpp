#include "platform/linux/touchpad/TouchpadStart.h"

#include <algorithm>

namespace {

constexpr std::uint16_t appleVendor = 0x05ac;
constexpr std::uint16_t logitechVendor = 0x046d;
constexpr std::uint16_t wacomVendor = 0x056a;
// libinput's default: a contact pressing harder than this on a built-in pad is a palm.
constexpr std::int32_t palmPressure = 130;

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
            .yUnitsPerMillimetre = unitsPerMillimetre(pad, ABS_MT_POSITION_Y, 50),
            .slotCount = pad.slotCount()};
}

bool TouchpadStart::isExternal(const TouchpadNode& pad, const std::string& integration)
{
    if (integration == "internal" || integration == "external")
        return integration == "external";
    // Logitech and Wacom make no built-in pads. Bluetooth pads are external,
    // and USB ones too except Apple's, which MacBooks have inside; anything
    // else (I2C, PS/2, SMBus) is built in.
    if (pad.vendor() == logitechVendor || pad.vendor() == wacomVendor)
        return true;
    switch (pad.bus()) {
    case BUS_BLUETOOTH:
        return true;
    case BUS_USB:
        return pad.vendor() != appleVendor;
    default:
        return false;
    }
}

FingerRules TouchpadStart::fingerRules(const TouchpadNode& pad, bool external)
{
    FingerRules rules;
    const input_absinfo* pressure = pad.axis(ABS_MT_PRESSURE);
    if (pressure) {
        // About what the Synaptics driver used, as libinput does.
        const double range = pressure->maximum - pressure->minimum;
        rules.pressureTouch = FingerRules::Range{.high = pressure->minimum + static_cast<std::int32_t>(0.12 * range),
                                                 .low = pressure->minimum + static_cast<std::int32_t>(0.10 * range)};
    }
    rules.distanceHover = pad.axis(ABS_MT_DISTANCE) != nullptr;
    if (!external) {
        rules.toolPalm = pad.axis(ABS_MT_TOOL_TYPE) != nullptr;
        if (pressure)
            rules.palmPressure = palmPressure;
    }
    // Thumbs are told apart on clickpads at least 50 mm high.
    const input_absinfo* y = pad.axis(ABS_MT_POSITION_Y);
    if (y && y->resolution > 0 && pad.hasProperty(INPUT_PROP_BUTTONPAD)
        && (y->maximum - y->minimum) / y->resolution >= 50) {
        const double height = y->maximum - y->minimum;
        rules.thumbs = FingerRules::ThumbArea{.upperLine = y->minimum + static_cast<std::int32_t>(0.85 * height),
                                              .lowerLine = y->minimum + static_cast<std::int32_t>(0.92 * height)};
    }
    return rules;
}

std::unique_ptr<TouchpadForwarder> TouchpadStart::forwarder(int cloneFd, const TouchpadNode& pad,
                                                            const FingerRules& rules)
{
    MultiTouchState shown;
    for (std::uint16_t code = 0; code < ABS_MT_SLOT; ++code) {
        if (const input_absinfo* info = pad.axis(code))
            shown.setAbsValue(code, info->value);
    }
    MultiTouchState device = shown;
    for (int slot = 0; slot < std::min(pad.slotCount(), MultiTouchState::maxSlots); ++slot) {
        for (unsigned code = MultiTouchState::firstSlotCode; code <= MultiTouchState::lastSlotCode; ++code) {
            if (code != ABS_MT_TRACKING_ID && pad.axis(code))
                device.setSlotValue(slot, static_cast<std::uint16_t>(code), pad.slotValue(slot, code));
        }
    }
    return std::make_unique<TouchpadForwarder>(cloneFd, geometry(pad), rules, device, shown);
}
