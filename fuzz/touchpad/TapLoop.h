#pragma once

#include "CopyReader.h"
#include "ScriptedSource.h"
#include "SimulatedPad.h"
#include "engine/ScrubTracker.h"
#include "platform/linux/touchpad/TouchpadForwarder.h"

#include <memory>
#include <optional>

// The tap thread's loop around one touchpad's forwarder, on a clock of its
// own: it wakes when the pad's events arrive or a deadline of the forwarder's
// comes, reads what the pad has, and then calls onTime if something is due.
// The scrub engine answers the forwarder's samples as the worker does. After
// every call the desktop reads the copy; a call that allocates, fails, or
// leaves a deadline that never moves on is a fault.
class TapLoop {
public:
    TapLoop(const SimulatedPad& pad, const ScriptedSource& reported);
    ~TapLoop();
    TapLoop(const TapLoop&) = delete;
    TapLoop& operator=(const TapLoop&) = delete;

    // Whether the gesture is in the scrubbed application, and whether flicks coast.
    bool inHost = true;
    bool momentum = false;

    double now() const { return clock; }
    // The loop wakes at `wake` to events that reached the node from `arrival`
    // on: first whatever fell due before they came, then the events.
    void read(ScriptedSource& source, double arrival, double wake);
    // Nothing comes from the pad until `until`.
    void passTime(double until);
    // Lets every deadline pass, however far off.
    void settle();
    bool idle() const { return !forwarder->deadline(); }
    const CopyReader& copy() const { return reader; }

private:
    TouchpadForwarder::Verdict judge(const ScrollSample& sample);
    void onTime();
    template <typename Call>
    void call(const char* what, Call&& forward);

    int clone[2] = {-1, -1};
    ScrubTracker engine;
    std::unique_ptr<TouchpadForwarder> forwarder;
    CopyReader reader;
    double clock = 0;
};
