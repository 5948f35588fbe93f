/*
 * Builds a pointer's wheel reading from its quirks, gathering the disabled relative codes into the
 * set of codes left unread.
 */
#include "platform/linux/input/WheelReading.h"

namespace {

// How DeviceQuirks spells "every code of the type".
constexpr std::uint16_t everyCode = 0xffff;

} // namespace

WheelReading WheelReading::fromQuirks(const DeviceQuirks& quirks)
{
    WheelReading reading{.horizontalInverted = quirks.invertHorizontalScrolling, .unreadCodes = {}};
    for (const auto& [type, code] : quirks.disabledEventCodes) {
        if (type != EV_REL)
            continue;
        // Tested before the range check, which everyCode would fail; other codes from REL_CNT up
        // are ignored.
        if (code == everyCode)
            reading.unreadCodes.set();
        else if (code < REL_CNT)
            reading.unreadCodes.set(code);
    }
    return reading;
}
