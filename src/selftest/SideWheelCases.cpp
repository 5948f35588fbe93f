#include "selftest/SelfTest.h"

#include <algorithm>

namespace {

struct Roll {
    std::int64_t frames = 0;
    std::vector<EventAction> actions;

    bool all(EventAction expected) const
    {
        return std::all_of(actions.begin(), actions.end(), [expected](EventAction a) { return a == expected; });
    }
};

struct RollSpec {
    int samples = 10;
    double base = 0;
    double dx = 0;
    double dy = 0;
    bool continuous = true;
    bool modified = false;
};

// Samples 0.01 s apart: far inside the roll pause, so each spec is one roll.
template <class Allowed>
Roll roll(ScrubTracker& tracker, const RollSpec& spec, const ScrubTuning& tuning, Allowed&& allowed)
{
    Roll outcome;
    for (int i = 0; i < spec.samples; ++i) {
        const ScrollSample sample{.dx = spec.dx,
                                  .dy = spec.dy,
                                  .continuous = spec.continuous,
                                  .phase = 0,
                                  .momentumPhase = 0,
                                  .modified = spec.modified,
                                  .time = spec.base + 0.01 * i};
        const ScrubResult result = tracker.handle(sample, tuning, allowed);
        outcome.frames += result.frames;
        outcome.actions.push_back(result.action);
    }
    return outcome;
}

std::string framesDetail(std::int64_t frames)
{
    return "frames " + std::to_string(frames);
}

} // namespace

void SelfTest::mouse()
{
    const ScrubTuning baseline;
    ScrubTracker tracker;
    const auto yes = [] { return true; };

    const Roll a = roll(tracker, {.base = 100, .dx = -4}, baseline, yes);
    check("smooth side wheel steps forward", a.frames == 5, framesDetail(a.frames));
    check("side wheel events are consumed", a.all(EventAction::consume), describe(a.actions));

    const Roll b = roll(tracker, {.samples = 3, .base = 200, .dx = -1, .continuous = false}, baseline, yes);
    check("line-based wheel: one frame per line", b.frames == 3, framesDetail(b.frames));

    const Roll c = roll(tracker, {.base = 300, .dx = 4}, baseline, yes);
    check("wheel the other way steps back", c.frames == -5, framesDetail(c.frames));

    const Roll v = roll(tracker, {.base = 400, .dx = 0, .dy = -4}, baseline, yes);
    check("main wheel (vertical) untouched", v.all(EventAction::pass), describe(v.actions));

    const Roll s = roll(tracker, {.base = 500, .dx = -4, .modified = true}, baseline, yes);
    check("modifier held (e.g. Shift + main wheel): untouched", s.all(EventAction::pass), describe(s.actions));

    ScrubTuning mouseOff;
    mouseOff.mouse.enabled = false;
    const Roll o = roll(tracker, {.base = 600, .dx = -4}, mouseOff, yes);
    check("side wheel switched off: untouched", o.all(EventAction::pass), describe(o.actions));

    ScrubTuning fastReversed;
    fastReversed.mouse.speed = 2.0;
    fastReversed.mouse.reverse = true;
    const Roll d = roll(tracker, {.base = 700, .dx = -4}, fastReversed, yes);
    check("side wheel speed and reverse", d.frames == -10, framesDetail(d.frames));

    int asked = 0;
    const Roll e = roll(tracker, {.base = 800, .dx = -4}, baseline, [&asked] {
        ++asked;
        return false;
    });
    check("host app not in front: untouched", e.frames == 0 && e.all(EventAction::pass), describe(e.actions));
    check("front app checked once per roll", asked == 1, "asked " + std::to_string(asked));

    const Roll f = roll(tracker, {.base = 800.5, .dx = -4}, baseline, [&asked] {
        ++asked;
        return true;
    });
    check("checked again after a pause", asked == 2 && f.frames == 5,
          "asked " + std::to_string(asked) + ", " + framesDetail(f.frames));
}
