/*
 * Turns a touchpad's events into scroll samples, with coasting after a flick, and passes the
 * edited events on to the pad's copy. Events are gathered into frames; each frame is tracked,
 * edited and queued, and the queue is written once the source runs empty. Lifts that could pass
 * for taps and bursts of moves may wait longer, so the caller has to come back at the deadline for
 * them and for the next coasting sample. One state mirrors what the copy was sent, and folded
 * moves go out as the difference from it.
 */
#include "platform/linux/touchpad/TouchpadForwarder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <unistd.h>

namespace {

bool isButton(const input_event& event)
{
    // Only mouse-style buttons, BTN_LEFT (0x110) to BTN_TASK (0x117); BTN_TOUCH and the
    // finger-count keys lie outside and are never swallowed.
    return event.type == EV_KEY && event.code >= BTN_LEFT && event.code <= BTN_TASK;
}

bool pressesAButton(const InputFrame& frame)
{
    const std::span<const input_event> events = frame.view();
    return std::any_of(events.begin(), events.end(), [](const input_event& event) { return isButton(event) && event.value == 1; });
}

input_event synReport()
{
    input_event report{};
    report.type = EV_SYN;
    report.code = SYN_REPORT;
    return report;
}

} // namespace

// Collects what goes to the copy and writes it in as few calls as it can.
class TouchpadForwarder::Writer {
public:
    // Borrows the descriptor. Nothing is flushed on destruction, so events still buffered are lost
    // unless flush() is called first.
    explicit Writer(int fd) : clone(fd) {}

    bool push(const input_event& event)
    {
        buffer[count++] = event;
        // Flushes as soon as the last place is filled, so the next push has room; false means that
        // this flush failed.
        return count < buffer.size() || flush();
    }

    bool flush()
    {
        if (count == 0)
            return true;
        const std::size_t bytes = count * sizeof(input_event);
        // Cleared before writing: events of a failed write are dropped, not sent again.
        count = 0;
        ssize_t written;
        do {
            written = ::write(clone, buffer.data(), bytes);
        } while (written < 0 && errno == EINTR);
        // A short write counts as a failure too.
        return written == static_cast<ssize_t>(bytes);
    }

private:
    const int clone;
    std::array<input_event, 2 * InputFrame::capacity> buffer;
    std::size_t count = 0;
};

// Both states start from what the copy shows, not from the pad, because later differences have to
// be right for the copy's readers.
TouchpadForwarder::TouchpadForwarder(int cloneFd, TwoFingerTracker::Geometry geometry, const FingerRules& rules,
                                     const MultiTouchState& device, const MultiTouchState& shown)
    : clone(cloneFd)
    , tracker(geometry, rules, device)
    , editor(geometry, device, shown)
    , shownState(shown)
    , foldedState(shown)
{
}

TouchpadForwarder::Status TouchpadForwarder::readAvailable(EventSource& source, SampleHandler onSample)
{
    input_event event{};
    std::optional<double> latest;
    bool written = true;
    while (true) {
        const EventSource::Read read = source.next(event);
        if (read == EventSource::Read::empty || read == EventSource::Read::gone) {
            // A frame cut short by a drop whose repair had nothing to add
            // ends here.
            if (pendingIsRepair && pending.count > 0) {
                // Copying the last event gives the closing report its timestamp. There is room for
                // it, as a full frame has already been handed on.
                input_event report = pending.events[pending.count - 1];
                report.type = EV_SYN;
                report.code = SYN_REPORT;
                report.value = 0;
                pending.events[pending.count++] = report;
                // The call stands before `&& written` so that frames are still handled after an
                // earlier failure; the failure is reported at the end.
                written = handleFrame(pending, true, onSample) && written;
                latest = InputFrames::timestamp(pending);
                pending.count = 0;
            }
            pendingIsRepair = false;
            // Written once the pad has nothing more: what came in together
            // goes out together.
            written = (!latest || writeQueued(*latest)) && written;
            if (read == EventSource::Read::gone)
                return Status::vanished;
            return written ? Status::drained : Status::cloneBroken;
        }
        if (read == EventSource::Read::event && event.type == EV_SYN && event.code == SYN_DROPPED) {
            // What is pending came before the drop and libevdev counts it as
            // said (its repair leaves out a release it already handed out):
            // the repair completes the frame.
            pendingIsRepair = true;
            continue;
        }
        // One repaired event marks the whole frame as a repair.
        pendingIsRepair = pendingIsRepair || read == EventSource::Read::repair;
        pending.events[pending.count++] = event;
        if ((event.type == EV_SYN && event.code == SYN_REPORT) || pending.full()) {
            written = handleFrame(pending, pendingIsRepair, onSample) && written;
            latest = InputFrames::timestamp(pending);
            pending.count = 0;
            pendingIsRepair = false;
        }
    }
}

std::optional<double> TouchpadForwarder::deadline() const
{
    if (momentum.coasting())
        return holdUntil ? std::min(*holdUntil, momentum.deadline()) : momentum.deadline();
    return holdUntil;
}

TouchpadForwarder::Status TouchpadForwarder::onTime(double now, SampleHandler onSample)
{
    // `now` has to be on the clock of the pad's event timestamps, from which holdUntil is
    // reckoned.
    if (holdUntil && now >= *holdUntil && !writeQueued(now))
        return Status::cloneBroken;
    if (momentum.coasting() && now >= momentum.deadline()) {
        if (onSample(momentum.next(now)).stopCoasting)
            momentum.stop(now);
    }
    return Status::drained;
}

void TouchpadForwarder::stopCoasting(double time, SampleHandler onSample)
{
    if (const std::optional<ScrollSample> end = momentum.stop(time))
        onSample(*end);
}

bool TouchpadForwarder::handleFrame(const InputFrame& frame, bool repair, SampleHandler onSample)
{
    const double time = InputFrames::timestamp(frame);
    const int before = tracker.touchesDown();
    const std::optional<ScrollSample> sample = tracker.handle(frame, repair);
    const int after = tracker.touchesDown();
    // Judged on the touch set that this frame may end.
    const bool scrubbed = editor.currentHold() == ContactEditor::Hold::everything;
    // The copy showed less motion than the fingers made, so a long stroke may look to the desktop
    // like a touch that stayed in place: a tap.
    const bool mayLookLikeTap = scrubbed || editor.heldBackMillimetres() >= tapMotionMillimetres;

    if (after > before || pressesAButton(frame))
        stopCoasting(time, onSample);
    // Comes after the hold was read above and before the edit below, so that this frame already
    // shows the real positions.
    if (after != before)
        editor.startTouchSet();
    if (sample) {
        const Verdict verdict = onSample(*sample);
        if (sample->phase == ScrollPhase::began || sample->phase == ScrollPhase::changed) {
            // Takes effect in this same frame, which is edited further down.
            editor.hold(verdict.hold);
            momentum.track(*sample);
        } else if (sample->phase == ScrollPhase::ended && scrubbed && after < before && !repair) {
            // A repair's lift is the kernel's loss, not a flick.
            momentum.launch(time);
        }
        // Also cancels a coast launched just above. The closing sample is dropped, unlike in
        // stopCoasting(), which hands it on.
        if (verdict.stopCoasting)
            momentum.stop(time);
    }

    // `scrubbed` still covers the frame in which a change of fingers has just ended the hold.
    const bool swallowPresses = scrubbed || editor.currentHold() == ContactEditor::Hold::everything;
    std::size_t count = 0;
    editor.edit(frame, [&](const input_event& event) {
        if (isButton(event)) {
            const std::size_t bit = event.code - BTN_LEFT;
            if (event.value == 1 && swallowPresses) {
                swallowedButtons.set(bit);
                return;
            }
            // A swallowed press takes its release with it, even when the hold is long over;
            // otherwise the copy would get a release without a press.
            if (event.value == 0 && swallowedButtons.test(bit)) {
                swallowedButtons.reset(bit);
                return;
            }
        }
        edited[count++] = event;
    });
    const std::span<const input_event> out(edited.data(), count);
    const bool lands = after > before;
    const bool mayBeATap = after < before && mayLookLikeTap && !repair;
    if (queue.push(out, lands, mayBeATap))
        return true;
    // Full: nothing may be lost, so whatever waits goes now.
    const bool written = writeQueued(std::numeric_limits<double>::infinity());
    // Infinite time outlasts every tap hold and rules out the fold wait, so the queue has been
    // emptied before this second try.
    return queue.push(out, lands, mayBeATap) && written;
}

bool TouchpadForwarder::writeQueued(double now)
{
    Writer writer(clone);
    bool written = true;
    holdUntil.reset();
    while (!queue.empty()) {
        const CopyQueue::Frame& frame = queue.front();
        // Counted from when the copy got the landing, not the pad. If a landing and its lift are
        // read together at 5.0 s, the landing goes out at once and the lift waits until 5.0 +
        // tapWindow.
        if (frame.mayBeATap && now < copyLanding + tapWindow) {
            holdUntil = copyLanding + tapWindow;
            break;
        }
        // With moves A, B and C queued, A is kept in lastMove, B pushes A into foldedState, and C
        // pushes B. A lone move stays unfolded and is later written as it came.
        if (frame.motionOnly) {
            // Held back until the next frame shows whether more moves follow.
            if (!lastMove.empty()) {
                for (const input_event& event : lastMove)
                    foldedState.apply(event);
                movesFolded = true;
            }
            lastMove = frame.events;
        } else {
            // Earlier moves go first, so that a landing, lift or key never overtakes them.
            written = writeFolded(writer) && written;
            written = writeFrame(frame.events, writer) && written;
            if (frame.lands)
                copyLanding = now;
        }
        queue.pop();
    }
    // A fold waits only once: the next call finds foldWaiting set and writes it, together with any
    // moves that came since. The earlier of this wait and a tap hold becomes the deadline.
    if (movesFolded && !foldWaiting && std::isfinite(now)) {
        // Kept in foldedState alone: the queue's spans do not outlive compact().
        for (const input_event& event : lastMove)
            foldedState.apply(event);
        lastMove = {};
        foldWaiting = true;
        holdUntil = std::min(holdUntil.value_or(now + foldWait), now + foldWait);
    } else {
        written = writeFolded(writer) && written;
    }
    queue.compact();
    return writer.flush() && written;
}

bool TouchpadForwarder::writeFrame(std::span<const input_event> events, Writer& writer)
{
    bool written = true;
    for (const input_event& event : events) {
        shownState.apply(event);
        written = writer.push(event) && written;
    }
    // With nothing folded the two states must be equal, or the next fold would start from old
    // values.
    foldedState = shownState;
    return written;
}

bool TouchpadForwarder::writeFolded(Writer& writer)
{
    foldWaiting = false;
    const std::span<const input_event> move = lastMove;
    lastMove = {};
    if (!movesFolded)
        return move.empty() || writeFrame(move, writer);
    movesFolded = false;
    for (const input_event& event : move)
        foldedState.apply(event);
    bool written = true;
    bool changed = false;
    foldedState.writeChangesSince(shownState, [&](std::uint16_t type, std::uint16_t code, std::int32_t value) {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        written = writer.push(event) && written;
        changed = true;
    });
    // Moves that cancel out, such as X going 100, 105, 100, leave no difference, and then not even
    // a report is sent.
    if (changed)
        written = writer.push(synReport()) && written;
    shownState = foldedState;
    return written;
}
