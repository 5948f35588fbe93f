/*
 * Plays the event loop round the forwarder on a clock of its own, which moves only forward and
 * never waits for real time. read() and passTime() decide when the forwarder runs; call() wraps
 * each run, lets judge() answer its scroll samples, and then has the reader check what was written
 * to the pipe. The copy is therefore checked after every single call, not just at the end of a
 * step.
 */
#include "TapLoop.h"

#include "AllocationCounter.h"
#include "Trace.h"
#include "Violation.h"
#include "platform/linux/touchpad/TouchpadStart.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// A copy made by TouchpadStart: the pad's single-touch position, no touches
// and every slot value zero.
PadState freshCopy(const PadState& pad)
{
    PadState copy;
    copy.x = pad.x;
    copy.y = pad.y;
    return copy;
}

// Calls at one time before the loop counts the forwarder as stuck on a deadline.
constexpr int stuckCalls = 8;
// Coasting decays within seconds; a deadline further on never ends.
constexpr double longestSettling = 60.0; // s

} // namespace

TapLoop::TapLoop(const SimulatedPad& pad, const ScriptedSource& reported)
    : reader(reported, freshCopy(pad.state()))
{
    // Non-blocking, so that draining the pipe ends when it is empty instead of waiting for a
    // writer in this same thread.
    if (::pipe2(clone, O_NONBLOCK | O_CLOEXEC) != 0)
        violation("no pipe for the copy");
    forwarder = TouchpadStart::forwarder(clone[1], pad, TouchpadStart::fingerRules(pad, false, DeviceQuirks{}));
}

TapLoop::~TapLoop()
{
    ::close(clone[0]);
    ::close(clone[1]);
}

// Builds the tuning anew for each sample, so a change of `momentum` or `inHost` takes effect from
// the next one. Coasting is told to stop when a sample has a momentum phase while coasting is off
// or the gesture is outside the application.
TouchpadForwarder::Verdict TapLoop::judge(const ScrollSample& sample)
{
    ScrubTuning tuning;
    tuning.momentum = momentum;
    const ScrubResult result = engine.handle(sample, tuning, [this] { return inHost; });
    const ContactEditor::Hold hold = result.action == EventAction::consume ? ContactEditor::Hold::everything
                                     : result.action == EventAction::stripHorizontal
                                         ? ContactEditor::Hold::horizontal
                                         : ContactEditor::Hold::nothing;
    return {.hold = hold, .stopCoasting = sample.momentumPhase != 0 && (!momentum || !inHost)};
}

template <typename Call>
void TapLoop::call(const char* what, Call&& forward)
{
    // Only the forwarder's run is counted, with judge() and the engine inside it; draining the
    // pipe comes after the second count.
    const std::size_t before = AllocationCounter::count();
    const TouchpadForwarder::Status status = forward([this](const ScrollSample& sample) { return judge(sample); });
    const std::size_t allocations = AllocationCounter::count() - before;
    if (allocations > 0)
        violation("%s called operator new %zu times", what, allocations);
    if (status != TouchpadForwarder::Status::drained)
        violation("%s did not end drained", what);
    reader.readFrom(clone[0]);
}

void TapLoop::onTime()
{
    Trace::note("loop onTime %.6f", clock);
    call("onTime", [this](TouchpadForwarder::SampleHandler onSample) { return forwarder->onTime(clock, onSample); });
}

void TapLoop::read(ScriptedSource& source, double arrival, double wake)
{
    // The loop takes events at once, so it serves a deadline at the events'
    // own time after them.
    passTime(std::nextafter(arrival, 0.0));
    // Events that queued up while the loop was busy are read at the last one's time, though
    // deadlines were served only up to just before the first.
    clock = std::max(clock, wake);
    Trace::note("loop readAvailable %.6f", clock);
    call("readAvailable",
         [&](TouchpadForwarder::SampleHandler onSample) { return forwarder->readAvailable(source, onSample); });
    if (source.pending())
        violation("readAvailable left events unread");
    // A deadline that fell due while the loop was busy is served now, after the events.
    if (const std::optional<double> due = forwarder->deadline(); due && *due <= clock)
        onTime();
}

void TapLoop::passTime(double until)
{
    int stuck = 0;
    while (const std::optional<double> due = forwarder->deadline()) {
        if (*due > until)
            break;
        // Counts calls in a row that find the deadline no later than the clock. A few are allowed,
        // as one call may leave more work due at once; a deadline still ahead resets the count.
        stuck = *due <= clock ? stuck + 1 : 0;
        if (stuck > stuckCalls)
            violation("the deadline %.6f stays due after %d calls of onTime at %.6f", *due, stuckCalls, clock);
        clock = std::max(clock, *due);
        onTime();
    }
    // `until` may already be past, and the clock must not go back.
    clock = std::max(clock, until);
}

void TapLoop::settle()
{
    const double start = clock;
    while (const std::optional<double> due = forwarder->deadline()) {
        // Measured from the start, not from the last deadline, so a chain of short deadlines that
        // keeps renewing itself is caught as well as a single distant one.
        if (*due > start + longestSettling)
            violation("a deadline %.1f s after the pad came to rest", *due - start);
        passTime(*due);
    }
}
