// A touchpad's frames through the forwarder to its copy, judged by the real
// scrub engine, with what the desktop would read from the copy.

#include "PadFrame.h"
#include "PipePair.h"
#include "engine/ScrubTracker.h"
#include "platform/linux/touchpad/MultiTouchState.h"
#include "platform/linux/touchpad/TouchpadForwarder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <cmath>
#include <vector>

namespace {

using InputEvents::codes;
using InputEvents::Events;
using PadFrames::Frame;
using Hold = ContactEditor::Hold;

// 40 units a millimetre on both axes, five slots: at 4 points a millimetre, 10
// units are a point and 100 units of the fingers' average travel are a frame.
constexpr TwoFingerTracker::Geometry pad{40, 40, 5};

Events eventsOf(const Frame& frame)
{
    const InputFrame built = frame.build();
    return Events(built.events.begin(), built.events.begin() + static_cast<std::ptrdiff_t>(built.count));
}

// The pad's stream from a pipe, handed out the way libevdev hands out a repair
// after the kernel dropped events: the SYN_DROPPED as an event, what follows
// as repair until the test says the repair is over.
class PadSource : public EventSource {
public:
    explicit PadSource(const int& fd) : pipe(fd) {}
    bool repairing = false;
    Read next(input_event& event) override
    {
        const Read read = pipe.next(event);
        if (read != Read::event)
            return read;
        if (event.type == EV_SYN && event.code == SYN_DROPPED) {
            repairing = true;
            return read;
        }
        return repairing ? Read::repair : Read::event;
    }

private:
    PipePair::PipeSource pipe;
};

// The forwarder between two pipes, with the scrub engine answering its samples
// as the worker would, and the desktop's view of the copy.
class Rig {
public:
    bool inHost = true;
    bool momentumOn = true;
    std::vector<ScrollSample> samples;
    std::int64_t frames = 0;
    MultiTouchState desktop; // what a reader of the copy knows
    Events copied;           // everything written to the copy

    // `device`: what the pad's slots hold when the copy is made.
    explicit Rig(const MultiTouchState& device = {}, const FingerRules& rules = {})
        : forwarder(pipes.clone[1], pad, rules, device, MultiTouchState{})
    {
    }

    void send(const Frame& frame) { sendTogether({frame}); }
    // Frames that queued while the tap thread was kept from running: read in one go.
    void sendTogether(const std::vector<Frame>& batch)
    {
        for (const Frame& frame : batch)
            pipes.send(eventsOf(frame));
        ASSERT_EQ(forwarder.readAvailable(source, [this](const ScrollSample& s) { return judge(s); }),
                  TouchpadForwarder::Status::drained);
        readCopy();
    }
    // The kernel dropped events, after libevdev handed out `cutShort` of a
    // frame; libevdev's repair brings the reader up to date.
    void sendRepair(const std::vector<Frame>& repair, const Events& cutShort = {})
    {
        input_event dropped{};
        dropped.type = EV_SYN;
        dropped.code = SYN_DROPPED;
        Events events = cutShort;
        events.push_back(dropped);
        pipes.send(events);
        sendTogether(repair);
        source.repairing = false;
    }
    // A button of another device went down.
    void mouseButton(double time)
    {
        forwarder.stopCoasting(time, [this](const ScrollSample& s) { return judge(s); });
    }
    void passTime(double now)
    {
        ASSERT_EQ(forwarder.onTime(now, [this](const ScrollSample& s) { return judge(s); }),
                  TouchpadForwarder::Status::drained);
        readCopy();
    }
    std::optional<double> deadline() const { return forwarder.deadline(); }
    // Two fingers land at 0 ms and move together `steps` frames 10 ms apart,
    // each frame `dx`, `dy` units further.
    void swipe(int steps, int dx, int dy);

    int touchesShown() const
    {
        int touches = 0;
        for (int slot = 0; slot < MultiTouchState::maxSlots; ++slot)
            touches += desktop.slotValue(slot, ABS_MT_TRACKING_ID) >= 0 ? 1 : 0;
        return touches;
    }
    std::int32_t shownX(int slot) const { return desktop.slotValue(slot, ABS_MT_POSITION_X); }
    std::int32_t shownY(int slot) const { return desktop.slotValue(slot, ABS_MT_POSITION_Y); }
    int copiedButtons() const
    {
        int count = 0;
        for (const input_event& event : copied)
            count += event.type == EV_KEY && event.code == BTN_LEFT ? 1 : 0;
        return count;
    }

private:
    TouchpadForwarder::Verdict judge(const ScrollSample& sample)
    {
        samples.push_back(sample);
        ScrubTuning tuning;
        tuning.momentum = momentumOn;
        const ScrubResult result = engine.handle(sample, tuning, [this] { return inHost; });
        frames += result.frames;
        const Hold hold = result.action == EventAction::consume           ? Hold::everything
                          : result.action == EventAction::stripHorizontal ? Hold::horizontal
                                                                          : Hold::nothing;
        return {.hold = hold, .stopCoasting = sample.momentumPhase != 0 && (!momentumOn || !inHost)};
    }
    void readCopy()
    {
        for (Events events = pipes.received(); !events.empty(); events = pipes.received()) {
            for (const input_event& event : events) {
                desktop.apply(event);
                copied.push_back(event);
            }
        }
    }

    PipePair::Pipes pipes;
    PadSource source{pipes.device[0]};
    ScrubTracker engine;
    TouchpadForwarder forwarder;
};

Frame twoDown(int ms)
{
    return Frame(ms).touch(0, 1, 1000, 1000).touch(1, 2, 1400, 1000).key(BTN_TOUCH, 1).key(BTN_TOOL_DOUBLETAP, 1);
}

Frame bothLift(int ms)
{
    return Frame(ms).lift(0).lift(1).key(BTN_TOUCH, 0).key(BTN_TOOL_DOUBLETAP, 0);
}

// Both fingers `steps` frames 10 ms apart from `ms` on, each frame `dx`, `dy`
// units further.
std::vector<Frame> glide(int ms, int steps, int dx, int dy)
{
    std::vector<Frame> frames;
    for (int i = 1; i <= steps; ++i)
        frames.push_back(Frame(ms + 10 * i).move(0, 1000 + dx * i, 1000 + dy * i).move(1, 1400 + dx * i, 1000 + dy * i));
    return frames;
}

void Rig::swipe(int steps, int dx, int dy)
{
    send(twoDown(0));
    for (const Frame& frame : glide(0, steps, dx, dy))
        send(frame);
}

struct GestureCase {
    const char* name;
    bool inHost;
    int dx;              // units a frame, both fingers
    int dy;
    bool xMovesOnCopy;   // any finger's X changed on the copy while down
    bool yMovesOnCopy;
    std::int64_t frames; // stepped
};

class Gestures : public testing::TestWithParam<GestureCase> {};

TEST_P(Gestures, TheCopyShowsWhatTheScrubLeaves)
{
    const GestureCase& c = GetParam();
    Rig rig;
    rig.inHost = c.inHost;
    rig.swipe(10, c.dx, c.dy);
    EXPECT_EQ(rig.shownX(0) != 1000 || rig.shownX(1) != 1400, c.xMovesOnCopy);
    EXPECT_EQ(rig.shownY(0) != 1000, c.yMovesOnCopy);
    EXPECT_EQ(rig.frames, c.frames);
    EXPECT_EQ(rig.touchesShown(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    TwoFingers, Gestures,
    testing::Values(
        // 10 frames of 40 units = 400 units = 40 points = 4 frames; the
        // fingers moving left step forward.
        GestureCase{"SidewaysInTheHost", true, -40, 0, false, false, 4},
        GestureCase{"SidewaysRightStepsBack", true, 40, 0, false, false, -4},
        // Before the decision the vertical part passes, so that a vertical
        // scroll starts without a stutter.
        GestureCase{"DiagonalButMostlySideways", true, -40, 20, false, true, 4},
        GestureCase{"SidewaysElsewhere", false, -40, 0, true, false, 0},
        GestureCase{"VerticalInTheHostScrollsButNeverSideways", true, 5, 40, false, true, 0},
        GestureCase{"VerticalElsewhere", false, 5, 40, true, true, 0}),
    [](const testing::TestParamInfo<GestureCase>& param) { return std::string(param.param.name); });

TEST(TouchpadForwarder, ElsewhereTheCopyGetsEveryFrameAsItCame)
{
    Rig rig;
    rig.inHost = false;
    Events sent = eventsOf(twoDown(0));
    rig.send(twoDown(0));
    for (const Frame& frame : glide(0, 6, -40, 10)) {
        const Events events = eventsOf(frame);
        sent.insert(sent.end(), events.begin(), events.end());
        rig.send(frame);
    }
    const Events lift = eventsOf(bothLift(80));
    sent.insert(sent.end(), lift.begin(), lift.end());
    rig.send(bothLift(80));
    EXPECT_EQ(codes(rig.copied), codes(sent));
    EXPECT_FALSE(rig.deadline());
}

TEST(TouchpadForwarder, AScrubbedFlickLiftsOnTheCopyOnlyAfterTheTapTime)
{
    Rig rig;
    rig.momentumOn = false;
    rig.swipe(8, -60, 0);
    ASSERT_GT(rig.frames, 0);
    rig.send(bothLift(90));
    // A tap to the desktop: two fingers down and up within 180 ms, unmoved.
    EXPECT_EQ(rig.touchesShown(), 2) << "the lift reached the copy within the tap time";
    ASSERT_TRUE(rig.deadline());
    rig.passTime(0.2);
    EXPECT_EQ(rig.touchesShown(), 2);
    rig.passTime(TouchpadForwarder::tapWindow);
    EXPECT_EQ(rig.touchesShown(), 0);
    EXPECT_EQ(rig.desktop.currentSlot(), 1) << "the slot the pad's own next events expect";
    EXPECT_FALSE(rig.deadline());
    EXPECT_EQ(rig.copiedButtons(), 0);
}

TEST(TouchpadForwarder, FramesWhileALiftIsHeldArriveInOrderWithTheirMovesAsOneFrame)
{
    Rig rig;
    rig.momentumOn = false;
    rig.swipe(8, -60, 0);
    // One finger lifts early; the other goes on to point.
    rig.send(Frame(90).lift(1).key(BTN_TOOL_DOUBLETAP, 0).key(BTN_TOOL_FINGER, 1));
    rig.send(Frame(100).move(0, 500, 1100));
    rig.send(Frame(110).move(0, 480, 1150));
    EXPECT_EQ(rig.touchesShown(), 2);
    const std::size_t before = rig.copied.size();
    rig.passTime(0.3);
    EXPECT_EQ(rig.touchesShown(), 1);
    // Where the finger went since, folded into one frame (frames written
    // together would read as a jump), once the pad has had time for its next.
    rig.passTime(0.3 + TouchpadForwarder::foldWait);
    EXPECT_EQ(rig.shownX(0), 480);
    EXPECT_EQ(rig.shownY(0), 1150);
    const Events released(rig.copied.begin() + static_cast<std::ptrdiff_t>(before), rig.copied.end());
    const auto report = std::find_if(released.begin(), released.end(),
                                     [](const input_event& e) { return e.type == EV_SYN && e.code == SYN_REPORT; });
    ASSERT_NE(report, released.end());
    EXPECT_TRUE(std::any_of(released.begin(), report, [](const input_event& e) { return e.code == ABS_MT_TRACKING_ID; }));
    EXPECT_EQ(std::count_if(released.begin(), released.end(),
                            [](const input_event& e) { return e.type == EV_SYN && e.code == SYN_REPORT; }),
              2);
    // Pointing goes on one to one.
    rig.send(Frame(320).move(0, 470, 1150));
    EXPECT_EQ(rig.shownX(0), 470);
}

TEST(TouchpadForwarder, AfterAScrubTheRemainingFingerIsShownWhereItIsInTheFrameItBecomesAlone)
{
    Rig rig;
    rig.momentumOn = false;
    rig.swipe(10, -40, 0);
    // Long past the tap time: nothing is held back.
    rig.send(Frame(400).lift(1).key(BTN_TOOL_DOUBLETAP, 0).key(BTN_TOOL_FINGER, 1));
    EXPECT_EQ(rig.touchesShown(), 1);
    EXPECT_EQ(rig.shownX(0), 600) << "the copy still shows the finger where the scrub held it, not where it is";
    EXPECT_EQ(rig.desktop.currentSlot(), 1) << "the slot is pointed back where the pad's next events expect";
    rig.send(Frame(410).move(0, 620, 1000));
    EXPECT_EQ(rig.shownX(0), 620);
}

// The kernel drops a slot value equal to the slot's last, even for a new touch;
// the copy may hold something else there (a held position, or nothing yet).
TEST(TouchpadForwarder, AFingerLandingWhereItsSlotLastWasIsShownWhereItIs)
{
    Rig rig;
    rig.momentumOn = false;
    rig.swipe(10, -40, 0);
    rig.send(bothLift(400));
    ASSERT_EQ(rig.shownX(0), 1000) << "held where the scrub froze it";
    rig.send(Frame(600).touchInPlace(0, 5).touch(1, 6, 1300, 1000).key(BTN_TOUCH, 1).key(BTN_TOOL_DOUBLETAP, 1));
    EXPECT_EQ(rig.shownX(0), 600);
    EXPECT_EQ(rig.shownY(0), 1000);
    EXPECT_EQ(rig.desktop.currentSlot(), 1);

    MultiTouchState touchedBefore;
    touchedBefore.setSlotValue(0, ABS_MT_POSITION_X, 700);
    touchedBefore.setSlotValue(0, ABS_MT_POSITION_Y, 500);
    Rig fresh(touchedBefore);
    fresh.send(Frame(0).touchInPlace(0, 1).key(BTN_TOUCH, 1).key(BTN_TOOL_FINGER, 1));
    EXPECT_EQ(fresh.shownX(0), 700);
    EXPECT_EQ(fresh.shownY(0), 500);
}

TEST(TouchpadForwarder, ASlotBeyondThoseFollowedPassesAsItIsAndLeavesTheOthersAlone)
{
    Rig rig;
    rig.swipe(10, -40, 0);
    const std::size_t before = rig.copied.size();
    rig.send(Frame(110).touch(20, 9, 50, 60).move(0, 500, 1000));
    const Events sent(rig.copied.begin() + static_cast<std::ptrdiff_t>(before), rig.copied.end());
    const auto valueAfterSlot20 = [&](std::uint16_t code) {
        bool inSlot20 = false;
        for (const input_event& e : sent) {
            if (e.type == EV_ABS && e.code == ABS_MT_SLOT)
                inSlot20 = e.value == 20;
            else if (inSlot20 && e.type == EV_ABS && e.code == code)
                return e.value;
        }
        return -1;
    };
    EXPECT_EQ(valueAfterSlot20(ABS_MT_POSITION_X), 50);
    EXPECT_EQ(valueAfterSlot20(ABS_MT_POSITION_Y), 60);
    EXPECT_EQ(rig.shownX(0), 1000) << "the scrubbed finger stays frozen";
    EXPECT_EQ(rig.shownX(1), 1400);
}

TEST(TouchpadForwarder, AnUnjudgedTwoFingerTapReachesTheDesktopAtOnce)
{
    Rig rig;
    rig.send(twoDown(0));
    rig.send(Frame(30).move(0, 1004, 1000).move(1, 1404, 1000));
    rig.send(bothLift(80));
    EXPECT_EQ(rig.touchesShown(), 0);
    EXPECT_FALSE(rig.deadline());
}

TEST(TouchpadForwarder, AClickDuringAScrubNeverReachesTheDesktop)
{
    Rig rig;
    rig.swipe(8, -60, 0);
    rig.send(Frame(300).key(BTN_LEFT, 1));
    rig.send(Frame(320).key(BTN_LEFT, 0));
    EXPECT_EQ(rig.copiedButtons(), 0);

    Rig elsewhere;
    elsewhere.inHost = false;
    elsewhere.swipe(8, -60, 0);
    elsewhere.send(Frame(300).key(BTN_LEFT, 1));
    elsewhere.send(Frame(320).key(BTN_LEFT, 0));
    EXPECT_EQ(elsewhere.copiedButtons(), 2);
}

TEST(TouchpadForwarder, CoastingEndsWhenTheWorkerSaysSoAndNeverStartsForASlowLift)
{
    Rig rig;
    rig.swipe(6, -80, 0);
    rig.send(bothLift(65));
    ASSERT_TRUE(rig.deadline());
    rig.inHost = false; // the worker stops coasting that can step nothing
    rig.passTime(*rig.deadline());
    rig.passTime(0.5);
    EXPECT_FALSE(rig.deadline());

    Rig slow;
    slow.swipe(30, -15, 0); // 1.5 points in 10 ms: 150 points/s
    slow.send(bothLift(400));
    EXPECT_FALSE(slow.deadline());
}

// What a reader of the copy (libevdev, for libinput) refuses: a slot whose
// touch is replaced by another without ending first.
std::string trackingIdFault(const Events& copied)
{
    std::array<int, MultiTouchState::maxSlots> ids;
    ids.fill(-1);
    int slot = 0;
    for (const input_event& e : copied) {
        if (e.type == EV_ABS && e.code == ABS_MT_SLOT)
            slot = e.value;
        if (e.type != EV_ABS || e.code != ABS_MT_TRACKING_ID || slot < 0 || slot >= MultiTouchState::maxSlots)
            continue;
        int& id = ids[static_cast<std::size_t>(slot)];
        if (e.value >= 0 && id >= 0)
            return "slot " + std::to_string(slot) + ": touch " + std::to_string(id) + " became " + std::to_string(e.value);
        id = e.value;
    }
    return {};
}

bool touchSeen(const Events& copied, int id)
{
    return std::any_of(copied.begin(), copied.end(),
                       [&](const input_event& e) { return e.code == ABS_MT_TRACKING_ID && e.value == id; });
}

// A scrubbed flick's lift is held back; what the pad does meanwhile must reach
// the desktop whole and in order, once the lift may.
TEST(TouchpadForwarder, WhatComesWhileALiftIsHeldReachesTheCopyWholeAndInOrder)
{
    struct Case {
        const char* what;
        std::function<void(Rig&)> meanwhile;
        int touch;   // a touch id the copy must show come and go; 0: none
        int buttons; // BTN_LEFT events the copy must get
    };
    const std::vector<Case> cases{
        {"a one-finger tap in the flick's slot",
         [](Rig& rig) {
             rig.send(Frame(120).touch(0, 7, 2000, 1500).key(BTN_TOUCH, 1).key(BTN_TOOL_FINGER, 1));
             rig.send(Frame(160).lift(0).key(BTN_TOUCH, 0).key(BTN_TOOL_FINGER, 0));
         },
         7, 0},
        {"a one-finger tap in another slot",
         [](Rig& rig) {
             rig.send(Frame(120).touch(2, 7, 2000, 1500).key(BTN_TOUCH, 1).key(BTN_TOOL_FINGER, 1));
             rig.send(Frame(160).lift(2).key(BTN_TOUCH, 0).key(BTN_TOOL_FINGER, 0));
         },
         7, 0},
        {"a click of the pad",
         [](Rig& rig) {
             rig.send(Frame(120).key(BTN_LEFT, 1));
             rig.send(Frame(140).key(BTN_LEFT, 0));
         },
         0, 2},
        {"a tap that the kernel dropped and repaired",
         [](Rig& rig) {
             rig.sendRepair({Frame(150).touch(0, 9, 1500, 1200).key(BTN_TOUCH, 1).key(BTN_TOOL_FINGER, 1)});
             rig.send(Frame(170).lift(0).key(BTN_TOUCH, 0).key(BTN_TOOL_FINGER, 0));
         },
         9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.momentumOn = false;
        rig.swipe(8, -60, 0);
        ASSERT_GT(rig.frames, 0);
        rig.send(bothLift(90));
        const std::size_t atLift = rig.copied.size();
        c.meanwhile(rig);
        EXPECT_EQ(rig.copied.size(), atLift) << "nothing passes the held lift";
        EXPECT_EQ(rig.deadline(), TouchpadForwarder::tapWindow);
        rig.passTime(TouchpadForwarder::tapWindow);
        EXPECT_EQ(trackingIdFault(rig.copied), "");
        if (c.touch) {
            EXPECT_TRUE(touchSeen(rig.copied, c.touch));
        }
        EXPECT_EQ(rig.copiedButtons(), c.buttons);
        EXPECT_EQ(rig.touchesShown(), 0) << "at rest the copy shows what the pad shows";
        EXPECT_FALSE(rig.deadline());
    }
}

TEST(TouchpadForwarder, TwoFlicksInARowEachStepAndNeitherEndsAsATapOnTheCopy)
{
    Rig rig;
    rig.momentumOn = false;
    rig.swipe(8, -60, 0);
    rig.send(bothLift(90));
    const std::int64_t firstFlick = rig.frames;
    ASSERT_GT(firstFlick, 0);
    rig.send(Frame(150).touch(0, 3, 1000, 1000).touch(1, 4, 1400, 1000).key(BTN_TOUCH, 1).key(BTN_TOOL_DOUBLETAP, 1));
    for (const Frame& frame : glide(150, 8, -60, 0))
        rig.send(frame);
    rig.send(bothLift(240));
    EXPECT_GT(rig.frames, firstFlick) << "the second flick stepped";
    rig.passTime(TouchpadForwarder::tapWindow);
    EXPECT_TRUE(touchSeen(rig.copied, 3));
    // The copy showed the second flick land only now.
    rig.passTime(2 * TouchpadForwarder::tapWindow - 0.01);
    EXPECT_EQ(rig.touchesShown(), 2) << "the second flick's lift waits for its own tap time on the copy";
    rig.passTime(2 * TouchpadForwarder::tapWindow);
    EXPECT_EQ(rig.touchesShown(), 0);
    EXPECT_EQ(trackingIdFault(rig.copied), "");
    EXPECT_EQ(rig.copiedButtons(), 0);
}

// libevdev's repair after a drop ends the touches that changed and starts
// them again, and brings every position up to date at once: none of that is
// a flick or travel.
TEST(TouchpadForwarder, ARepairNeverCoastsNeverHoldsAndStepsNothing)
{
    struct Case {
        const char* what;
        std::vector<Frame> repair;
    };
    const std::vector<Case> cases{
        {"the touches moved on",
         {Frame(100).move(0, 100, 1000).move(1, 500, 1000)}},
        {"the touches changed",
         {Frame(100).lift(0).lift(1).key(BTN_TOUCH, 0).key(BTN_TOOL_DOUBLETAP, 0),
          Frame(100).touch(0, 5, 100, 1000).touch(1, 6, 500, 1000).key(BTN_TOUCH, 1).key(BTN_TOOL_DOUBLETAP, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.swipe(8, -60, 0);
        const std::int64_t before = rig.frames;
        rig.sendRepair(c.repair);
        EXPECT_EQ(rig.frames, before);
        EXPECT_FALSE(rig.deadline()) << "no coasting, no held lift";
        EXPECT_EQ(trackingIdFault(rig.copied), "");
    }
}

TEST(TouchpadForwarder, CoastingStopsAtATouchOrAButtonAnywhere)
{
    struct Case {
        const char* what;
        std::function<void(Rig&, int ms)> interrupt; // none: coasting runs out
    };
    const std::vector<Case> cases{
        {"left alone", nullptr},
        {"a finger lands",
         [](Rig& rig, int ms) { rig.send(Frame(ms).touch(0, 3, 2000, 1000).key(BTN_TOUCH, 1).key(BTN_TOOL_FINGER, 1)); }},
        {"the pad's button", [](Rig& rig, int ms) { rig.send(Frame(ms).key(BTN_LEFT, 1)); }},
        {"a mouse's button", [](Rig& rig, int ms) { rig.mouseButton(ms / 1000.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.swipe(6, -80, 0); // 8 points in 10 ms: 800 points/s
        rig.send(bothLift(65));
        const std::int64_t atRelease = rig.frames;
        ASSERT_TRUE(rig.deadline());
        double now = 0.065;
        int ticks = 0;
        while (const std::optional<double> due = rig.deadline()) {
            now = *due;
            rig.passTime(now);
            if (c.interrupt && ++ticks == 5)
                c.interrupt(rig, static_cast<int>(now * 1000) + 1);
            ASSERT_LT(now, 3.0) << "coasting never ends";
        }
        const ScrollSample& last = rig.samples.back();
        EXPECT_EQ(last.momentumPhase, MomentumPhase::ended);
        EXPECT_GT(rig.frames, atRelease) << "the flick stepped on after the lift";
        if (c.interrupt)
            EXPECT_LT(last.time, 0.2);
        else
            // Decaying at 4 a second from 800 down to 40 points a second.
            EXPECT_NEAR(now - 0.065, std::log(800.0 / 40.0) / 4.0, 0.1);
        int began = 0;
        for (const ScrollSample& sample : rig.samples)
            began += sample.momentumPhase == MomentumPhase::began ? 1 : 0;
        EXPECT_EQ(began, 1);
    }
}

// uinput stamps what it is given as it is written: frames written together
// are microseconds apart, and libinput reads their moves as a jump.
std::ptrdiff_t reportsSince(const Events& copied, std::size_t before)
{
    return std::count_if(copied.begin() + static_cast<std::ptrdiff_t>(before), copied.end(),
                         [](const input_event& e) { return e.type == EV_SYN && e.code == SYN_REPORT; });
}

// The catching up goes out with the pad's next frame: written at once, the
// next frame could follow it microseconds later, and libinput would read
// that as a jump in its turn (as it did in the VM, after a 40 ms stop).
TEST(TouchpadForwarder, FramesThatQueuedWhileTheTapThreadWasKeptAwayReachTheCopyAsOneWithTheNext)
{
    Rig rig;
    rig.inHost = false;
    rig.send(twoDown(0));
    const std::size_t before = rig.copied.size();
    rig.sendTogether(glide(0, 5, 0, 30));
    EXPECT_EQ(reportsSince(rig.copied, before), 0) << "nothing of it yet";
    ASSERT_TRUE(rig.deadline());
    EXPECT_DOUBLE_EQ(*rig.deadline(), 0.050 + TouchpadForwarder::foldWait);
    rig.send(Frame(60).move(0, 1000, 1180).move(1, 1400, 1180));
    EXPECT_EQ(reportsSince(rig.copied, before), 1);
    EXPECT_EQ(rig.shownY(0), 1180);
    EXPECT_EQ(rig.shownY(1), 1180);
    EXPECT_FALSE(rig.deadline());
    EXPECT_GT(rig.samples.size(), 2u) << "the worker still saw every frame";
    // The pad's rhythm again: frame by frame.
    rig.send(Frame(70).move(0, 1000, 1210).move(1, 1400, 1210));
    EXPECT_EQ(reportsSince(rig.copied, before), 2);
    EXPECT_EQ(rig.shownY(0), 1210);
}

TEST(TouchpadForwarder, FramesThatQueuedGoOutAloneWhenThePadFallsQuiet)
{
    Rig rig;
    rig.inHost = false;
    rig.send(twoDown(0));
    const std::size_t before = rig.copied.size();
    rig.sendTogether(glide(0, 5, 0, 30));
    rig.passTime(0.050 + TouchpadForwarder::foldWait / 2);
    EXPECT_EQ(reportsSince(rig.copied, before), 0);
    rig.passTime(0.050 + TouchpadForwarder::foldWait);
    EXPECT_EQ(reportsSince(rig.copied, before), 1);
    EXPECT_EQ(rig.shownY(0), 1150);
    EXPECT_FALSE(rig.deadline());
}

TEST(TouchpadForwarder, ALiftAfterFramesThatQueuedComesAfterThem)
{
    Rig rig;
    rig.inHost = false;
    rig.send(twoDown(0));
    rig.sendTogether(glide(0, 5, 0, 30));
    rig.send(bothLift(60));
    EXPECT_EQ(rig.touchesShown(), 0);
    EXPECT_EQ(rig.desktop.slotValue(0, ABS_MT_POSITION_Y), 1150) << "the last place shown before the lift";
    EXPECT_FALSE(rig.deadline());
}

TEST(TouchpadForwarder, APalmRestingOnThePadLeavesTwoFingersToScrub)
{
    FingerRules rules;
    rules.toolPalm = true;
    Rig rig({}, rules);
    rig.send(Frame(0).touch(2, 9, 3000, 2500).value(ABS_MT_TOOL_TYPE, MT_TOOL_PALM).key(BTN_TOUCH, 1).key(BTN_TOOL_FINGER, 1));
    rig.send(Frame(100).touch(0, 1, 1000, 1000).touch(1, 2, 1400, 1000).key(BTN_TOOL_FINGER, 0).key(BTN_TOOL_TRIPLETAP, 1));
    for (const Frame& frame : glide(100, 10, -40, 0))
        rig.send(frame);
    EXPECT_EQ(rig.frames, 4);
    EXPECT_EQ(rig.touchesShown(), 3) << "the palm stays on the copy, for the desktop to judge";
}

// libevdev counts what it handed out before a drop as said, and its repair
// leaves out what already matches: a release or a lift cut short by the drop
// would otherwise never reach the copy, and the desktop would hold it.
TEST(TouchpadForwarder, AFrameCutShortByADropIsCompletedByTheRepair)
{
    const auto event = [](std::uint16_t type, std::uint16_t code, std::int32_t value) {
        input_event e{};
        e.type = type;
        e.code = code;
        e.value = value;
        return e;
    };
    Rig rig;
    rig.send(Frame(0).touch(0, 1, 1000, 1000).key(BTN_TOUCH, 1).key(BTN_TOOL_FINGER, 1));
    rig.send(Frame(20).key(BTN_LEFT, 1));
    ASSERT_EQ(rig.copiedButtons(), 1);
    rig.sendRepair({Frame(40)}, {event(EV_KEY, BTN_LEFT, 0)});
    EXPECT_EQ(rig.copiedButtons(), 2) << "the release reached the copy";
    // A repair with nothing at all to add: the frame ends with what came.
    rig.send(Frame(50).key(BTN_LEFT, 1));
    rig.sendRepair({}, {event(EV_KEY, BTN_LEFT, 0)});
    EXPECT_EQ(rig.copiedButtons(), 4) << "the second release reached the copy";
    rig.sendRepair({Frame(60)}, {event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_TRACKING_ID, -1),
                                 event(EV_KEY, BTN_TOUCH, 0), event(EV_KEY, BTN_TOOL_FINGER, 0)});
    EXPECT_EQ(rig.touchesShown(), 0) << "the lift reached the copy";
    EXPECT_FALSE(rig.deadline());
}

} // namespace
