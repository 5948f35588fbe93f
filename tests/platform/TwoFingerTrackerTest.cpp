// Touchpad frames, written as a driver sends them, and the samples the
// two-finger tracker makes of them.

#include "PadFrame.h"
#include "platform/linux/touchpad/FingerRules.h"
#include "platform/linux/touchpad/TwoFingerTracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using PadFrames::Frame;

// The part of a sample that differs from frame to frame. dx and dy are in points, and the loop
// below checks the fields that are the same for every sample.
struct Expected {
    std::int64_t phase;
    double dx;
    double dy;
};

// Frames and samples run in parallel, and an empty optional says that the frame must produce no
// sample at all.
struct Script {
    const char* what;
    std::vector<Frame> frames;
    std::vector<std::optional<Expected>> samples; // one per frame
};

// A pad with 12 units a millimetre across and 20 down: 3 units of x make a
// point, 5 units of y.
const TwoFingerTracker::Geometry pad{12, 20};

// Two contacts side by side, 300 units or 25 mm apart, in slots 0 and 1 with tracking ids 1 and 2.
// The scripts measure their movements from these positions.
Frame twoDown(int ms)
{
    return Frame(ms).touch(0, 1, 1000, 500).touch(1, 2, 1300, 500).key(BTN_TOUCH, 1).key(BTN_TOOL_DOUBLETAP, 1);
}

// The three phases that carry no movement. A gesture closes with ended if it had begun to scroll,
// and with cancelled if it never got past mayBegin.
const Expected mayBegin{ScrollPhase::mayBegin, 0, 0};
const Expected ended{ScrollPhase::ended, 0, 0};
const Expected cancelled{ScrollPhase::cancelled, 0, 0};

TEST(TwoFingerTracker, MakesTheSamplesOfTwoFingerGestures)
{
    // In the first script 1000 to 976 is -24 units, which is -2 mm at 12 units a millimetre and -8
    // points at four points each. When one contact alone moves that far the result is still -8,
    // not -4, as the still one is left out of the average. The jump is 300 units, or 25 mm. It is
    // dropped, yet its position is kept: the next step is measured from 700 to 688 and gives -4,
    // still as began because nothing had been sent.
    const std::vector<Script> scripts{
        {"a swipe to the left: millimetres through the resolution, four points each, following the fingers",
         {twoDown(0), Frame(12).moveX(0, 976).moveX(1, 1276), Frame(24).moveX(0, 964).moveX(1, 1264),
          Frame(36).lift(1).key(BTN_TOOL_DOUBLETAP, 0).key(BTN_TOOL_FINGER, 1)},
         {mayBegin, Expected{ScrollPhase::began, -8, 0}, Expected{ScrollPhase::changed, -4, 0}, ended}},
        {"a vertical swipe through the other axis's resolution",
         {twoDown(0), Frame(12).move(0, 1000, 540).move(1, 1300, 540)},
         {mayBegin, Expected{ScrollPhase::began, 0, 8}}},
        {"only contacts that moved make the average",
         {twoDown(0), Frame(12).moveX(1, 1276)},
         {mayBegin, Expected{ScrollPhase::began, -8, 0}}},
        {"a step longer than 20 mm in 12 ms is a jump, and is dropped",
         {twoDown(0), Frame(12).moveX(0, 700).moveX(1, 1000), Frame(24).moveX(0, 688).moveX(1, 988)},
         {mayBegin, std::nullopt, Expected{ScrollPhase::began, -4, 0}}},
        {"the same step over more than 30 ms is not judged",
         {twoDown(0), Frame(100).moveX(0, 700).moveX(1, 1000)},
         {mayBegin, Expected{ScrollPhase::began, -100, 0}}},
        {"two fingers that never move: may-begin, then cancelled",
         {twoDown(0), Frame(12).lift(0).lift(1).key(BTN_TOUCH, 0).key(BTN_TOOL_DOUBLETAP, 0)},
         {mayBegin, cancelled}},
        {"a third finger ends the gesture, and its frame carries no movement",
         {twoDown(0), Frame(12).moveX(0, 988).moveX(1, 1288),
          Frame(24).touch(2, 3, 400, 400).moveX(0, 900).key(BTN_TOOL_DOUBLETAP, 0).key(BTN_TOOL_TRIPLETAP, 1)},
         {mayBegin, Expected{ScrollPhase::began, -4, 0}, ended}},
        {"a pad with two slots that senses a third finger",
         {twoDown(0).key(BTN_TOOL_DOUBLETAP, 0).key(BTN_TOOL_TRIPLETAP, 1), Frame(12).moveX(0, 988).moveX(1, 1288)},
         {std::nullopt, std::nullopt}},
        {"a click ends the gesture",
         {twoDown(0), Frame(12).moveX(0, 988).moveX(1, 1288), Frame(24).key(BTN_LEFT, 1)},
         {mayBegin, Expected{ScrollPhase::began, -4, 0}, ended}},
        {"the second finger landing later: its first position is no movement",
         {Frame(0).touch(0, 1, 1000, 500).key(BTN_TOUCH, 1).key(BTN_TOOL_FINGER, 1),
          Frame(12).touch(1, 2, 1300, 500).moveX(0, 990).key(BTN_TOOL_FINGER, 0).key(BTN_TOOL_DOUBLETAP, 1),
          Frame(24).moveX(0, 978).moveX(1, 1288)},
         {std::nullopt, mayBegin, Expected{ScrollPhase::began, -4, 0}}},
        {"one finger alone never scrolls",
         {Frame(0).touch(0, 1, 1000, 500).key(BTN_TOUCH, 1).key(BTN_TOOL_FINGER, 1), Frame(12).moveX(0, 900)},
         {std::nullopt, std::nullopt}},
    };
    for (const Script& script : scripts) {
        // A fresh tracker for each script, as it carries positions and the gesture's phase from
        // one frame to the next. The frames must therefore be fed in order.
        TwoFingerTracker tracker(pad);
        // Guards the indexing below, where one counter walks both lists.
        ASSERT_EQ(script.frames.size(), script.samples.size()) << script.what;
        for (std::size_t i = 0; i < script.frames.size(); ++i) {
            const std::optional<ScrollSample> sample = tracker.handle(script.frames[i].build());
            const std::optional<Expected>& expected = script.samples[i];
            // Has to be an assertion, since the code below reads the sample and the expectation
            // without testing both again.
            ASSERT_EQ(sample.has_value(), expected.has_value()) << script.what << ", frame " << i;
            if (!sample)
                continue;
            EXPECT_EQ(sample->phase, expected->phase) << script.what << ", frame " << i;
            // Movements pass through divisions by the resolution, so they are compared with a
            // tolerance.
            EXPECT_NEAR(sample->dx, expected->dx, 1e-9) << script.what << ", frame " << i;
            EXPECT_NEAR(sample->dy, expected->dy, 1e-9) << script.what << ", frame " << i;
            EXPECT_TRUE(sample->continuous);
            EXPECT_EQ(sample->momentumPhase, 0);
            EXPECT_DOUBLE_EQ(sample->time, script.frames[i].seconds()) << "the frame's own time";
        }
    }
}

// Which contacts count, as libinput counts them for two-finger scrolling:
// the finger count after each frame, on a pad 100 mm high (2000 units) with
// five slots.
TEST(TwoFingerTracker, CountsFingersAsLibinputDoes)
{
    // Rules left as {} are the defaults, with no palm, hover or thumb detection. Those rows show
    // that a count changes because of the rule and not because of the frames.
    struct Case {
        const char* what;
        FingerRules rules;
        std::vector<Frame> frames;
        std::vector<int> fingers; // one per frame
    };
    // The same resolutions as the pad above, so 100 units down are again 5 mm.
    const TwoFingerTracker::Geometry fiveSlots{12, 20, 5};
    // Returns a frame that can be extended. A value belongs to the slot touched last, so a second
    // touch followed by its own pressure leaves the first contact's pressure alone.
    const auto withPressure = [](int slot, int id, int x, int y, int pressure) {
        return Frame(0).touch(slot, id, x, y).value(ABS_MT_PRESSURE, pressure);
    };
    FingerRules toolPalm;
    toolPalm.toolPalm = true;
    FingerRules pressureTouch;
    // Two limits keep a contact from flickering: it starts to touch above 30 and stops below 25,
    // and between them it stays what it was.
    pressureTouch.pressureTouch = FingerRules::Range{.high = 30, .low = 25};
    // Starts from the touch range, so contacts in this case must first press hard enough to touch
    // before the palm limit of 130 matters.
    FingerRules palmPressure = pressureTouch;
    palmPressure.palmPressure = 130;
    FingerRules distance;
    distance.distanceHover = true;
    FingerRules thumbs;
    // Y grows downwards, so these lines lie 85 and 92 mm from the top. The resting thumb at 1900,
    // or 95 mm, is below both.
    thumbs.thumbs = FingerRules::ThumbArea{.upperLine = 1700, .lowerLine = 1840};
    // The palm mark lands on slot 2, the contact touched last. The keys still announce three
    // fingers, so the expected count of 2 must come from the contacts themselves.
    const Frame palmAndTwoFingers = Frame(0)
                                        .touch(0, 1, 1000, 500)
                                        .touch(1, 2, 1300, 500)
                                        .touch(2, 3, 600, 900)
                                        .value(ABS_MT_TOOL_TYPE, MT_TOOL_PALM)
                                        .key(BTN_TOUCH, 1)
                                        .key(BTN_TOOL_TRIPLETAP, 1);
    // Uses slot 2 so that slots 0 and 1 are free for the fingers that join it in the next frame.
    const Frame restingThumb = Frame(0).touch(2, 3, 800, 1900).key(BTN_TOUCH, 1).key(BTN_TOOL_FINGER, 1);
    // Comes 300 ms after the thumb and lands 1400 units, or 70 mm, above it. The thumb is not
    // repeated because a slot keeps its contact until it is lifted, and BTN_TOUCH is already down.
    const Frame twoFingersAbove = Frame(300)
                                      .touch(0, 1, 1000, 500)
                                      .touch(1, 2, 1300, 500)
                                      .key(BTN_TOOL_FINGER, 0)
                                      .key(BTN_TOOL_TRIPLETAP, 1);
    // A tool-type palm can turn back into a finger, while a pressure palm cannot: 60, 200, 60
    // counts 2, 1, 1. Pressures of 20, 35, 27 and 20 hover, touch, keep touching and hover. In the
    // thumb case the fingers have moved 60 units, or 5 mm, when the count is still 3, and 90
    // units, or 7.5 mm, when the still thumb drops out. Two contacts at the same low height both
    // count, so lying low is not enough to make a thumb.
    const std::vector<Case> cases{
        {"a contact the pad marks as a palm is no finger", toolPalm, {palmAndTwoFingers}, {2}},
        {"on a pad whose palms libinput does not look for, it is", {}, {palmAndTwoFingers}, {3}},
        {"a finger that turns into a palm stops counting, and counts again when it turns back",
         toolPalm,
         {twoDown(0), Frame(12).move(1, 1300, 500).value(ABS_MT_TOOL_TYPE, MT_TOOL_PALM),
          Frame(24).move(1, 1300, 500).value(ABS_MT_TOOL_TYPE, MT_TOOL_FINGER)},
         {2, 1, 2}},
        {"a contact pressing past the palm threshold is a palm for the rest of its touch",
         palmPressure,
         {withPressure(0, 1, 1000, 500, 60).touch(1, 2, 1300, 500).value(ABS_MT_PRESSURE, 60),
          Frame(12).move(1, 1300, 510).value(ABS_MT_PRESSURE, 200),
          Frame(24).move(1, 1300, 520).value(ABS_MT_PRESSURE, 60)},
         {2, 1, 1}},
        {"a light contact hovers until it presses past the range, and touches until it eases below it",
         pressureTouch,
         {withPressure(0, 1, 1000, 500, 20).touch(1, 2, 1300, 500).value(ABS_MT_PRESSURE, 60),
          Frame(12).move(0, 1000, 500).value(ABS_MT_PRESSURE, 35), Frame(24).move(0, 1000, 500).value(ABS_MT_PRESSURE, 27),
          Frame(36).move(0, 1000, 500).value(ABS_MT_PRESSURE, 20)},
         {1, 2, 2, 1}},
        {"a contact above a pad that senses distance hovers",
         distance,
         {Frame(0).touch(0, 1, 1000, 500).value(ABS_MT_DISTANCE, 3).touch(1, 2, 1300, 500),
          Frame(12).move(0, 1000, 500).value(ABS_MT_DISTANCE, 0)},
         {1, 2}},
        {"a thumb resting low on a clickpad is no finger, counts while two fingers land far above it, "
         "and is found out once they move and it does not",
         thumbs,
         {restingThumb, twoFingersAbove, Frame(312).moveX(0, 1060).moveX(1, 1360),
          Frame(324).moveX(0, 1090).moveX(1, 1390), Frame(336).moveX(0, 1120).moveX(1, 1420)},
         {0, 3, 3, 2, 2}},
        {"without thumb detection it stays a finger", {}, {restingThumb, twoFingersAbove, Frame(336).moveX(0, 1120).moveX(1, 1420)},
         {1, 3, 3}},
        {"two fingers landing low on the pad side by side are fingers",
         thumbs,
         {Frame(0).touch(0, 1, 1000, 1900).touch(1, 2, 1300, 1900).key(BTN_TOUCH, 1).key(BTN_TOOL_DOUBLETAP, 1)},
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.frames.size(), c.fingers.size());
        TwoFingerTracker tracker(fiveSlots, c.rules);
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            // The sample is ignored. The frame still has to be handled first, because fingersDown
            // reports the state it leaves behind.
            tracker.handle(c.frames[i].build());
            EXPECT_EQ(tracker.fingersDown(), c.fingers[i]) << "frame " << i;
        }
    }
}

} // namespace
