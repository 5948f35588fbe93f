/*
 * Times one scroll event's pass through the tap worker and counts the allocations it makes. The
 * loop calls the worker's callback directly with a single reused event, and no tap or run loop
 * stands behind it. The stub services answer from that event's fields and from a clock that the
 * loop moves on.
 */
#include "AllocationCounter.h"

#include "tap/TapWorker.h"

#include <benchmark/benchmark.h>

// At global scope because the EventServices overrides must name this very type; in the unnamed
// namespace it would be a different one.
struct TapEvent {
    std::int64_t phase = 0;
    std::int64_t momentumPhase = 0;
    double dx = 0;
    double dy = 0;
    bool continuous = true;
};

namespace {

// A backend whose every service costs nothing, so the benchmark measures the
// worker's own work per event: snapshot, tracker, key loop, readout, action.
class QuietServices : public EventServices {
public:
    // In seconds. The loop sets the pace, so the worker sees the same timing however fast the
    // machine runs.
    double now = 0;

    void prepareTapThread(std::string_view) override {}
    std::shared_ptr<EventTap> createTap(TapCallback, void*) override { return nullptr; }
    std::shared_ptr<TapRunLoop> attachToCurrentThread(EventTap&) override { return nullptr; }
    std::int64_t scrollPhase(const TapEvent& event) override { return event.phase; }
    std::int64_t momentumPhase(const TapEvent& event) override { return event.momentumPhase; }
    ScrollDeltas deltas(const TapEvent& event) override { return {event.dx, event.dy, event.continuous}; }
    bool modifiersHeld(const TapEvent&) override { return false; }
    std::int32_t targetProcess(const TapEvent&) override { return 0; }
    void stripHorizontal(TapEvent& event) override { event.dx = 0; }
    void zeroAllDeltas(TapEvent& event) override { event.dx = event.dy = 0; }
    void stopMomentum(TapEvent&) override {}
    void postFrameKey(FrameKey key, bool down) override { benchmark::DoNotOptimize(key), benchmark::DoNotOptimize(down); }
    double eventTime(const TapEvent&) override { return now; }
};

void BM_TapWorkerScrollEvent(benchmark::State& state)
{
    auto services = std::make_shared<QuietServices>();
    const std::shared_ptr<TapWorker> worker = TapWorker::create(services);
    worker->setFront(RunningApplication{"com.blackmagic-design.DaVinciResolve", 42});

    std::int64_t index = 0;
    TapEvent event;
    // Read after the worker is set up, so that creating it does not count.
    const std::size_t before = AllocationCounter::count();
    for (auto _ : state) {
        // Side-wheel rolls of 50 smooth events 8 ms apart, each stepping half a
        // frame, so every other event posts a key press.
        services->now += (index % 50 == 0) ? 0.5 : 0.008;
        // Set anew each time, since the services can zero dx in this same event. Events 0 to 49
        // carry -4.0 and 50 to 99 carry 4.0, so the direction turns exactly at a 0.5 s pause.
        event.dx = (index % 100 < 50) ? -4.0 : 4.0;
        benchmark::DoNotOptimize(TapWorker::tapCallback(TapEventType::scrollWheel, &event, worker.get()));
        ++index;
    }
    state.counters["allocs/event"] = benchmark::Counter(static_cast<double>(AllocationCounter::count() - before),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TapWorkerScrollEvent);

} // namespace

BENCHMARK_MAIN();
