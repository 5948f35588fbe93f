/*
 * Turns the end of a scrubbed scroll into a decaying run of momentum samples. track() fills a ring
 * with the latest samples, and launch() works out the release speed from them and empties the
 * ring. While coasting() holds, next() is due at each deadline, until the speed falls below
 * stopSpeed or stop() cuts the run short.
 */
#include "platform/linux/touchpad/FlickMomentum.h"

#include <algorithm>
#include <cmath>

void FlickMomentum::track(const ScrollSample& sample)
{
    recent[recentNext] = {sample.dx, sample.time};
    recentNext = (recentNext + 1) % trackedSamples;
    if (recentCount < trackedSamples)
        ++recentCount;
}

bool FlickMomentum::launch(double time)
{
    double travel = 0;
    double earliest = time;
    for (std::size_t i = 0; i < recentCount; ++i) {
        const Tracked& sample = recent[i];
        if (sample.time >= time - releaseWindow && sample.time <= time) {
            // Five samples of 4 points, 10 ms apart with the last at release, give 20 points over
            // 0.040 s: 500 points/s, enough to launch.
            travel += sample.dx;
            earliest = std::min(earliest, sample.time);
        }
    }
    recentCount = 0;
    recentNext = 0;
    // A window shorter than a frame apart says nothing about speed: at least
    // one typical report interval.
    const double span = std::max(time - earliest, 0.010);
    speed = travel / span;
    coasting_ = std::abs(speed) >= launchSpeed;
    started = false;
    lastTime = time;
    nextTick = time + tick;
    return coasting_;
}

std::optional<ScrollSample> FlickMomentum::stop(double time)
{
    if (!coasting_)
        return std::nullopt;
    coasting_ = false;
    return ScrollSample{.dx = 0, .dy = 0, .continuous = true, .momentumPhase = MomentumPhase::ended, .time = time};
}

ScrollSample FlickMomentum::next(double now)
{
    const double elapsed = std::max(now - lastTime, 0.0);
    // Distance covered while the speed decayed exponentially over `elapsed`.
    const double decay = std::exp(-decayPerSecond * elapsed);
    // The integral of the decaying speed: 400 points/s over 1/60 s moves about 6.4 points and
    // leaves about 374 points/s. A late call therefore covers the ground it missed.
    const double dx = speed * (1 - decay) / decayPerSecond;
    speed *= decay;
    lastTime = now;
    nextTick = now + tick;
    if (std::abs(speed) < stopSpeed) {
        coasting_ = false;
        return ScrollSample{.dx = dx, .dy = 0, .continuous = true, .momentumPhase = MomentumPhase::ended, .time = now};
    }
    const std::int64_t phase = started ? MomentumPhase::changed : MomentumPhase::began;
    started = true;
    return ScrollSample{.dx = dx, .dy = 0, .continuous = true, .momentumPhase = phase, .time = now};
}
