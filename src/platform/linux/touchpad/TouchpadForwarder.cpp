#include "platform/linux/touchpad/TouchpadForwarder.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

bool isButton(const input_event& event)
{
    return event.type == EV_KEY && event.code >= BTN_LEFT && event.code <= BTN_TASK;
}

} // namespace

// Collects what goes to the copy and writes it in as few calls as it can.
class TouchpadForwarder::Writer {
public:
    explicit Writer(int fd) : clone(fd) {}

    bool push(const input_event& event)
    {
        buffer[count++] = event;
        return count < buffer.size() || flush();
    }

    bool flush()
    {
        if (count == 0)
            return true;
        const std::size_t bytes = count * sizeof(input_event);
        count = 0;
        ssize_t written;
        do {
            written = ::write(clone, buffer.data(), bytes);
        } while (written < 0 && errno == EINTR);
        return written == static_cast<ssize_t>(bytes);
    }

private:
    const int clone;
    std::array<input_event, 2 * InputFrame::capacity> buffer;
    std::size_t count = 0;
};

TouchpadForwarder::TouchpadForwarder(int cloneFd, TwoFingerTracker::Geometry geometry, const MultiTouchState& device,
                                     const MultiTouchState& shown)
    : clone(cloneFd)
    , tracker(geometry, device)
    , editor(geometry, device, shown)
    , shownState(shown)
    , intendedState(shown)
{
}

TouchpadForwarder::Status TouchpadForwarder::readAvailable(EventSource& source, SampleHandler onSample)
{
    input_event event{};
    while (true) {
        switch (source.next(event)) {
        case EventSource::Read::empty:
            return Status::drained;
        case EventSource::Read::gone:
            return Status::vanished;
        case EventSource::Read::repair:
        case EventSource::Read::event:
            if (event.type == EV_SYN && event.code == SYN_DROPPED) {
                // What is pending is incomplete; the repair that follows is a
                // frame of what changed meanwhile and goes the same way.
                pending.count = 0;
                continue;
            }
            pending.events[pending.count++] = event;
            if ((event.type == EV_SYN && event.code == SYN_REPORT) || pending.full()) {
                const bool written = handleFrame(pending, onSample);
                pending.count = 0;
                if (!written)
                    return Status::cloneBroken;
            }
            break;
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
    if (holdUntil && now >= *holdUntil && !releaseHeldFrames())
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

bool TouchpadForwarder::handleFrame(const InputFrame& frame, SampleHandler onSample)
{
    const double time = InputFrames::timestamp(frame);
    if (holdUntil && time >= *holdUntil && !releaseHeldFrames())
        return false;

    const int before = tracker.fingersDown();
    const std::optional<ScrollSample> sample = tracker.handle(frame);
    const int after = tracker.fingersDown();
    // Judged on the touch set that this frame may end.
    const bool scrubbed = editor.currentHold() == ContactEditor::Hold::everything;
    const bool mayLookLikeTap = scrubbed || editor.heldBackMillimetres() >= tapMotionMillimetres;

    if (after > before) {
        lastLanding = time;
        stopCoasting(time, onSample);
    }
    if (after != before)
        editor.startTouchSet();
    if (sample) {
        const Verdict verdict = onSample(*sample);
        if (sample->phase == ScrollPhase::began || sample->phase == ScrollPhase::changed) {
            editor.hold(verdict.hold);
            momentum.track(*sample);
        } else if (sample->phase == ScrollPhase::ended && scrubbed && after < before) {
            momentum.launch(time);
        }
        if (verdict.stopCoasting)
            momentum.stop(time);
    }
    if (after < before && mayLookLikeTap && !holdUntil && time < lastLanding + tapWindow) {
        holdUntil = lastLanding + tapWindow;
        intendedState = shownState;
    }

    const bool swallowPresses = scrubbed || editor.currentHold() == ContactEditor::Hold::everything;
    Writer writer(clone);
    bool written = true;
    editor.edit(frame, [&](const input_event& event) {
        if (isButton(event)) {
            const std::size_t bit = event.code - BTN_LEFT;
            if (event.value == 1 && swallowPresses) {
                swallowedButtons.set(bit);
                return;
            }
            if (event.value == 0 && swallowedButtons.test(bit)) {
                swallowedButtons.reset(bit);
                return;
            }
        }
        written = forward(event, writer) && written;
    });
    return writer.flush() && written;
}

bool TouchpadForwarder::forward(const input_event& event, Writer& writer)
{
    if (holdUntil) {
        intendedState.apply(event);
        return true;
    }
    shownState.apply(event);
    return writer.push(event);
}

bool TouchpadForwarder::releaseHeldFrames()
{
    holdUntil.reset();
    Writer writer(clone);
    bool written = true;
    intendedState.writeChangesSince(shownState, [&](std::uint16_t type, std::uint16_t code, std::int32_t value) {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        written = writer.push(event) && written;
    });
    input_event report{};
    report.type = EV_SYN;
    report.code = SYN_REPORT;
    written = writer.push(report) && written;
    shownState = intendedState;
    return writer.flush() && written;
}
