#pragma once

#include "engine/ScrollSample.h"
#include "platform/linux/evdev/InputFrame.h"
#include "platform/linux/touchpad/MultiTouchState.h"

#include <array>
#include <cstdint>
#include <optional>

// Turns a touchpad's raw multi-touch frames into the scroll samples of a
// two-finger gesture, as a Mac trackpad reports them: may-begin when two
// fingers rest, began and changed while they move, ended (or cancelled, when
// they never moved) when the count leaves two or a button goes down.
//
// Threading: one thread (the tap thread). No allocation; fixed state.
class TwoFingerTracker {
public:
    // The pad's geometry: units per millimetre of each axis (the kernel's
    // resolution; 0 where the driver gives none).
    struct Geometry {
        int xUnitsPerMillimetre = 0;
        int yUnitsPerMillimetre = 0;
    };

    // The engine counts trackpad travel in points (10 points a frame at speed
    // 1×). At 4 points a millimetre a frame is 2.5 mm of finger travel, and
    // the engine's 6-point decision comes after 1.5 mm: about where libinput
    // itself decides that two fingers scroll, so the decision is made before
    // the desktop scrolls.
    static constexpr double pointsPerMillimetre = 4.0;
    // libinput throws away a contact's step longer than this in a 12 ms frame
    // ("Touch jump detected"); so does the tracker.
    static constexpr double jumpMillimetresPer12ms = 20.0;
    static constexpr int maxSlots = 16;

    // Starts from what the pad's slots hold now (`device`): a finger landing
    // where its slot's last touch was brings no position of its own.
    explicit TwoFingerTracker(Geometry geometry, const MultiTouchState& device = {});

    // The sample this frame makes, if any. Time is the frame's own timestamp.
    std::optional<ScrollSample> handle(const InputFrame& frame);
    // Fingers on the pad after the last frame.
    int fingersDown() const;

private:
    struct Contact {
        bool down = false;
        bool moved = false;  // its position changed in this frame
        bool placed = false; // a position is known since it went down
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t lastX = 0;
        std::int32_t lastY = 0;
    };

    std::optional<ScrollSample> endGesture(double time);

    const Geometry geometry;
    std::array<Contact, maxSlots> contacts{};
    int slot = 0;
    int toolFingers = 0; // from BTN_TOOL_*: pads that track fewer fingers than they sense
    bool buttonDown = false;
    double lastFrameTime = 0;
    bool twoFingersLastFrame = false;
    bool gestureOpen = false; // may-begin sent
    bool moving = false;      // began sent
};
