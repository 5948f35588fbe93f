#pragma once

#include <cstdint>

// Which process owns the window under the pointer: a scroll's target process.
//
// Threading: asked on the tap thread, once per gesture up for admission; an
// implementation answers from what it already knows and never waits on a
// round trip. 0 means the desktop cannot tell at all (and the panel says
// so): it is not compared with the front application. A desktop that can tell
// but has no answer yet, or finds no client's window there, answers
// notAnyProcess, which is no front application's, so the gesture passes.
class PointerTarget {
public:
    static constexpr std::int32_t notAnyProcess = -1;

    virtual ~PointerTarget() = default;

    virtual std::int32_t processUnderPointer() = 0;
};
