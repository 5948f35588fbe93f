#include "AllocationCounter.h"

#include "engine/ScrubTracker.h"
#include "platform/linux/touchpad/TouchpadForwarder.h"
#include "platform/linux/touchpad/TwoFingerTracker.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

input_event event(std::uint16_t type, std::uint16_t code, std::int32_t value, int milliseconds = 0)
{
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    e.input_event_sec = milliseconds / 1000;
    e.input_event_usec = (milliseconds % 1000) * 1000;
    return e;
}

InputFrame frameOf(std::initializer_list<input_event> events, int milliseconds)
{
    InputFrame frame;
    for (const input_event& e : events)
        frame.events[frame.count++] = e;
    frame.events[frame.count++] = event(EV_SYN, SYN_REPORT, 0, milliseconds);
    return frame;
}

// A two-finger sideways swipe as a pad reports it every 12 ms, both slots
// moving each frame, fed over and over: landing, moving and lifting all run.
std::vector<InputFrame> swipe()
{
    std::vector<InputFrame> frames;
    int ms = 0;
    frames.push_back(frameOf({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_TRACKING_ID, 1),
                              event(EV_ABS, ABS_MT_POSITION_X, 3000), event(EV_ABS, ABS_MT_POSITION_Y, 2000),
                              event(EV_ABS, ABS_MT_SLOT, 1), event(EV_ABS, ABS_MT_TRACKING_ID, 2),
                              event(EV_ABS, ABS_MT_POSITION_X, 3400), event(EV_ABS, ABS_MT_POSITION_Y, 2000),
                              event(EV_KEY, BTN_TOUCH, 1), event(EV_KEY, BTN_TOOL_DOUBLETAP, 1)},
                             ms));
    for (int i = 1; i <= 30; ++i) {
        ms += 12;
        frames.push_back(frameOf({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_POSITION_X, 3000 - 15 * i),
                                  event(EV_ABS, ABS_MT_POSITION_Y, 2000 + i), event(EV_ABS, ABS_MT_SLOT, 1),
                                  event(EV_ABS, ABS_MT_POSITION_X, 3400 - 15 * i),
                                  event(EV_ABS, ABS_MT_POSITION_Y, 2000 + i), event(EV_MSC, MSC_TIMESTAMP, ms * 1000)},
                                 ms));
    }
    ms += 12;
    frames.push_back(frameOf({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_TRACKING_ID, -1),
                              event(EV_ABS, ABS_MT_SLOT, 1), event(EV_ABS, ABS_MT_TRACKING_ID, -1),
                              event(EV_KEY, BTN_TOUCH, 0), event(EV_KEY, BTN_TOOL_DOUBLETAP, 0)},
                             ms));
    return frames;
}

void BM_TwoFingerTrackerSwipe(benchmark::State& state)
{
    const std::vector<InputFrame> frames = swipe();
    TwoFingerTracker tracker({.xUnitsPerMillimetre = 40, .yUnitsPerMillimetre = 40});
    std::size_t next = 0;
    const std::size_t before = AllocationCounter::count();
    for (auto _ : state) {
        std::optional<ScrollSample> sample = tracker.handle(frames[next]);
        benchmark::DoNotOptimize(sample);
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(AllocationCounter::count() - before),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwoFingerTrackerSwipe);

// The swipe's events handed out for ever, as a grabbed pad would: one frame a
// read, each round of the swipe later than the one before.
class ReplayedPad : public EventSource {
public:
    explicit ReplayedPad(std::vector<InputFrame> swipeFrames) : frames(std::move(swipeFrames)) {}

    Read next(input_event& out) override
    {
        if (frameDone) {
            frameDone = false;
            return Read::empty;
        }
        const InputFrame& frame = frames[frame_];
        out = frame.events[event_];
        out.input_event_sec += round; // a second a round
        if (++event_ == frame.count) {
            event_ = 0;
            frameDone = true;
            if (++frame_ == frames.size()) {
                frame_ = 0;
                ++round;
            }
        }
        return Read::event;
    }

private:
    std::vector<InputFrame> frames;
    std::size_t frame_ = 0;
    std::size_t event_ = 0;
    long round = 0;
    bool frameDone = false;
};

// The tap's whole work for one touchpad frame in the scrubbed application:
// reading, the two-finger tracker, the engine's verdict, editing the contacts
// and writing the frame to the copy (here /dev/null, so the write is a real
// system call that costs what the kernel's cheapest file does).
void BM_TouchpadForwarderFrame(benchmark::State& state)
{
    ReplayedPad pad(swipe());
    const int copy = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    TouchpadForwarder forwarder(copy, {.xUnitsPerMillimetre = 40, .yUnitsPerMillimetre = 40}, FingerRules{},
                                MultiTouchState{}, MultiTouchState{});
    ScrubTracker engine;
    const ScrubTuning tuning;
    const auto judge = [&](const ScrollSample& sample) {
        ScrubResult result = engine.handle(sample, tuning, [] { return true; });
        benchmark::DoNotOptimize(result);
        return TouchpadForwarder::Verdict{.hold = result.action == EventAction::consume ? ContactEditor::Hold::everything
                                                  : result.action == EventAction::stripHorizontal
                                                      ? ContactEditor::Hold::horizontal
                                                      : ContactEditor::Hold::nothing};
    };
    const std::size_t before = AllocationCounter::count();
    for (auto _ : state) {
        auto status = forwarder.readAvailable(pad, judge);
        benchmark::DoNotOptimize(status);
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(AllocationCounter::count() - before),
                                                        benchmark::Counter::kAvgIterations);
    ::close(copy);
}
BENCHMARK(BM_TouchpadForwarderFrame);

// The floor under the tap's cost: writing a moving frame of the swipe to the
// same copy, and nothing else.
void BM_CopyWriteAlone(benchmark::State& state)
{
    const std::vector<InputFrame> frames = swipe();
    const InputFrame& frame = frames[1];
    const int copy = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        ssize_t written = ::write(copy, frame.events.data(), frame.count * sizeof(input_event));
        benchmark::DoNotOptimize(written);
    }
    ::close(copy);
}
BENCHMARK(BM_CopyWriteAlone);

} // namespace

BENCHMARK_MAIN();
