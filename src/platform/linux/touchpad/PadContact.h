#pragma once

#include <cstdint>

// One slot of a multi-touch pad as the two-finger tracker follows it: what the
// pad last said of it (slot values persist from touch to touch, as the kernel
// sends only what changed) and what libinput would make of the touch in it.
//
// Threading: a value.
struct PadContact {
    // The pad's word.
    bool down = false;   // the slot holds a touch (a tracking id)
    bool landed = false; // it got that touch in the last frame
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t pressure = 0;
    std::int32_t distance = 0;
    std::int32_t toolType = 0;
    std::int32_t major = 0;
    std::int32_t minor = 0;

    // libinput's view, kept by FingerClassifier.
    bool touching = false;   // down, and not hovering above the surface
    bool palm = false;       // a palm for the rest of the touch (pressure or size)
    double touchedAt = 0;    // when it started touching
    std::int32_t startX = 0; // where it was when the fingers last changed
    std::int32_t startY = 0;
};
