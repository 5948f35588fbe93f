#pragma once

#include <cstdint>
#include <optional>

// Which contacts on a pad libinput takes for fingers when it decides that two
// fingers scroll: a contact that hovers, a palm, or a thumb resting at the
// bottom of the pad is on the pad but is no finger there, and Brisko counts as
// the desktop counts. Read in libinput's evdev-mt-touchpad.c (pressure-based
// touch detection, palm detection) and evdev-mt-touchpad-thumb.c; the rules
// that need timers or other devices (typing, the trackpoint, edges) never
// change a count of two and are left out.
//
// Threading: a value.
struct FingerRules {
    // A contact touches once its pressure (or size) reaches `high` and hovers
    // again below `low`.
    struct Range {
        std::int32_t high = 0;
        std::int32_t low = 0;
    };
    // Thumb detection, on clickpads at least 50 mm high: the pad's y units
    // below which the thumb areas lie.
    struct ThumbArea {
        std::int32_t upperLine = 0; // 85 % of the height: a thumb is kept here
        std::int32_t lowerLine = 0; // 92 %: whatever rests here is a thumb
        std::optional<std::int32_t> pressure;
        std::optional<std::int32_t> size;
    };

    // How the pad tells touching from hovering: by pressure, by the touch's
    // size (where libinput's quirks say so, instead of pressure), by distance,
    // or not at all (every contact touches).
    std::optional<Range> pressureTouch;
    std::optional<Range> sizeTouch;
    // The pad reports ABS_MT_DISTANCE: a contact above the surface hovers.
    bool distanceHover = false;
    // Palm detection is off on external pads.
    bool toolPalm = false;                     // ABS_MT_TOOL_TYPE's MT_TOOL_PALM
    std::optional<std::int32_t> palmPressure; // above it, a palm for the rest of the touch
    std::optional<std::int32_t> palmSize;     // touch major or minor above it, likewise
    std::optional<ThumbArea> thumbs;
};
