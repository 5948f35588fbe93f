#pragma once

#include <linux/input.h>

#include <cstdint>

// With BRISKO_FUZZ_TRACE set, prints what the pad hands the forwarder, what
// the forwarder writes to the copy and when the loop calls it, to read what
// led to a fault: run the target on the input it saved.
namespace Trace {

void event(const char* side, const input_event& event);
// The code's name, for the codes a touchpad sends.
const char* name(std::uint16_t type, std::uint16_t code);
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Trace
