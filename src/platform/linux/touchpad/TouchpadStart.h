#pragma once

#include "platform/linux/quirks/DeviceQuirks.h"
#include "platform/linux/touchpad/TouchpadForwarder.h"
#include "platform/linux/touchpad/TouchpadNode.h"

#include <linux/input.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// How a touchpad's copy starts out: the kernel fuzz it carries, and the
// forwarder that knows the pad's size and what its fingers hold now.
namespace TouchpadStart {

// libinput's udev rule moves a touchpad's kernel fuzz into a property and sets
// the kernel's to zero, where a copy would read it; without it the desktop's
// jitter filter stays off for the copy. The fuzz each axis of the copy is to
// be given back (what udev kept, where the kernel now says 0); 0 leaves the
// axis as it is.
std::array<std::int32_t, ABS_CNT> fuzzForCopy(const TouchpadNode& pad,
                                              const std::array<std::int32_t, ABS_CNT>& keptByUdev);

// The pad's units a millimetre; for a pad whose driver gives no resolution,
// what libinput assumes of such a pad: 69 mm wide and 50 mm high.
TwoFingerTracker::Geometry geometry(const TouchpadNode& pad);

// Whether the desktop treats the pad as external, not built in: udev's
// integration ("internal", "external") where it has one, else libinput's
// guess from the bus, the maker and its quirks.
bool isExternal(const TouchpadNode& pad, const std::string& integration, const DeviceQuirks& quirks);

// Which contacts libinput takes for fingers on this pad: its defaults for the
// axes the pad has, changed by its quirks (thresholds, ranges, codes and
// properties it takes away). Palm detection is off on external pads.
FingerRules fingerRules(const TouchpadNode& pad, bool external, const DeviceQuirks& quirks);

// The forwarder to the copy at `cloneFd`, which starts with the pad's absolute
// values but every slot value zero and no touches, whatever the pad's slots
// still hold.
std::unique_ptr<TouchpadForwarder> forwarder(int cloneFd, const TouchpadNode& pad, const FingerRules& rules);

} // namespace TouchpadStart
