#pragma once

#include "engine/FunctionRef.h"
#include "engine/ScrollSample.h"
#include "platform/linux/evdev/EventSource.h"
#include "platform/linux/evdev/ForwardStatus.h"
#include "platform/linux/evdev/InputFrame.h"
#include "platform/linux/touchpad/ContactEditor.h"
#include "platform/linux/touchpad/CopyQueue.h"
#include "platform/linux/touchpad/FingerRules.h"
#include "platform/linux/touchpad/FlickMomentum.h"
#include "platform/linux/touchpad/MultiTouchState.h"
#include "platform/linux/touchpad/TwoFingerTracker.h"

#include <array>
#include <bitset>
#include <optional>
#include <span>

// Takes a grabbed touchpad's events and writes them to its copy, frame by
// frame, showing the desktop exactly what the scrub leaves it. Two-finger
// gestures become scroll samples for the worker, whose verdict decides what the
// copy shows of the fingers:
// - a gesture outside the scrubbed application passes untouched;
// - while it is being judged, its sideways movement is held back, so the
//   desktop cannot scroll sideways before the decision;
// - once it is a scrub, no finger moves on the copy, no click reaches the
//   desktop, and a lift that the desktop could take for a tap is held back
//   until its tap time has passed. What the pad sends meanwhile waits in
//   order behind the lift (CopyQueue), so a tap, a click or the next gesture
//   reaches the desktop whole, only later.
// A scrubbed flick coasts on (FlickMomentum) until it slows down, anything
// touches the pad, a button goes down, or the worker says stop.
//
// Frames that queued while the tap thread was kept from running reach the
// copy as one: uinput stamps events as they are written, and libinput would
// read a burst of moves microseconds apart as a jump. That one goes out with
// the pad's next frame (or on its own once the pad has been quiet for a
// frame's time), so that the next frame cannot follow it microseconds later
// and read as a jump in its turn.
//
// Threading: one thread (the tap thread). No allocation after construction.
class TouchpadForwarder {
public:
    struct Verdict {
        ContactEditor::Hold hold = ContactEditor::Hold::nothing;
        bool stopCoasting = false;
    };
    using SampleHandler = FunctionRef<Verdict(const ScrollSample&)>;
    using Status = ForwardStatus;

    // libinput takes two fingers lifted within 180 ms of landing for a tap;
    // a lift is held back until this long after the copy showed the last
    // finger land.
    static constexpr double tapWindow = 0.250; // s
    // libinput's tap ends after 1.3 mm of motion. A gesture whose motion was
    // held back from the copy by more than this may not end as a tap there.
    static constexpr double tapMotionMillimetres = 1.0;
    // How long folded moves wait for the pad's next frame: pads report every
    // 7 to 16 ms while a finger is down.
    static constexpr double foldWait = 0.020; // s

    // `device` is what the pad holds now, `shown` what its copy shows (its
    // state when it was made).
    TouchpadForwarder(int cloneFd, TwoFingerTracker::Geometry geometry, const FingerRules& rules,
                      const MultiTouchState& device, const MultiTouchState& shown);

    // Forwards everything the source has now.
    Status readAvailable(EventSource& source, SampleHandler onSample);
    // When onTime() is next due (seconds on the frames' clock), if ever.
    std::optional<double> deadline() const;
    // Does what is due by `now`: a held lift reaches the copy, coasting moves on.
    Status onTime(double now, SampleHandler onSample);
    // A button of another device went down at `time`: coasting ends.
    void stopCoasting(double time, SampleHandler onSample);

private:
    class Writer;

    bool handleFrame(const InputFrame& frame, bool repair, SampleHandler onSample);
    // Writes what is queued, up to a lift that must wait; `now` on the frames' clock.
    bool writeQueued(double now);
    bool writeFrame(std::span<const input_event> events, Writer& writer);
    bool writeFolded(Writer& writer);

    const int clone;
    TwoFingerTracker tracker;
    ContactEditor editor;
    FlickMomentum momentum;
    CopyQueue queue;
    MultiTouchState shownState;  // what the copy shows
    MultiTouchState foldedState; // and what it will show once folded moves are written
    std::span<const input_event> lastMove; // a frame of moves not yet written
    bool movesFolded = false;              // earlier moves are in foldedState
    bool foldWaiting = false;              // they wait for the pad's next frame
    std::optional<double> holdUntil;
    double copyLanding = -tapWindow; // when the copy last showed a touch land
    std::bitset<BTN_TASK - BTN_LEFT + 1> swallowedButtons;
    InputFrame pending;
    bool pendingIsRepair = false;
    std::array<input_event, 2 * InputFrame::capacity> edited{};
};
