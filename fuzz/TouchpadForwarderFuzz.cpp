// Drives the touchpad forwarder with a touchpad's stream made from the input
// (touchpad/PadScript.h says how) and the scrub engine judging its gestures,
// and aborts on anything in the copy that libinput could not take.

#include "touchpad/PadScript.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PadScript script({data, size});
    script.run();
    return 0;
}
