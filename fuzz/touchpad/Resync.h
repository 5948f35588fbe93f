#pragma once

#include "PadState.h"
#include "engine/FunctionRef.h"

#include <cstdint>

// The events libevdev makes up after a SYN_DROPPED, to bring a reader that
// knows `known` to the device's `device` (libevdev's sync_state). Touches that
// ended or were replaced during the drop end in a frame of their own first,
// with BTN_TOOL_* counting the touches left; a second frame has the keys that
// changed, ABS_X/ABS_Y, then each changed slot's values in code order, so a
// new touch's position comes before its tracking id.
//
// One difference: libevdev names the kernel's current slot last only if it
// differs from the last slot the repair named, taken as slot 0 when it named
// none, so a reader can be left on another slot than the kernel. Here the
// comparison is with the slot the reader is on, so that whatever goes wrong
// afterwards is the forwarder's doing.
namespace Resync {

void write(const PadState& known, const PadState& device,
           FunctionRef<void(std::uint16_t type, std::uint16_t code, std::int32_t value)> sink);

} // namespace Resync
