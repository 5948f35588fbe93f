#include "tap/TapWorker.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <semaphore>
#include <thread>
#include <utility>

// The start handshake: the tap thread signals exactly once, after making the
// tap or failing to. Shared, because the thread may still be inside release()
// when start() has already returned.
struct StartSignal {
    std::binary_semaphore semaphore{0};
};

namespace {

// The log line, built in place: no allocation inside the event callback, and
// numbers in the C locale's form, since Qt sets the process's locale from the
// desktop's and printf would then write "-4,000000". What does not fit is cut.
class LogLine {
public:
    void append(std::string_view part)
    {
        const std::size_t fits = std::min(part.size(), text.size() - size);
        std::copy_n(part.begin(), fits, text.begin() + static_cast<std::ptrdiff_t>(size));
        size += fits;
    }
    // printf's "%f": six decimals.
    void appendFixed(double value)
    {
        std::array<char, 320> number; // room for the longest double with six decimals
        const std::to_chars_result written =
            std::to_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed, 6);
        if (written.ec == std::errc())
            append(std::string_view(number.data(), static_cast<std::size_t>(written.ptr - number.data())));
    }
    std::string_view view() const { return {text.data(), size}; }

private:
    std::array<char, 160> text;
    std::size_t size = 0;
};

} // namespace

std::shared_ptr<TapWorker> TapWorker::create(std::shared_ptr<EventServices> services, std::shared_ptr<ScrollLog> log)
{
    return std::shared_ptr<TapWorker>(new TapWorker(std::move(services), std::move(log)));
}

TapWorker::TapWorker(std::shared_ptr<EventServices> eventServices, std::shared_ptr<ScrollLog> scrollLog)
    : services(std::move(eventServices))
    , log(std::move(scrollLog))
{
}

bool TapWorker::start()
{
    {
        const std::lock_guard guard(lock);
        if (tap)
            return true;
    }
    auto started = std::make_shared<StartSignal>();
    std::thread(&TapWorker::threadBody, shared_from_this(), started).detach();
    started->semaphore.acquire();
    const std::lock_guard guard(lock);
    return tap != nullptr;
}

void TapWorker::threadBody(std::shared_ptr<TapWorker> self, std::shared_ptr<StartSignal> started)
{
    EventServices& services = *self->services;
    services.prepareTapThread(threadName);
    std::shared_ptr<EventTap> ownTap = services.createTap(&TapWorker::tapCallback, self.get());
    if (!ownTap) {
        started->semaphore.release();
        return;
    }
    std::shared_ptr<TapRunLoop> ownLoop = services.attachToCurrentThread(*ownTap);
    ownTap->setEnabled(true);
    {
        const std::lock_guard guard(self->lock);
        self->tap = ownTap;
        self->runLoop = ownLoop;
    }
    started->semaphore.release();
    started.reset();

    ownLoop->run();
    // The thread's references to the tap, the loop and the worker end here.
}

void TapWorker::stop()
{
    std::shared_ptr<EventTap> oldTap;
    std::shared_ptr<TapRunLoop> oldLoop;
    {
        const std::lock_guard guard(lock);
        oldTap = std::exchange(tap, nullptr);
        oldLoop = std::exchange(runLoop, nullptr);
    }
    if (oldTap) {
        oldTap->setEnabled(false);
        oldTap->invalidate();
    }
    if (oldLoop)
        oldLoop->stop();
}

bool TapWorker::isRunning() const
{
    const std::lock_guard guard(lock);
    return tap != nullptr;
}

void TapWorker::ensureEnabled()
{
    std::shared_ptr<EventTap> current;
    {
        const std::lock_guard guard(lock);
        current = tap;
    }
    if (current && !current->isEnabled())
        current->setEnabled(true);
}

void TapWorker::setFront(const std::optional<RunningApplication>& app)
{
    std::optional<HostApp> host;
    std::int32_t pid = 0;
    if (app) {
        if (app->bundleIdentifier)
            host = hostAppFrom(std::string_view(*app->bundleIdentifier));
        pid = app->processIdentifier;
    }
    const std::lock_guard guard(lock);
    frontApp = host;
    frontPID = pid;
}

void TapWorker::setConfig(const ScrubConfig& newConfig)
{
    const std::lock_guard guard(lock);
    config = newConfig;
}

ScrubConfig TapWorker::currentConfig() const
{
    const std::lock_guard guard(lock);
    return config;
}

std::optional<ScrubReadout> TapWorker::latestReadout() const
{
    const std::lock_guard guard(lock);
    return readout;
}

TapEvent* TapWorker::tapCallback(TapEventType type, TapEvent* event, void* userData)
{
    if (!userData)
        return event;
    // Keeps the worker alive for the length of the call, whatever the main
    // thread does meanwhile.
    const std::shared_ptr<TapWorker> self = static_cast<TapWorker*>(userData)->shared_from_this();
    return self->handle(type, event);
}

TapEvent* TapWorker::handle(TapEventType type, TapEvent* event)
{
    if (type == TapEventType::tapDisabledByTimeout || type == TapEventType::tapDisabledByUserInput) {
        ensureEnabled();
        return event;
    }
    if (type != TapEventType::scrollWheel || !event)
        return event;

    Snapshot snapshot;
    {
        const std::lock_guard guard(lock);
        snapshot = {config, frontApp, frontPID};
    }
    if (!snapshot.config.enabled) {
        if (services->momentumPhase(*event) != 0)
            services->stopMomentum(*event);
        return event;
    }

    ScrollSample sample;
    sample.phase = services->scrollPhase(*event);
    sample.momentumPhase = services->momentumPhase(*event);
    sample.modified = services->modifiersHeld(*event);
    sample.time = services->eventTime(*event);
    const ScrollDeltas deltas = services->deltas(*event);
    sample.dx = deltas.dx;
    sample.dy = deltas.dy;
    sample.continuous = deltas.continuous;

    const ScrubResult result = tracker.handle(sample, snapshot.config.tuning,
                                              [&] { return admitGesture(snapshot, sample, *event); });

    if (result.frames != 0 && gestureApp && snapshot.frontApp == gestureApp) {
        postKeys(*gestureApp, result.frames);
        gestureFrames += result.frames;
        const bool wheel = sample.phase == 0 && sample.momentumPhase == 0;
        const ScrubReadout latest{.device = wheel ? InputDevice::mouse : InputDevice::trackpad,
                                  .app = *gestureApp,
                                  .frames = gestureFrames,
                                  .at = std::chrono::system_clock::now()};
        const std::lock_guard guard(lock);
        readout = latest;
    }

    // Coasting that can step no more frames (the application left the front,
    // or coasting is switched off) ends where the backend makes it.
    if (sample.momentumPhase != 0
        && (result.action == EventAction::pass || !snapshot.config.tuning.momentum || !gestureApp
            || snapshot.frontApp != gestureApp))
        services->stopMomentum(*event);

    switch (result.action) {
    case EventAction::pass:
        return event;
    case EventAction::stripHorizontal:
        services->stripHorizontal(*event);
        return event;
    case EventAction::consume:
        if (sample.phase == 0 && sample.momentumPhase == 0)
            return nullptr;
        // A trackpad event keeps its phases, so the application still sees the
        // gesture begin and end; it only loses the movement.
        services->zeroAllDeltas(*event);
        return event;
    }
    return event;
}

bool TapWorker::admitGesture(const Snapshot& snapshot, const ScrollSample& sample, const TapEvent& event)
{
    if (!snapshot.frontApp || !snapshot.config.apps.contains(*snapshot.frontApp))
        return false;
    // Asked here, once per gesture and only when it could still be admitted: a
    // backend may need the display server to tell.
    const std::int32_t targetPID = services->targetProcess(event);
    if (targetPID != 0 && targetPID != snapshot.frontPID)
        return false;
    gestureApp = snapshot.frontApp;
    gestureFrames = 0;
    writeLogLine(sample, *snapshot.frontApp);
    return true;
}

void TapWorker::postKeys(HostApp app, std::int64_t frames)
{
    const FrameKey key = frameKey(app, frames > 0);
    for (std::int64_t i = 0, presses = frames > 0 ? frames : -frames; i < presses; ++i) {
        services->postFrameKey(key, true);
        services->postFrameKey(key, false);
    }
}

void TapWorker::writeLogLine(const ScrollSample& sample, HostApp app)
{
    if (!log || !log->isInfoEnabled())
        return;
    const bool trackpad = sample.phase != 0 || sample.momentumPhase != 0;
    LogLine line;
    line.append(trackpad ? "Trackpad" : "Mouse");
    line.append(" gesture in ");
    line.append(displayName(app));
    line.append(": dx ");
    line.appendFixed(sample.dx);
    line.append(" dy ");
    line.appendFixed(sample.dy);
    line.append(sample.continuous ? " continuous true" : " continuous false");
    log->info(line.view());
}
