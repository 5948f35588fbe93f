#pragma once

#include <cstdint>

// Which process owns the window under the pointer: a scroll's target process.
//
// Threading: asked on the tap thread, once per gesture up for admission. An
// implementation answers within about a millisecond, and answers 0 ("unknown",
// never compared with the front application) whenever it cannot tell in time.
class PointerTarget {
public:
    virtual ~PointerTarget() = default;

    virtual std::int32_t processUnderPointer() = 0;
};
