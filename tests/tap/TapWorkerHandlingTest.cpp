/*
 * Checks what the worker's tap callback does with scroll events: which it takes, which keys it
 * posts, what it logs and which readout it leaves. The fixture starts a real worker on scripted
 * services; a test sets the front application and config, then sends events through scroll(),
 * which waits for the tap thread's answer. A null answer means the event was dropped, the same
 * pointer that it goes on, perhaps stripped or zeroed. Keys, log lines and target queries pile up
 * within a test, so later checks count earlier steps too. The clock is scripted, so pauses between
 * events take no real time.
 */
#include "CommaLocale.h"
#include "RecordingScrollLog.h"
#include "ScriptedEventServices.h"

#include "tap/TapWorker.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// These need only differ from each other, from 0 and from the 55 and 999 that stand for other
// processes below.
constexpr std::int32_t resolvePID = 4100;
constexpr std::int32_t afterEffectsPID = 4200;

const RunningApplication resolve{"com.blackmagic-design.DaVinciResolve", resolvePID};
const RunningApplication afterEffects{"com.adobe.AfterEffects", afterEffectsPID};

// Line-based wheel events step one frame per line: rolling right (positive dx)
// steps back.
TapEvent wheelLines(double dx)
{
    return {.dx = dx, .continuous = false};
}

// Leaves continuous at its default of true. The phases are what set a trackpad event apart here: a
// continuous event without them is expected to count as a mouse.
TapEvent trackpad(std::int64_t phase, double dx, double dy = 0, std::int64_t momentumPhase = 0)
{
    return {.phase = phase, .momentumPhase = momentumPhase, .dx = dx, .dy = dy};
}

// One frame is a press followed by its release, so 3 frames make 6 entries.
std::vector<PostedKey> presses(FrameKey key, int count)
{
    std::vector<PostedKey> keys;
    for (int i = 0; i < count; ++i) {
        keys.push_back({key, true});
        keys.push_back({key, false});
    }
    return keys;
}

class TapWorkerHandling : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(worker->start()); }
    // Waits until run() has really returned, not just until a stop was requested.
    void TearDown() override
    {
        worker->stop();
        EXPECT_TRUE(services->waitForLoopsEnded(1));
    }

    // Delivers a scroll event at the given uptime; answers what the callback returned.
    TapEvent* scroll(TapEvent& event, double at)
    {
        // Set before the delivery, because an event without a time of its own takes this clock's
        // value when the tap thread handles it.
        services->now = at;
        // Blocks until the callback has answered, so the event may live on the test's stack and
        // the results can be checked straight afterwards.
        const std::optional<TapEvent*> result = services->deliver(TapEventType::scrollWheel, event);
        EXPECT_TRUE(result.has_value()) << "the tap did not take the event";
        // A missing answer also gives null, like a dropped event; the expectation above tells the
        // two apart.
        return result.value_or(nullptr);
    }

    // Declared before the worker because members are initialised in this order and create() needs
    // both.
    std::shared_ptr<ScriptedEventServices> services = std::make_shared<ScriptedEventServices>();
    std::shared_ptr<RecordingScrollLog> log = std::make_shared<RecordingScrollLog>();
    std::shared_ptr<TapWorker> worker = TapWorker::create(services, log);
};

TEST_F(TapWorkerHandling, StepsBackOverResolveWithLeftArrowAndForwardOverAfterEffectsWithPageDown)
{
    worker->setFront(resolve);
    TapEvent back = wheelLines(3);
    EXPECT_EQ(scroll(back, 10), nullptr);
    EXPECT_EQ(services->postedKeys(), presses(FrameKey::leftArrow, 3));

    worker->setFront(afterEffects);
    TapEvent forward = wheelLines(-2);
    EXPECT_EQ(scroll(forward, 20), nullptr);
    // Keys from the first half are still recorded, so the full list is 3 left-arrow frames, then 2
    // page-down frames: 10 entries.
    std::vector<PostedKey> expected = presses(FrameKey::leftArrow, 3);
    for (const PostedKey& key : presses(FrameKey::pageDown, 2))
        expected.push_back(key);
    EXPECT_EQ(services->postedKeys(), expected);
}

TEST_F(TapWorkerHandling, ReadoutKeepsTheGesturesRunningTotalAndRestartsAtTheNextAdmission)
{
    worker->setFront(resolve);
    const auto before = std::chrono::system_clock::now();
    TapEvent two = wheelLines(-2);
    TapEvent three = wheelLines(-3);
    scroll(two, 10);
    // Only 0.1 s after the first event, so it continues the roll and the total becomes 2 + 3 = 5
    // frames.
    scroll(three, 10.1);
    const std::optional<ScrubReadout> readout = worker->latestReadout();
    ASSERT_TRUE(readout);
    EXPECT_EQ(readout->device, InputDevice::mouse);
    EXPECT_EQ(readout->app, HostApp::resolve);
    EXPECT_EQ(readout->frames, 5);
    EXPECT_GE(readout->at, before);
    EXPECT_LE(readout->at, std::chrono::system_clock::now());

    // Half a line is not yet a frame: the total stays at 5, and the 10 recorded entries are those
    // of the 5 frames before.
    TapEvent nothing = wheelLines(-0.5);
    scroll(nothing, 10.2);
    EXPECT_EQ(worker->latestReadout(), readout) << "0 frames leave the readout alone";
    EXPECT_EQ(services->postedKeys().size(), 10u);

    // A trackpad gesture is a new admission.
    TapEvent began = trackpad(1, -20);
    EXPECT_EQ(scroll(began, 11), &began);
    // A dx of -20 makes 2 frames, ten units to a frame. A total carried over from the mouse roll
    // would read 7.
    EXPECT_EQ(worker->latestReadout()->frames, 2);
    EXPECT_EQ(worker->latestReadout()->device, InputDevice::trackpad);
}

TEST_F(TapWorkerHandling, ConsumeDropsWheelEventsButOnlyZeroesTrackpadEvents)
{
    worker->setFront(resolve);
    // The event that opens the gesture loses only its horizontal part, while the next one loses
    // both. Neither is dropped, so the same pointer comes back each time.
    TapEvent began = trackpad(1, -4, 1);
    EXPECT_EQ(scroll(began, 1), &began);
    EXPECT_TRUE(began.stripped);
    EXPECT_FALSE(began.zeroed);
    EXPECT_EQ(began.dy, 1) << "stripping keeps the vertical movement";

    TapEvent changed = trackpad(2, -6, 0.5);
    EXPECT_EQ(scroll(changed, 1.01), &changed);
    EXPECT_TRUE(changed.zeroed);
    EXPECT_EQ(changed.dx, 0);
    EXPECT_EQ(changed.dy, 0);
    EXPECT_EQ(changed.phase, 2) << "phases stay intact";

    TapEvent wheel = wheelLines(-1);
    EXPECT_EQ(scroll(wheel, 2), nullptr);
}

TEST_F(TapWorkerHandling, SwitchedOffPassesEverythingAndLeavesTheTrackerAlone)
{
    worker->setFront(resolve);
    TapEvent first = wheelLines(-1);
    scroll(first, 100);
    ASSERT_EQ(log->lines().size(), 1u);

    ScrubConfig off;
    off.enabled = false;
    worker->setConfig(off);
    TapEvent passed = wheelLines(-1);
    // Passed means the same pointer with neither mark set, since a consumed trackpad event would
    // come back as the same pointer too.
    EXPECT_EQ(scroll(passed, 100.2), &passed);
    EXPECT_FALSE(passed.zeroed || passed.stripped);

    worker->setConfig(ScrubConfig{});
    // Had the switched-off event reached the tracker, this would continue its
    // roll; 0.45 s after the last scrubbed event it is a new roll instead.
    TapEvent after = wheelLines(-1);
    EXPECT_EQ(scroll(after, 100.45), nullptr);
    // A line is logged per admitted roll, so the second line shows that a new one began. Measured
    // from the event at 100.2, the gap would have been only 0.25 s.
    EXPECT_EQ(log->lines().size(), 2u);
    EXPECT_EQ(services->postedKeys(), presses(FrameKey::rightArrow, 2));
}

// One row of the admission table: the state the worker is given, the event's own properties, and
// whether the worker should take it.
struct AdmissionCase {
    const char* name;
    std::optional<RunningApplication> front;
    HostAppSet apps;
    // With 0 the event names no process to compare and can be admitted; another value must equal
    // the front application's process id.
    std::int32_t target;
    bool modifiers;
    bool admitted;

    // Makes a failure show the case's name instead of the struct's raw bytes.
    friend void PrintTo(const AdmissionCase& c, std::ostream* out) { *out << c.name; }
};

class TapWorkerAdmission : public TapWorkerHandling, public testing::WithParamInterface<AdmissionCase> {};

TEST_P(TapWorkerAdmission, AdmitsOnlyAnEnabledHostInFront)
{
    const AdmissionCase& c = GetParam();
    worker->setFront(c.front);
    ScrubConfig config;
    config.apps = c.apps;
    worker->setConfig(config);

    TapEvent event = wheelLines(-2);
    event.target = c.target;
    event.modifiers = c.modifiers;
    TapEvent* result = scroll(event, 50);
    if (c.admitted) {
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(services->postedKeys(), presses(FrameKey::rightArrow, 2));
        EXPECT_EQ(log->lines().size(), 1u);
    } else {
        // A refused event leaves no trace: it comes back as it was sent, with no key, no log line
        // and no readout.
        EXPECT_EQ(result, &event);
        EXPECT_TRUE(services->postedKeys().empty());
        EXPECT_TRUE(log->lines().empty());
        EXPECT_EQ(worker->latestReadout(), std::nullopt);
    }
}

const HostAppSet both{HostApp::resolve, HostApp::afterEffects};

// The first case is admitted, and each later one changes a single input of it, so a failure points
// at that input. The names become part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TapWorkerAdmission,
    testing::Values(AdmissionCase{"resolveInFront", resolve, both, 0, false, true},
                    AdmissionCase{"targetIsTheFrontProcess", resolve, both, resolvePID, false, true},
                    AdmissionCase{"targetIsAnotherProcess", resolve, both, 999, false, false},
                    AdmissionCase{"nothingInFront", std::nullopt, both, 0, false, false},
                    AdmissionCase{"nonHostInFront", RunningApplication{"org.gnome.Nautilus", 55}, both, 0, false, false},
                    AdmissionCase{"frontWithoutIdentifier", RunningApplication{std::nullopt, 55}, both, 0, false, false},
                    AdmissionCase{"resolveSwitchedOff", resolve, HostAppSet{HostApp::afterEffects}, 0, false, false},
                    AdmissionCase{"noAppsAtAll", resolve, HostAppSet{}, 0, false, false},
                    AdmissionCase{"modifierHeld", resolve, both, 0, true, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Finding the target process may take a round trip to the display server, so
// it is asked once per gesture, and not at all when nothing could be admitted.
TEST_F(TapWorkerHandling, AsksForTheTargetProcessOnlyAtAnAdmission)
{
    worker->setFront(RunningApplication{"org.gnome.Nautilus", 55});
    TapEvent elsewhere = wheelLines(-1);
    scroll(elsewhere, 1);
    EXPECT_EQ(services->targetQueries, 0) << "no host in front, nothing to compare";

    worker->setFront(resolve);
    // Four events 0.05 s apart stay one roll: 4 frames, thus 8 key entries, but a single query.
    for (int i = 0; i < 4; ++i) {
        TapEvent roll = wheelLines(-1);
        scroll(roll, 10 + 0.05 * i);
    }
    EXPECT_EQ(services->postedKeys().size(), 8u);
    EXPECT_EQ(services->targetQueries, 1) << "one roll, one question";

    TapEvent began = trackpad(1, -10);
    scroll(began, 20);
    // The three that follow belong to the gesture already admitted, so only its first event adds a
    // query.
    for (int i = 1; i <= 3; ++i) {
        TapEvent changed = trackpad(2, -10);
        scroll(changed, 20 + 0.01 * i);
    }
    EXPECT_EQ(services->targetQueries, 2) << "one trackpad gesture, one more question";
}

// A tap thread kept from running hands over what queued meanwhile all at once:
// the pause that ends a roll is measured between the events themselves.
TEST_F(TapWorkerHandling, RollsAreTimedByWhenTheyHappenedNotWhenTheyAreHandled)
{
    // Each case sets the gap between two events against the gap between their handling. The first
    // has 0.5 s against none and is two rolls; the second has 0.05 s against 0.5 s and is one.
    struct Case {
        const char* what;
        double happened[2];
        double handled[2];
        int rolls;
    };
    const Case cases[] = {
        {"two rolls handled together after a stall", {10.0, 10.5}, {10.6, 10.6}, 2},
        {"one roll whose second detent was handled late", {20.0, 20.05}, {20.0, 20.5}, 1},
    };
    worker->setFront(resolve);
    // The query counter is never reset, so the expected value builds up: 2 after the first case, 3
    // after the second.
    int questions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 2; ++i) {
            TapEvent detent = wheelLines(-1);
            // eventTime() prefers this to the scripted clock, which scroll() sets to the moment of
            // handling.
            detent.time = c.happened[i];
            scroll(detent, c.handled[i]);
        }
        questions += c.rolls;
        EXPECT_EQ(services->targetQueries, questions) << "one question a roll";
    }
}

TEST_F(TapWorkerHandling, FrontChangeMidGestureKeepsTheActionsButPostsNothing)
{
    worker->setFront(resolve);
    TapEvent began = trackpad(1, -10);
    scroll(began, 1);
    // A dx of -10 is one frame, a press and a release. The -30 that follows would add three more
    // if the front had not changed, but the count must stay at 2.
    ASSERT_EQ(services->postedKeys().size(), 2u);
    const auto readout = worker->latestReadout();

    worker->setFront(afterEffects);
    TapEvent changed = trackpad(2, -30);
    EXPECT_EQ(scroll(changed, 1.01), &changed);
    EXPECT_TRUE(changed.zeroed) << "the gesture is still consumed";
    EXPECT_EQ(services->postedKeys().size(), 2u);
    EXPECT_EQ(worker->latestReadout(), readout);
}

// Where the backend makes coasting itself, the worker ends it once it can step
// nothing more; while it still steps frames, it goes on.
TEST_F(TapWorkerHandling, CoastingThatCanStepNoMoreIsStopped)
{
    // The change is applied after the gesture has ended and before its first coasting event, so
    // the worker meets that event in the new state.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool stopped;
    };
    const std::vector<Case> cases{
        {"nothing changed", [] {}, false},
        {"the host left the front", [&] { worker->setFront(afterEffects); }, true},
        {"coasting switched off", [&] {
             ScrubConfig config;
             config.tuning.momentum = false;
             worker->setConfig(config);
         }, true},
        {"scrubbing switched off", [&] {
             ScrubConfig config;
             config.enabled = false;
             worker->setConfig(config);
         }, true},
    };
    // Moves on by a second per case, which keeps each gesture clear of the one before.
    double at = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Config and front are set anew for each case because the previous case may have changed
        // either. Momentum is switched on explicitly, so the outcome does not hang on its default.
        ScrubConfig coasting;
        coasting.tuning.momentum = true;
        worker->setConfig(coasting);
        worker->setFront(resolve);
        TapEvent began = trackpad(1, -30);
        scroll(began, at);
        TapEvent ended = trackpad(4, 0);
        scroll(ended, at + 0.01);
        c.change();
        // No phase of its own, only a momentum phase: the movement goes on after the gesture's
        // end.
        TapEvent coast = trackpad(0, -20, 0, 1);
        scroll(coast, at + 0.02);
        EXPECT_EQ(coast.momentumStopped, c.stopped);
        at += 1;
    }
}

// Qt sets the process's locale from the user's environment, so the worker runs
// under a locale like this one in the field; the log line's numbers must not follow it.
class TapWorkerHandlingUnderCommaLocale : public TapWorkerHandling {
protected:
    void SetUp() override
    {
        // Fails instead of skipping: under a locale with decimal points, the log check would pass
        // without proving anything.
        ASSERT_TRUE(commaLocale.active()) << CommaLocale::name << " is missing: run scripts/install-deps.sh";
        TapWorkerHandling::SetUp();
    }

    // Constructed after the base fixture's worker but before SetUp() starts it.
    CommaLocale commaLocale;
};

TEST_F(TapWorkerHandlingUnderCommaLocale, LogsOneLinePerAdmittedGestureWhenInfoIsOn)
{
    worker->setFront(afterEffects);
    TapEvent wheel{.dx = -4, .dy = 0.5, .continuous = true};
    scroll(wheel, 1);
    // Comes 0.1 s later in the same roll, so it adds no line. The logged dx is therefore that of
    // the admitting event, -4, not the roll's sum of -8.
    TapEvent sameRoll{.dx = -4, .continuous = true};
    scroll(sameRoll, 1.1);
    TapEvent began = trackpad(1, -7.5, 1);
    scroll(began, 2);
    // Numbers formatted by the process's locale would read -4,000000 here.
    EXPECT_EQ(log->lines(), (std::vector<std::string>{
                                "Mouse gesture in After Effects: dx -4.000000 dy 0.500000 continuous true",
                                "Trackpad gesture in After Effects: dx -7.500000 dy 1.000000 continuous true"}));

    // Switching info off silences only the line: the next roll is still admitted and posts its
    // frame.
    log->infoEnabled = false;
    TapEvent quiet = wheelLines(-1);
    scroll(quiet, 5);
    EXPECT_EQ(log->lines().size(), 2u);
    // One frame in the mouse roll, one in the quiet roll.
    EXPECT_EQ(services->postedKeys().size(), 4u);
}

} // namespace
