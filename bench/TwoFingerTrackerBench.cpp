/*
 * Times the two-finger tracker on one input frame an iteration and counts the allocations per
 * frame. A whole swipe is built beforehand in the kernel's multitouch slot protocol and then
 * cycled through a single tracker. Later frames carry only what changed, so they must be fed in
 * order.
 */
#include "AllocationCounter.h"

#include "platform/linux/TwoFingerTracker.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

input_event event(std::uint16_t type, std::uint16_t code, std::int32_t value, int milliseconds = 0)
{
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    e.input_event_sec = milliseconds / 1000;
    // Only the part below a second, so it stays under 1,000,000: 372 ms gives 0 s and 372,000 µs.
    e.input_event_usec = (milliseconds % 1000) * 1000;
    return e;
}

InputFrame frameOf(std::initializer_list<input_event> events, int milliseconds)
{
    InputFrame frame;
    for (const input_event& e : events)
        frame.events[frame.count++] = e;
    // SYN_REPORT closes the frame and alone carries its time. It needs a place of its own: the
    // landing's ten events make eleven.
    frame.events[frame.count++] = event(EV_SYN, SYN_REPORT, 0, milliseconds);
    return frame;
}

// A two-finger sideways swipe as a pad reports it every 12 ms, both slots
// moving each frame, fed over and over: landing, moving and lifting all run.
std::vector<InputFrame> swipe()
{
    std::vector<InputFrame> frames;
    int ms = 0;
    // Each ABS_MT_SLOT picks the contact that the events after it describe. The fingers land 400
    // units apart, 10 mm at the tracker's 40 units per millimetre.
    frames.push_back(frameOf({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_TRACKING_ID, 1),
                              event(EV_ABS, ABS_MT_POSITION_X, 3000), event(EV_ABS, ABS_MT_POSITION_Y, 2000),
                              event(EV_ABS, ABS_MT_SLOT, 1), event(EV_ABS, ABS_MT_TRACKING_ID, 2),
                              event(EV_ABS, ABS_MT_POSITION_X, 3400), event(EV_ABS, ABS_MT_POSITION_Y, 2000),
                              event(EV_KEY, BTN_TOUCH, 1), event(EV_KEY, BTN_TOOL_DOUBLETAP, 1)},
                             ms));
    // Thirty steps of 15 units take the first finger from 3000 to 2550, 11.25 mm sideways against
    // 0.75 mm in Y.
    for (int i = 1; i <= 30; ++i) {
        ms += 12;
        frames.push_back(frameOf({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_POSITION_X, 3000 - 15 * i),
                                  event(EV_ABS, ABS_MT_POSITION_Y, 2000 + i), event(EV_ABS, ABS_MT_SLOT, 1),
                                  event(EV_ABS, ABS_MT_POSITION_X, 3400 - 15 * i),
                                  event(EV_ABS, ABS_MT_POSITION_Y, 2000 + i), event(EV_MSC, MSC_TIMESTAMP, ms * 1000)},
                                 ms));
    }
    ms += 12;
    // A tracking id of -1 ends the contact in the chosen slot.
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
        const std::optional<ScrollSample> sample = tracker.handle(frames[next]);
        benchmark::DoNotOptimize(sample);
        // Wraps from the lifting frame, index 31, to the landing at 0, so a new swipe starts with
        // both contacts up.
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(AllocationCounter::count() - before),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwoFingerTrackerSwipe);

} // namespace

BENCHMARK_MAIN();
