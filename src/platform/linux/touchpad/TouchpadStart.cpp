/*
 * Works out what has to be known of a pad before forwarding starts, from its axes, its bus and
 * vendor, and the quirks. isExternal() decides whether the pad is built in, and its answer goes to
 * fingerRules(), which leaves palm detection off for external pads. forwarder() takes the finished
 * rules, adds the geometry and the pad's current values, and builds the TouchpadForwarder.
 */
#include "platform/linux/touchpad/TouchpadStart.h"

#include <algorithm>

namespace {

constexpr std::uint16_t logitechVendor = 0x046d;
constexpr std::uint16_t wacomVendor = 0x056a;
// libinput's default: a contact pressing harder than this on a built-in pad is a palm.
constexpr std::int32_t defaultPalmPressure = 130;

// A pad that states no resolution has its range spread over an assumed size: 0 to 2760 over 69 mm
// gives 40 units a millimetre. A tiny range still gives 1, and 0 means the pad lacks the axis.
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
        // A kept value is used only where the axis now reports no fuzz. An axis that still has its
        // own, or that the pad lacks, stays 0 in the result.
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

bool TouchpadStart::isExternal(const TouchpadNode& pad, const std::string& integration, const DeviceQuirks& quirks)
{
    // A stated integration wins over vendor and bus; any other string leaves the decision to the
    // checks below.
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
        return !quirks.appleTouchpad;
    default:
        return false;
    }
}

FingerRules TouchpadStart::fingerRules(const TouchpadNode& pad, bool external, const DeviceQuirks& quirks)
{
    // An axis or property the quirks take away is one libinput never sees.
    const auto has = [&](unsigned code) -> const input_absinfo* {
        for (const auto& [type, disabled] : quirks.disabledEventCodes) {
            // 0xffff matches every EV_ABS code, so one such entry hides all axes from the rules.
            if (type == EV_ABS && (disabled == code || disabled == 0xffff))
                return nullptr;
        }
        return pad.axis(code);
    };
    const bool clickpad = pad.hasProperty(INPUT_PROP_BUTTONPAD)
                          && std::find(quirks.disabledInputProperties.begin(), quirks.disabledInputProperties.end(),
                                       INPUT_PROP_BUTTONPAD) == quirks.disabledInputProperties.end();
    const input_absinfo* pressure = has(ABS_MT_PRESSURE);
    const input_absinfo* major = has(ABS_MT_TOUCH_MAJOR);

    FingerRules rules;
    // Touching by size where the quirks ask for it on a pad that tracks five
    // fingers, else by pressure: in the quirks' range, or about what the
    // Synaptics driver used.
    const bool sizeRange = quirks.touchSizeRange && *quirks.touchSizeRange != QuirkRange{};
    // If the size range is set but the pad has no touch size or too few slots, the choice falls
    // through to pressure.
    if (sizeRange && major && pad.slotCount() >= 5) {
        rules.sizeTouch = FingerRules::Range{.high = quirks.touchSizeRange->upper, .low = quirks.touchSizeRange->lower};
    } else if (pressure && quirks.pressureRange) {
        const QuirkRange& range = *quirks.pressureRange;
        const auto inside = [&](std::int32_t value) { return value >= pressure->minimum && value <= pressure->maximum; };
        // A quirk range that is unset or reaches outside the axis is not replaced by the default
        // percentages: pressureTouch stays empty, and pressure does not tell touching from
        // hovering.
        if (range != QuirkRange{} && inside(range.upper) && inside(range.lower))
            rules.pressureTouch = FingerRules::Range{.high = range.upper, .low = range.lower};
    } else if (pressure) {
        const double span = pressure->maximum - pressure->minimum;
        // On an axis from 0 to 255 a contact touches from 30 and hovers again below 25. The gap
        // keeps a pressure wavering around one value from flipping the state.
        rules.pressureTouch = FingerRules::Range{.high = pressure->minimum + static_cast<std::int32_t>(0.12 * span),
                                                 .low = pressure->minimum + static_cast<std::int32_t>(0.10 * span)};
    }
    rules.distanceHover = has(ABS_MT_DISTANCE) != nullptr;
    if (!external) {
        rules.toolPalm = has(ABS_MT_TOOL_TYPE) != nullptr;
        if (pressure)
            rules.palmPressure = static_cast<std::int32_t>(quirks.palmPressureThreshold.value_or(defaultPalmPressure));
        // Unlike pressure, size has no default threshold: without a positive one from the quirks,
        // no contact becomes a palm by its size.
        if (major && quirks.palmSizeThreshold.value_or(0) > 0)
            rules.palmSize = static_cast<std::int32_t>(*quirks.palmSizeThreshold);
    }
    // Thumbs are told apart on clickpads at least 50 mm high.
    const input_absinfo* y = has(ABS_MT_POSITION_Y);
    // The resolution is tested before it divides, so a pad that doesn't state one gets no thumb
    // areas. A y axis from 0 to 3000 at 40 units a millimetre is 75 mm high and puts the lines at
    // 2550 and 2760.
    if (y && y->resolution > 0 && clickpad && (y->maximum - y->minimum) / y->resolution >= 50) {
        const double height = y->maximum - y->minimum;
        FingerRules::ThumbArea area{.upperLine = y->minimum + static_cast<std::int32_t>(0.85 * height),
                                    .lowerLine = y->minimum + static_cast<std::int32_t>(0.92 * height)};
        // Without these thresholds the fields stay empty and only the two lines are set.
        if (pressure && quirks.thumbPressureThreshold)
            area.pressure = static_cast<std::int32_t>(*quirks.thumbPressureThreshold);
        if (major && quirks.thumbSizeThreshold)
            area.size = static_cast<std::int32_t>(*quirks.thumbSizeThreshold);
        rules.thumbs = area;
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
    // Both states share the plain axes and start with no touches; only `device` also gets the
    // slots' values, so the two differ by what the pad's slots hold and the copy does not show.
    MultiTouchState device = shown;
    for (int slot = 0; slot < std::min(pad.slotCount(), MultiTouchState::maxSlots); ++slot) {
        for (unsigned code = MultiTouchState::firstSlotCode; code <= MultiTouchState::lastSlotCode; ++code) {
            // The tracking id is left at -1, so a finger already resting on the pad is no touch in
            // `device`, though its position and other values are carried over.
            if (code != ABS_MT_TRACKING_ID && pad.axis(code))
                device.setSlotValue(slot, static_cast<std::uint16_t>(code), pad.slotValue(slot, code));
        }
    }
    return std::make_unique<TouchpadForwarder>(cloneFd, geometry(pad), rules, device, shown);
}
