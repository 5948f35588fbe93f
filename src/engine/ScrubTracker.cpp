#include "engine/ScrubTracker.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr ScrubResult passed{EventAction::pass, 0};

} // namespace

ScrubResult ScrubTracker::handle(const ScrollSample& sample, const ScrubTuning& tuning, FunctionRef<bool()> allowed)
{
    // A NaN or infinity would poison the travel sums and the remainder for the
    // rest of the gesture, and cannot become a frame count: let it through alone.
    if (!std::isfinite(sample.dx) || !std::isfinite(sample.dy) || !std::isfinite(sample.time))
        return passed;
    if (sample.phase != ScrollPhase::none || sample.momentumPhase != 0)
        return handleTrackpad(sample, tuning, allowed);
    return handleMouse(sample, tuning, allowed);
}

ScrubResult ScrubTracker::handleTrackpad(const ScrollSample& sample, const ScrubTuning& tuning,
                                         FunctionRef<bool()> allowed)
{
    if (sample.momentumPhase != 0) {
        // Momentum belongs to the gesture that was just lifted, so it is judged
        // by that gesture's axis.
        if (axis_ != Axis::horizontal)
            return passed;
        const std::int64_t frames =
            tuning.momentum ? advance(sample.dx / trackpadPointsPerFrame, tuning.trackpad) : 0;
        return {EventAction::consume, frames};
    }

    switch (sample.phase) {
    case ScrollPhase::mayBegin:
        beginGesture(sample, tuning.trackpad, allowed);
        return passed;
    case ScrollPhase::began:
        beginGesture(sample, tuning.trackpad, allowed);
        if (axis_ == Axis::bypass)
            return passed;
        return accumulate(sample, tuning.trackpad);
    case ScrollPhase::changed:
        switch (axis_) {
        case Axis::undecided:
            return accumulate(sample, tuning.trackpad);
        case Axis::horizontal:
            return {EventAction::consume, advance(sample.dx / trackpadPointsPerFrame, tuning.trackpad)};
        case Axis::bypass:
        case Axis::vertical:
            return passed;
        }
        return passed;
    case ScrollPhase::ended:
    case ScrollPhase::cancelled:
        return {axis_ == Axis::horizontal ? EventAction::consume : EventAction::pass, 0};
    default:
        return passed;
    }
}

void ScrubTracker::beginGesture(const ScrollSample& sample, const DeviceTuning& trackpad, FunctionRef<bool()> allowed)
{
    travelX_ = 0;
    travelY_ = 0;
    pendingDX_ = 0;
    remainder_ = 0;
    const bool admitted = trackpad.enabled && !sample.modified && allowed();
    axis_ = admitted ? Axis::undecided : Axis::bypass;
}

ScrubResult ScrubTracker::accumulate(const ScrollSample& sample, const DeviceTuning& trackpad)
{
    travelX_ += std::abs(sample.dx);
    travelY_ += std::abs(sample.dy);
    pendingDX_ += sample.dx;

    if (std::max(travelX_, travelY_) < decisionTravel) {
        // Until the direction is known, only the sideways part is held back, so
        // that a vertical scroll starts without a stutter.
        return {sample.dx != 0 ? EventAction::stripHorizontal : EventAction::pass, 0};
    }
    if (travelX_ > horizontalRatio * travelY_) {
        axis_ = Axis::horizontal;
        const std::int64_t frames = advance(pendingDX_ / trackpadPointsPerFrame, trackpad);
        pendingDX_ = 0;
        return {EventAction::consume, frames};
    }
    axis_ = Axis::vertical;
    return passed;
}

ScrubResult ScrubTracker::handleMouse(const ScrollSample& sample, const ScrubTuning& tuning,
                                      FunctionRef<bool()> allowed)
{
    const DeviceTuning& mouse = tuning.mouse;
    if (!mouse.enabled || sample.dx == 0 || sample.modified || !(std::abs(sample.dx) > std::abs(sample.dy)))
        return passed;

    if (sample.time - lastMouseTime_ > rollPause) {
        // A wheel has no gesture brackets: a pause marks a new roll, and the
        // front application is asked once per roll rather than per event.
        remainder_ = 0;
        mouseAllowed_ = allowed();
    }
    lastMouseTime_ = sample.time;
    if (!mouseAllowed_)
        return passed;

    const double travel = sample.continuous ? sample.dx / smoothWheelPointsPerFrame : sample.dx / linesPerFrame;
    return {EventAction::consume, advance(travel, mouse)};
}

std::int64_t ScrubTracker::advance(double travel, const DeviceTuning& tuning)
{
    double step = travel * tuning.speed;
    if (!tuning.reverse)
        step = -step;
    // An absurd speed can overflow the step; it must not reach the remainder.
    if (!std::isfinite(step))
        return 0;

    // A change of direction takes effect at once instead of first paying back
    // the fraction gathered the other way.
    if (step != 0 && remainder_ != 0 && (step > 0) != (remainder_ > 0))
        remainder_ = 0;

    const double sum = step + remainder_;
    const double whole = std::trunc(sum);
    remainder_ = sum - whole;
    const double capped = std::clamp(whole, static_cast<double>(-perEventCap), static_cast<double>(perEventCap));
    return static_cast<std::int64_t>(capped);
}
