#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// A range as libinput's quirks give it: touches above `upper` begin, touches
// below `lower` end. AttrPressureRange=none reads as 0:0, which libinput takes
// as "pressure means nothing on this device".
struct QuirkRange {
    std::int32_t upper = 0;
    std::int32_t lower = 0;

    bool operator==(const QuirkRange&) const = default;
};

// What libinput's quirks files say of one device; absent where they say nothing.
struct DeviceQuirks {
    std::optional<QuirkRange> pressureRange;             // AttrPressureRange=high:low
    std::optional<QuirkRange> touchSizeRange;            // AttrTouchSizeRange=high:low
    std::optional<std::uint32_t> palmPressureThreshold;  // AttrPalmPressureThreshold
    std::optional<std::uint32_t> palmSizeThreshold;      // AttrPalmSizeThreshold
    std::optional<std::uint32_t> thumbPressureThreshold; // AttrThumbPressureThreshold
    std::optional<std::uint32_t> thumbSizeThreshold;     // AttrThumbSizeThreshold
    bool appleTouchpad = false;                          // ModelAppleTouchpad=1
    bool invertHorizontalScrolling = false;              // ModelInvertHorizontalScrolling=1
    // AttrEventCodeDisable / AttrEventCode (+/- forms) and AttrInputPropDisable / AttrInputProp, resolved:
    // codes and properties libinput takes away from the device (type, code pairs; property numbers).
    std::vector<std::pair<std::uint16_t, std::uint16_t>> disabledEventCodes; // a type alone (EV_ABS) disables every code of it: code 0xffff
    std::vector<std::uint16_t> disabledInputProperties;

    bool operator==(const DeviceQuirks&) const = default;
};
