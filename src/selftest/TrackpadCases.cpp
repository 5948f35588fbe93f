#include "selftest/SelfTest.h"

#include <algorithm>

namespace {

bool all(const std::vector<EventAction>& actions, std::size_t from, EventAction expected)
{
    return actions.size() > from
        && std::all_of(actions.begin() + static_cast<std::ptrdiff_t>(from), actions.end(),
                       [expected](EventAction action) { return action == expected; });
}

std::string framesDetail(std::int64_t frames)
{
    return "frames " + std::to_string(frames);
}

ScrollSample direct(std::int64_t phase, std::int64_t momentumPhase, double dx, double dy = 0)
{
    return {.dx = dx, .dy = dy, .continuous = true, .phase = phase, .momentumPhase = momentumPhase, .modified = false, .time = 0};
}

ScrubResult feedDirect(ScrubTracker& tracker, const ScrollSample& sample, const ScrubTuning& tuning)
{
    return tracker.handle(sample, tuning, [] { return true; });
}

} // namespace

void SelfTest::trackpad()
{
    const ScrubTuning baseline;
    ScrubTracker tracker;

    const SwipeOutcome forward = swipe(tracker, -5, 0, 12, baseline, false, true);
    check("horizontal swipe steps forward", forward.frames == 6, framesDetail(forward.frames));
    check("first event only strips horizontal", forward.actions.at(1) == EventAction::stripHorizontal,
          caseName(forward.actions.at(1)));
    check("rest of gesture is consumed", all(forward.actions, 2, EventAction::consume), describe(forward.actions));

    const SwipeOutcome back = swipe(tracker, 5, 0, 12, baseline, false, true);
    check("opposite swipe steps back", back.frames == -6, framesDetail(back.frames));

    const SwipeOutcome vertical = swipe(tracker, 1, 5, 12, baseline, false, true);
    check("vertical swipe does not scrub", vertical.frames == 0, framesDetail(vertical.frames));
    check("vertical swipe passes through after lock", all(vertical.actions, vertical.actions.size() - 10, EventAction::pass),
          describe(vertical.actions));

    const SwipeOutcome diagonal = swipe(tracker, -4, 4, 12, baseline, false, true);
    check("45 degree swipe counts as vertical", diagonal.frames == 0, framesDetail(diagonal.frames));

    const SwipeOutcome modified = swipe(tracker, -5, 0, 12, baseline, true, true);
    check("modifier held: untouched", modified.frames == 0 && all(modified.actions, 0, EventAction::pass),
          describe(modified.actions));

    const SwipeOutcome elsewhere = swipe(tracker, -5, 0, 12, baseline, false, false);
    check("host app not in front: untouched", elsewhere.frames == 0 && all(elsewhere.actions, 0, EventAction::pass),
          describe(elsewhere.actions));

    ScrubTuning doubled;
    doubled.trackpad.speed = 2.0;
    const SwipeOutcome fast = swipe(tracker, -5, 0, 12, doubled, false, true);
    check("speed 2x doubles frames", fast.frames == 12, framesDetail(fast.frames));

    ScrubTuning reversed;
    reversed.trackpad.reverse = true;
    const SwipeOutcome reverse = swipe(tracker, -5, 0, 12, reversed, false, true);
    check("reverse flips direction", reverse.frames == -6, framesDetail(reverse.frames));

    const SwipeOutcome flick = swipe(tracker, -400, 0, 3, baseline, false, true);
    check("hard flick is capped per event", flick.frames == 24, framesDetail(flick.frames));

    swipe(tracker, -5, 0, 12, baseline, false, true);
    const ScrubResult swallowed = feedDirect(tracker, direct(0, 1, -30), baseline);
    check("momentum swallowed when off", swallowed == ScrubResult{EventAction::consume, 0}, describe(swallowed));

    ScrubTuning withMomentum;
    withMomentum.momentum = true;
    const ScrubResult coasting = feedDirect(tracker, direct(0, 2, -30), withMomentum);
    check("momentum scrubs when on", coasting == ScrubResult{EventAction::consume, 3}, describe(coasting));

    swipe(tracker, 0, -8, 12, baseline, false, true);
    const ScrubResult verticalMomentum = feedDirect(tracker, direct(0, 2, 0, -30), withMomentum);
    check("vertical momentum passes", verticalMomentum == ScrubResult{EventAction::pass, 0}, describe(verticalMomentum));

    ScrubTuning trackpadOff;
    trackpadOff.trackpad.enabled = false;
    const SwipeOutcome off = swipe(tracker, -5, 0, 12, trackpadOff, false, true);
    check("trackpad switched off: untouched", off.frames == 0 && all(off.actions, 0, EventAction::pass),
          describe(off.actions));
}

void SelfTest::trackpadDirectionFlip()
{
    const ScrubTuning baseline;
    ScrubTracker tracker;
    const std::int64_t net = feedDirect(tracker, direct(ScrollPhase::began, 0, -8), baseline).frames
        + feedDirect(tracker, direct(ScrollPhase::changed, 0, -8), baseline).frames
        + feedDirect(tracker, direct(ScrollPhase::changed, 0, 10), baseline).frames;
    check("direction flip is immediate", net == 0, "net " + std::to_string(net));
}
