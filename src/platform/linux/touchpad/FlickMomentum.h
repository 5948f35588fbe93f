#pragma once

#include "engine/ScrollSample.h"

#include <array>
#include <optional>

// Coasting after a flick. Linux touchpads and libinput have no momentum (the
// desktop's applications make their own kinetic scrolling from the end of a
// scroll), so a scrubbed flick keeps moving here: the speed at release decays
// as in GTK's kinetic scrolling, and the samples carry momentum phases for the
// engine to judge.
//
// Threading: one thread (the tap thread). No allocation.
class FlickMomentum {
public:
    // Release speeds are measured over the gesture's last samples.
    static constexpr double releaseWindow = 0.050; // s
    // Slower than this at release is a scrub that stopped, not a flick: 50 mm/s
    // at 4 points a millimetre, 20 frames a second at speed 1×.
    static constexpr double launchSpeed = 200.0; // points/s
    // Coasting ends once it would step fewer than 4 frames a second.
    static constexpr double stopSpeed = 40.0; // points/s
    // GTK's kinetic scrolling decays at this rate (its deceleration friction):
    // a flick coasts a quarter of its release speed's distance per second.
    static constexpr double decayPerSecond = 4.0;
    static constexpr double tick = 1.0 / 60.0; // s

    // Remembers a sample of the gesture that is being scrubbed.
    void track(const ScrollSample& sample);
    // The gesture ended at `time`: starts coasting if it was a flick; whether it did.
    bool launch(double time);
    // Stops coasting; the sample that ends it, if it was coasting.
    std::optional<ScrollSample> stop(double time);

    bool coasting() const { return coasting_; }
    // When the next sample is due (seconds, the samples' clock).
    double deadline() const { return nextTick; }
    // The sample due at `now` (call once `now` reaches the deadline): moves on,
    // or ends the coast when it has slowed down enough.
    ScrollSample next(double now);

private:
    struct Tracked {
        double dx = 0;
        double time = 0;
    };
    static constexpr std::size_t trackedSamples = 16;

    std::array<Tracked, trackedSamples> recent{};
    std::size_t recentCount = 0; // up to trackedSamples
    std::size_t recentNext = 0;
    bool coasting_ = false;
    bool started = false; // the begin sample was sent
    double speed = 0;     // points/s, signed as dx
    double lastTime = 0;
    double nextTick = 0;
};
