/*
 * Plays trackpad gestures through a ScrubTracker and checks how each is admitted, locked to an
 * axis and turned into frames. A mayBegin or began sample starts afresh and may ask for
 * permission; travel then adds up until the axis locks, and horizontal travel gives one frame per
 * 10 units at default tuning. The axis outlives the end of the gesture, because momentum samples
 * that follow are judged by it. A later start replaces it.
 */
#include "TrackerScript.h"

namespace {

using P = std::int64_t;
constexpr P mayBegin = ScrollPhase::mayBegin, began = ScrollPhase::began, changed = ScrollPhase::changed,
            ended = ScrollPhase::ended, cancelled = ScrollPhase::cancelled;

// The expected frames hold just for a dx of 5 or -5. The began sample stays undecided, but its
// travel is not lost: with the first changed sample it makes 10 units, one frame. Each later
// sample adds half a frame, so those with odd i complete one.
std::vector<ScriptStep> horizontalSwipe(double dx)
{
    const std::int64_t sign = dx < 0 ? 1 : -1;
    std::vector<ScriptStep> steps{{trackpadSample(mayBegin, 0), passed, true}, {trackpadSample(began, dx), stripped, true},
                                  {trackpadSample(changed, dx), consumed(sign)}};
    for (int i = 0; i < 10; ++i)
        steps.push_back({trackpadSample(changed, dx), consumed(i % 2 == 1 ? sign : 0)});
    steps.push_back({trackpadSample(ended, 0), consumed(0)});
    return steps;
}

TEST(TrackpadTracker, WorkedExampleLocksAtTheFirstChangedSampleAndStepsHalfAFrameEach)
{
    ScrubTracker tracker;
    runScript(tracker, horizontalSwipe(-5));
    EXPECT_EQ(tracker.axis(), ScrubTracker::Axis::horizontal);
    // Starts from a tracker still locked horizontal, so it also checks that a new gesture does not
    // inherit the axis.
    runScript(tracker, horizontalSwipe(5));
}

TEST(TrackpadTracker, VerticalAndDiagonalSwipesLockVerticalAndPass)
{
    ScrubTracker tracker;
    // Travel adds up to 2 against 10 and locks vertical. The lock is final for the gesture: the
    // purely sideways 50 that follows still passes.
    runScript(tracker, {{trackpadSample(mayBegin, 0), passed, true},
                        {trackpadSample(began, 1, 5), stripped, true},
                        {trackpadSample(changed, 1, 5), passed},
                        {trackpadSample(changed, 50, 0), passed},
                        {trackpadSample(ended, 0), passed}});
    EXPECT_EQ(tracker.axis(), ScrubTracker::Axis::vertical);

    // Equal travel is vertical; so is horizontal travel of exactly 1.2 times the vertical.
    runScript(tracker, {{trackpadSample(began, -4, 4), stripped, true}, {trackpadSample(changed, -4, -4), passed}});
    runScript(tracker, {{trackpadSample(began, -6, 5), passed, true}});
    EXPECT_EQ(tracker.axis(), ScrubTracker::Axis::vertical);
    // 6.1 / 5 is 1.22, just over the ratio, so it locks at once. The sample is worth 0.61 frame
    // and is consumed without a step.
    runScript(tracker, {{trackpadSample(began, -6.1, 5), consumed(0), true}});
    EXPECT_EQ(tracker.axis(), ScrubTracker::Axis::horizontal);
}

TEST(TrackpadTracker, UndecidedSampleWithoutSidewaysMovementPasses)
{
    ScrubTracker tracker;
    // With dx at 0 there is nothing sideways to strip, so the first sample passes whole, though it
    // still asks. The second has a sideways part and loses it while the axis is open.
    runScript(tracker, {{trackpadSample(began, 0, 2), passed, true}, {trackpadSample(changed, -1, 1), stripped}});
    EXPECT_EQ(tracker.axis(), ScrubTracker::Axis::undecided);
}

TEST(TrackpadTracker, HardFlickIsCappedAndTheExcessIsNotCarried)
{
    ScrubTracker tracker;
    // Each flick is worth 40 frames and gives 8. If the other 32 were carried, the last small
    // sample would step too; instead it leaves just its own 1 / 10.
    runScript(tracker, {{trackpadSample(began, -400), consumed(8), true},
                        {trackpadSample(changed, -400), consumed(8)},
                        {trackpadSample(changed, -400), consumed(8)},
                        {trackpadSample(changed, -1), consumed(0)}});
    EXPECT_DOUBLE_EQ(tracker.remainder(), 0.1);
}

struct AdmissionCase {
    const char* name;
    bool trackpadEnabled;
    bool modified;
    bool answer;
    bool asked;

    friend void PrintTo(const AdmissionCase& c, std::ostream* out) { *out << c.name; }
};

class TrackpadAdmission : public testing::TestWithParam<AdmissionCase> {};

// The switch and the modifier are checked before the question, so those cases never ask. The later
// samples carry no modifier and still pass: the refusal belongs to the gesture, not to the sample.
// Momentum is on to show that it is refused as well.
TEST_P(TrackpadAdmission, RefusedGestureBypassesEverySample)
{
    const AdmissionCase& c = GetParam();
    ScrubTuning tuning;
    tuning.trackpad.enabled = c.trackpadEnabled;
    tuning.momentum = true;
    ScrubTracker tracker;
    ScrollSample start = trackpadSample(mayBegin, 0);
    start.modified = c.modified;
    ScrollSample first = trackpadSample(began, -50);
    first.modified = c.modified;
    runScript(tracker,
              {{start, passed, c.asked, c.answer},
               {first, passed, c.asked, c.answer},
               {trackpadSample(changed, -50), passed},
               {trackpadSample(ended, 0), passed},
               {trackpadSample(0, -50, 0, 1), passed}},
              tuning);
    EXPECT_EQ(tracker.axis(), ScrubTracker::Axis::bypass);
}

INSTANTIATE_TEST_SUITE_P(Conditions, TrackpadAdmission,
                         testing::Values(AdmissionCase{"trackpadOff", false, false, true, false},
                                         AdmissionCase{"modifierHeld", true, true, true, false},
                                         AdmissionCase{"hostNotInFront", true, false, false, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TrackpadTracker, ModifierOrSwitchChangedMidGestureDoesNotChangeTheGesture)
{
    ScrubTracker tracker;
    runScript(tracker, {{trackpadSample(began, -10), consumed(1), true}});
    ScrollSample held = trackpadSample(changed, -10);
    held.modified = true;
    ScrubTuning off;
    off.trackpad.enabled = false;
    // Admission is settled at the start of the gesture, so neither the modifier nor the switch
    // stops it now.
    runScript(tracker, {{held, consumed(1)}}, off);
}

TEST(TrackpadTracker, MomentumFollowsTheAxisTheGestureLeft)
{
    ScrubTuning on;
    on.momentum = true;
    ScrubTracker tracker;
    runScript(tracker, {{trackpadSample(began, -10), consumed(1), true}, {trackpadSample(ended, 0), consumed(0)}});
    // With momentum off, the coasting after a horizontal gesture is swallowed without frames, not
    // passed on.
    runScript(tracker, {{trackpadSample(0, -30, 0, 1), consumed(0)}});
    // The second sample has both a phase and a momentum phase, and is handled as momentum: 30
    // units, 3 frames.
    runScript(tracker, {{trackpadSample(0, -30, 0, 2), consumed(3)}, {trackpadSample(4, -30, 0, 3), consumed(3)}}, on);

    runScript(tracker, {{trackpadSample(began, 0, -8), passed, true}, {trackpadSample(cancelled, 0), passed}});
    runScript(tracker, {{trackpadSample(0, -30, 0, 2), passed}}, on);

    ScrubTracker fresh;
    // Without a start sample there is no admitted gesture, so changed and momentum samples pass
    // and nothing is asked.
    runScript(fresh, {{trackpadSample(changed, -30), passed}, {trackpadSample(0, -30, 0, 2), passed}}, on);
}

TEST(TrackpadTracker, UnknownPhasesPassAndChangeNothing)
{
    ScrubTracker tracker;
    runScript(tracker, {{trackpadSample(began, -10), consumed(1), true}});
    const ScrubTracker before = tracker;
    // Taken for a changed sample, any of these would give 5 frames.
    runScript(tracker, {{trackpadSample(3, -50), passed}, {trackpadSample(-1, -50), passed}, {trackpadSample(256, -50), passed}});
    EXPECT_EQ(tracker, before);
}

TEST(TrackpadTracker, DirectionFlipClearsTheRemainderInsteadOfSpendingIt)
{
    ScrubTracker tracker;
    // The remainder goes 0.8, then 1.6 less one frame, 0.6. The flip drops it, so 10 units back
    // give a full -1; spending it first would leave -0.4 and no frame.
    runScript(tracker, {{trackpadSample(began, -8), consumed(0), true},
                        {trackpadSample(changed, -8), consumed(1)},
                        {trackpadSample(changed, 10), consumed(-1)}});
    EXPECT_DOUBLE_EQ(tracker.remainder(), 0.0);
}

TEST(TrackpadTracker, SpeedAndReverseAreReadAtEverySample)
{
    ScrubTracker tracker;
    runScript(tracker, {{trackpadSample(began, -10), consumed(1), true}});
    ScrubTuning doubled;
    doubled.trackpad.speed = 2.0;
    // Unlike the enabled switch, speed applies in mid-gesture: 10 units at double speed are 2
    // frames.
    runScript(tracker, {{trackpadSample(changed, -10), consumed(2)}}, doubled);
    ScrubTuning reversed;
    reversed.trackpad.reverse = true;
    runScript(tracker, {{trackpadSample(changed, -10), consumed(-1)}}, reversed);
}

TEST(TrackpadTracker, MayBeginThenBeganAsksTwice)
{
    ScrubTracker tracker;
    // The second answer overrides the first: a gesture admitted at mayBegin is still refused at
    // began.
    runScript(tracker, {{trackpadSample(mayBegin, 0), passed, true, true}, {trackpadSample(began, -3), passed, true, false}});
    EXPECT_EQ(tracker.axis(), ScrubTracker::Axis::bypass);
}

} // namespace
