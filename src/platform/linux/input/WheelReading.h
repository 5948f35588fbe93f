#pragma once

#include "platform/linux/quirks/DeviceQuirks.h"

#include <linux/input.h>

#include <bitset>

// How the desktop reads one wheel pointer's scrolling, where libinput's quirks
// make it read the kernel's codes otherwise: a side wheel that the kernel
// reports turned round (Logitech's MX Master family) scrolls the other way,
// and a code the quirks take away from the device is never read. Brisko's
// steps follow what the user sees the desktop scroll.
struct WheelReading {
    bool horizontalInverted = false;
    std::bitset<REL_CNT> unreadCodes;

    static WheelReading fromQuirks(const DeviceQuirks& quirks);

    bool reads(unsigned code) const { return code < REL_CNT && !unreadCodes.test(code); }
};
