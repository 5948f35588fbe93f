/*
 * Runs scripted wheel samples through a ScrubTracker and checks which are consumed, how many
 * frames each gives and when permission is asked. Travel to the left gives positive frames: at
 * default tuning a continuous sample is worth one frame per 8 units of dx, a line-based one a
 * frame per line. Whole frames are returned at once and the fraction waits in the remainder.
 * Samples close together in time form one roll, which asks once at its start, so the times in a
 * script matter as much as the travel.
 */
#include "TrackerScript.h"

#include <cmath>
#include <limits>

namespace {

TEST(SideWheelTracker, SmoothAndLineWheelsConvertTheirTravel)
{
    ScrubTracker tracker;
    std::vector<ScriptStep> smooth;
    // Each sample is worth 4 / 8 = 0.5 frame, so every second one completes a frame. At 10 ms
    // apart they stay one roll, and just the first asks.
    for (int i = 0; i < 10; ++i)
        smooth.push_back({wheelSample(100 + 0.01 * i, -4), consumed(i % 2), i == 0});
    runScript(tracker, smooth);

    // The jump from 100.09 to 200 opens a new roll. The last sample would be 20 frames; it is
    // capped at 8 and the other 12 are dropped, which is why the remainder ends at zero.
    runScript(tracker, {{wheelSample(200, -1, 0, false), consumed(1), true},
                        {wheelSample(200.01, 3, 0, false), consumed(-3)},
                        {wheelSample(200.02, -20, 0, false), consumed(8)}});
    EXPECT_DOUBLE_EQ(tracker.remainder(), 0.0);
}

TEST(SideWheelTracker, GatedSamplesPassAndLeaveTheTrackerAlone)
{
    ScrubTracker tracker;
    runScript(tracker, {{wheelSample(1, -4), consumed(0), true}});
    const ScrubTracker before = tracker;

    ScrubTuning mouseOff;
    mouseOff.mouse.enabled = false;
    ScrollSample held = wheelSample(50, -4);
    held.modified = true;
    // Sideways travel must exceed vertical travel: -4 against 4 is a tie and passes, as does 4
    // against -4.5. Time 50 is long after the roll at 1, so a sample that got past the gate would
    // open a new roll and ask.
    runScript(tracker, {{wheelSample(50, 0, -4), passed}, {wheelSample(50, -4, 4), passed}, {wheelSample(50, 4, -4.5), passed},
                        {held, passed}});
    runScript(tracker, {{wheelSample(50, -4), passed}}, mouseOff);
    EXPECT_EQ(tracker, before);
}

TEST(SideWheelTracker, RollPauseIsStrictlyMoreThanThreeTenths)
{
    ScrubTracker tracker;
    // A gap of exactly 0.3 continues the roll; the next gap, 0.4, ends it. The third sample would
    // give no frame either way, because the second left a remainder of zero, so the question is
    // what proves the new roll.
    runScript(tracker, {{wheelSample(0, -4), consumed(0), true},
                        {wheelSample(0.3, -4), consumed(1)},
                        {wheelSample(0.7, -4), consumed(0), true}});
    EXPECT_DOUBLE_EQ(tracker.lastMouseTime(), 0.7);
}

TEST(SideWheelTracker, RefusedRollStaysRefusedUntilTheWheelRests)
{
    ScrubTracker tracker;
    std::vector<ScriptStep> refused;
    // Refused samples must still move the time of the last one forward. Measured from the first
    // refusal instead, the pause would seem over after a few samples and the tracker would ask
    // again in the middle of the roll.
    for (int i = 0; i < 40; ++i)
        refused.push_back({wheelSample(10 + 0.2 * i, -8), passed, i == 0, false});
    runScript(tracker, refused);
    runScript(tracker, {{wheelSample(10 + 0.2 * 39 + 0.41, -8), consumed(1), true, true}});
}

TEST(SideWheelTracker, EachRollStartsFromAFreshRemainder)
{
    ScrubTracker tracker;
    runScript(tracker, {{wheelSample(0, -4), consumed(0), true}});
    EXPECT_DOUBLE_EQ(tracker.remainder(), 0.5);
    // Had the 0.5 from the earlier roll been carried over, this sample would complete a frame and
    // return 1.
    runScript(tracker, {{wheelSample(1, -4), consumed(0), true}});
}

TEST(SideWheelTracker, TrackpadGestureInBetweenDoesNotEndARoll)
{
    ScrubTracker tracker;
    runScript(tracker, {{wheelSample(5, -4), consumed(0), true}});
    // The helper leaves the time at 0, so it is set by hand to fall inside the roll. The gesture
    // asks its own question, separate from the roll's.
    ScrollSample lift = trackpadSample(ScrollPhase::began, -1);
    lift.time = 5.1;
    runScript(tracker, {{lift, stripped, true, true}});
    // Same roll, so no new question; the began sample cleared the shared remainder.
    runScript(tracker, {{wheelSample(5.2, -4), consumed(0)}});
    EXPECT_DOUBLE_EQ(tracker.remainder(), 0.5);
    EXPECT_EQ(tracker.axis(), ScrubTracker::Axis::undecided);
}

TEST(FrameConversion, TruncatesTowardZeroAndCapsBothWays)
{
    ScrubTuning reversed;
    reversed.mouse.reverse = true;
    ScrubTracker tracker;
    // Line-based travel with reverse on reaches the conversion unscaled and unnegated.
    runScript(tracker, {{wheelSample(0, -1.6, 0, false), consumed(-1), true}}, reversed);
    // -1.6 truncates to -1, not -2, and the fraction left keeps its sign.
    EXPECT_DOUBLE_EQ(tracker.remainder(), -1.6 + 1);
    runScript(tracker, {{wheelSample(0.1, 1.6, 0, false), consumed(1)}}, reversed);

    ScrubTracker capped;
    runScript(capped, {{wheelSample(0, -8, 0, false), consumed(8), true},
                       {wheelSample(0.1, 8, 0, false), consumed(-8)},
                       {wheelSample(0.2, -8.5, 0, false), consumed(8)}});
    EXPECT_DOUBLE_EQ(capped.remainder(), 0.5);
}

struct NonFiniteCase {
    const char* name;
    ScrollSample sample;

    // GoogleTest finds this through argument-dependent lookup and prints the name in place of the
    // raw bytes of the struct.
    friend void PrintTo(const NonFiniteCase& c, std::ostream* out) { *out << c.name; }
};

class NonFiniteSample : public testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFiniteSample, PassesWithoutAskingOrChangingState)
{
    ScrubTracker tracker;
    // Leaves the axis locked and a remainder of 0.5, so that a reset of either shows up in the
    // comparison.
    runScript(tracker, {{trackpadSample(ScrollPhase::began, -10), consumed(1), true},
                        {trackpadSample(ScrollPhase::changed, -5), consumed(0)}});
    const ScrubTracker before = tracker;
    runScript(tracker, {{GetParam().sample, passed}});
    EXPECT_EQ(tracker, before);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Fields, NonFiniteSample,
    testing::Values(NonFiniteCase{"trackpadDxNaN", trackpadSample(ScrollPhase::changed, nan)},
                    NonFiniteCase{"trackpadDyInf", trackpadSample(ScrollPhase::began, -10, inf)},
                    NonFiniteCase{"momentumDxInf", trackpadSample(0, -inf, 0, 2)},
                    NonFiniteCase{"wheelDxNaN", wheelSample(100, nan)},
                    NonFiniteCase{"wheelDyNaN", wheelSample(100, -4, nan)},
                    NonFiniteCase{"wheelTimeInf", wheelSample(inf, -4)},
                    NonFiniteCase{"wheelTimeNaN", wheelSample(nan, -4)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FrameConversion, NonFiniteStepGivesNoFramesAndKeepsTheRemainder)
{
    struct Case {
        double speed;
        double dx;
    };
    // The last case overflows only in the multiplication.
    for (const Case c : {Case{inf, -4}, Case{nan, -4}, Case{std::numeric_limits<double>::max(), -40}}) {
        ScrubTracker tracker;
        // Sets the 0.5 at normal speed. The next sample follows 10 ms later in the same roll, so
        // no new start can clear it.
        runScript(tracker, {{wheelSample(0, -4), consumed(0), true}});
        ScrubTuning absurd;
        absurd.mouse.speed = c.speed;
        runScript(tracker, {{wheelSample(0.01, c.dx), consumed(0)}}, absurd);
        EXPECT_DOUBLE_EQ(tracker.remainder(), 0.5) << c.speed;
    }
}

TEST(FrameConversion, HugeFiniteStepIsCapped)
{
    ScrubTuning fast;
    fast.mouse.speed = 1e300;
    ScrubTracker tracker;
    // Half a frame times 1e300 must be capped while still a double: converting a value that large
    // to std::int64_t is undefined.
    runScript(tracker, {{wheelSample(0, -4), consumed(8), true}, {wheelSample(0.01, 4), consumed(-8)}}, fast);
    EXPECT_DOUBLE_EQ(tracker.remainder(), 0.0);
}

} // namespace
