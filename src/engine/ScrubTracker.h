#pragma once

#include "engine/FunctionRef.h"
#include "engine/ScrollSample.h"
#include "engine/ScrubResult.h"
#include "engine/ScrubTuning.h"

#include <cstdint>
#include <limits>

// Decides, per trackpad gesture or side-wheel roll, whether scrolling is a
// sideways scrub, and turns the travel into whole frames.
//
// Threading: a value type with no shared state; use one instance from one thread.
// Time arrives inside the samples, so the tracker never reads a clock, never
// allocates and never calls the system.
class ScrubTracker {
public:
    enum class Axis : std::uint8_t { bypass, undecided, horizontal, vertical };

    // Trackpad path.
    static constexpr double decisionTravel = 6.0;
    static constexpr double horizontalRatio = 1.2;
    static constexpr double trackpadPointsPerFrame = 10.0;
    // Side-wheel path.
    static constexpr double rollPause = 0.3;
    static constexpr double smoothWheelPointsPerFrame = 8.0;
    static constexpr double linesPerFrame = 1.0;
    // Both paths.
    static constexpr std::int64_t perEventCap = 8;

    // `allowed` answers whether the application in front may be scrubbed; it is
    // called at most once, only where a gesture or roll starts, and never kept.
    ScrubResult handle(const ScrollSample& sample, const ScrubTuning& tuning, FunctionRef<bool()> allowed);

    Axis axis() const { return axis_; }
    double travelX() const { return travelX_; }
    double travelY() const { return travelY_; }
    double pendingDX() const { return pendingDX_; }
    double remainder() const { return remainder_; }
    double lastMouseTime() const { return lastMouseTime_; }
    bool mouseAllowed() const { return mouseAllowed_; }

    friend bool operator==(const ScrubTracker&, const ScrubTracker&) = default;

private:
    ScrubResult handleTrackpad(const ScrollSample& sample, const ScrubTuning& tuning, FunctionRef<bool()> allowed);
    ScrubResult handleMouse(const ScrollSample& sample, const ScrubTuning& tuning, FunctionRef<bool()> allowed);
    void beginGesture(const ScrollSample& sample, const DeviceTuning& trackpad, FunctionRef<bool()> allowed);
    ScrubResult accumulate(const ScrollSample& sample, const DeviceTuning& trackpad);
    std::int64_t advance(double travel, const DeviceTuning& tuning);

    Axis axis_ = Axis::bypass;
    double travelX_ = 0;
    double travelY_ = 0;
    double pendingDX_ = 0;
    double remainder_ = 0;
    double lastMouseTime_ = -std::numeric_limits<double>::infinity();
    bool mouseAllowed_ = false;
};
