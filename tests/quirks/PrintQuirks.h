#pragma once

#include "platform/linux/quirks/DeviceQuirks.h"

#include <ostream>

// A failed comparison shows what the quirks say, not their bytes.
inline void PrintTo(const DeviceQuirks& q, std::ostream* out)
{
    const auto range = [&](const char* name, const std::optional<QuirkRange>& r) {
        if (r)
            *out << name << '=' << r->upper << ':' << r->lower << ' ';
    };
    const auto count = [&](const char* name, const std::optional<std::uint32_t>& c) {
        if (c)
            *out << name << '=' << *c << ' ';
    };
    *out << "{ ";
    range("pressureRange", q.pressureRange);
    range("touchSizeRange", q.touchSizeRange);
    count("palmPressureThreshold", q.palmPressureThreshold);
    count("palmSizeThreshold", q.palmSizeThreshold);
    count("thumbPressureThreshold", q.thumbPressureThreshold);
    count("thumbSizeThreshold", q.thumbSizeThreshold);
    *out << "appleTouchpad=" << q.appleTouchpad << " invertHorizontalScrolling=" << q.invertHorizontalScrolling;
    *out << " disabledEventCodes=[";
    for (const auto& [type, code] : q.disabledEventCodes)
        *out << ' ' << type << ':' << code;
    *out << " ] disabledInputProperties=[";
    for (const std::uint16_t property : q.disabledInputProperties)
        *out << ' ' << property;
    *out << " ] }";
}
