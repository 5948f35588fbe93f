#pragma once

#include "engine/ScrollSample.h"
#include "platform/linux/evdev/InputFrame.h"
#include "platform/linux/touchpad/FingerClassifier.h"
#include "platform/linux/touchpad/FingerRules.h"
#include "platform/linux/touchpad/MultiTouchState.h"
#include "platform/linux/touchpad/PadContact.h"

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
    // resolution; 0 where the driver gives none), and how many touches it
    // tracks in slots (it may sense more, and say so through BTN_TOOL_*).
    struct Geometry {
        int xUnitsPerMillimetre = 0;
        int yUnitsPerMillimetre = 0;
        int slotCount = 2;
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
    // where its slot's last touch was brings no position of its own, nor any
    // other value that did not change.
    explicit TwoFingerTracker(Geometry geometry, const FingerRules& rules = {}, const MultiTouchState& device = {});

    // The sample this frame makes, if any. Time is the frame's own timestamp.
    // A repair after the kernel dropped events moves nothing: what changed
    // meanwhile is no gesture's travel.
    std::optional<ScrollSample> handle(const InputFrame& frame, bool repair = false);
    // Fingers on the pad after the last frame, as libinput counts them for
    // two-finger scrolling: no palm, no resting thumb, nothing hovering.
    int fingersDown() const;
    // Everything touching the pad after the last frame, palms and thumbs too:
    // the count whose every change makes libinput start each touch's motion
    // afresh.
    int touchesDown() const;

private:
    struct Motion {
        bool moved = false;  // its position changed in this frame
        bool placed = false; // a position is known since it went down
        std::int32_t lastX = 0;
        std::int32_t lastY = 0;
    };

    void read(const input_event& event);
    std::optional<ScrollSample> endGesture(double time);

    const Geometry geometry;
    FingerClassifier classifier;
    std::array<PadContact, maxSlots> contacts{};
    std::array<Motion, maxSlots> motion{};
    int slot = 0;
    int toolFingers = 0; // from BTN_TOOL_*: pads that track fewer fingers than they sense
    bool buttonDown = false;
    double lastFrameTime = 0;
    int fingersLastFrame = 0;
    bool gestureOpen = false; // may-begin sent
    bool moving = false;      // began sent
};
