#include "tap/TapWorker.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <semaphore>
#include <thread>
#include <utility>

// The start handshake: the tap thread signals exactly once, after making the
// tap or failing to. Shared, because the thread may still be inside release()
// when start() has already returned.
struct StartSignal {
    std::binary_semaphore semaphore{0};
};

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
    sample.time = services->uptime();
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
    const std::string_view appName = displayName(app);
    std::array<char, 160> line{};
    const int length = std::snprintf(line.data(), line.size(), "%s gesture in %.*s: dx %f dy %f continuous %s",
                                     trackpad ? "Trackpad" : "Mouse", static_cast<int>(appName.size()),
                                     appName.data(), sample.dx, sample.dy, sample.continuous ? "true" : "false");
    if (length > 0)
        log->info(std::string_view(line.data(), std::min<std::size_t>(static_cast<std::size_t>(length), line.size() - 1)));
}
