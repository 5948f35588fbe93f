#include "AllocationCounter.h"

#include "engine/ScrubTracker.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

void reportAllocations(benchmark::State& state, std::size_t before)
{
    state.counters["allocs/sample"] = benchmark::Counter(
        static_cast<double>(AllocationCounter::count() - before), benchmark::Counter::kAvgIterations);
}

// A whole sideways trackpad swipe with momentum, fed over and over: every
// branch of the trackpad path runs in the loop.
std::vector<ScrollSample> trackpadSwipe()
{
    std::vector<ScrollSample> samples;
    samples.push_back({.phase = ScrollPhase::mayBegin});
    samples.push_back({.dx = -4, .dy = 0.5, .phase = ScrollPhase::began});
    for (int i = 0; i < 20; ++i)
        samples.push_back({.dx = -6.5 + (i % 3), .dy = 0.25, .phase = ScrollPhase::changed});
    samples.push_back({.phase = ScrollPhase::ended});
    for (int i = 0; i < 10; ++i)
        samples.push_back({.dx = -12.0 + i, .momentumPhase = i == 0 ? 1 : 2});
    return samples;
}

void BM_TrackerTrackpadSwipe(benchmark::State& state)
{
    const std::vector<ScrollSample> samples = trackpadSwipe();
    ScrubTuning tuning;
    tuning.momentum = true;
    ScrubTracker tracker;
    std::size_t next = 0;
    const std::size_t before = AllocationCounter::count();
    for (auto _ : state) {
        ScrubResult result = tracker.handle(samples[next], tuning, [] { return true; });
        benchmark::DoNotOptimize(result);
        next = next + 1 == samples.size() ? 0 : next + 1;
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_TrackerTrackpadSwipe);

void BM_TrackerSideWheelRoll(benchmark::State& state)
{
    const ScrubTuning tuning;
    ScrubTracker tracker;
    double time = 0;
    std::int64_t index = 0;
    const std::size_t before = AllocationCounter::count();
    for (auto _ : state) {
        // Rolls of 50 samples 8 ms apart, with a pause after each.
        time += (index % 50 == 0) ? 0.5 : 0.008;
        const ScrollSample sample{.dx = (index % 100 < 50) ? -4.0 : 3.0, .time = time};
        ScrubResult result = tracker.handle(sample, tuning, [] { return true; });
        benchmark::DoNotOptimize(result);
        ++index;
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_TrackerSideWheelRoll);

} // namespace

BENCHMARK_MAIN();
