#include "InputEvents.h"
#include "PipePair.h"

#include "platform/linux/evdev/EventSource.h"
#include "platform/linux/input/WheelForwarder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

namespace {

using InputEvents::Events;
using InputEvents::codes;
using PipePair::Pipes;
using PipePair::PipeSource;
constexpr auto ev = InputEvents::event;

const input_event syn = InputEvents::syn();
const input_event dropped = ev(EV_SYN, SYN_DROPPED, 0);

// A source that hands out a fixed list, then nothing more.
class ScriptedSource : public EventSource {
public:
    ScriptedSource(std::vector<std::pair<Read, input_event>> events) : script(std::move(events)) {}
    Read next(input_event& event) override
    {
        if (position == script.size())
            return Read::empty;
        event = script[position].second;
        return script[position++].first;
    }

private:
    std::vector<std::pair<Read, input_event>> script;
    std::size_t position = 0;
};

struct FrameCase {
    const char* name;
    Events input;
    WheelFilter decision;           // what the worker answers for wheel frames
    std::vector<ScrollDeltas> seen; // what the worker saw, frame by frame
    Events forwarded;

    friend void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }
};

class FrameForwarding : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameForwarding, ForwardsWhatTheWorkerLeaves)
{
    const FrameCase& c = GetParam();
    Pipes pipes;
    WheelForwarder forwarder(pipes.clone[1]);
    std::vector<ScrollDeltas> seen;
    pipes.send(c.input);
    const auto status = forwarder.readAvailable(pipes.source, [&](const InputFrame& frame) {
        seen.push_back(WheelFrames::wheelDeltas(frame, WheelReading{}));
        return c.decision;
    });
    EXPECT_EQ(status, WheelForwarder::Status::drained);
    ASSERT_EQ(seen.size(), c.seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_DOUBLE_EQ(seen[i].dx, c.seen[i].dx) << "frame " << i;
        EXPECT_DOUBLE_EQ(seen[i].dy, c.seen[i].dy) << "frame " << i;
        EXPECT_FALSE(seen[i].continuous);
    }
    EXPECT_EQ(codes(pipes.received()), codes(c.forwarded));
}

const input_event motion = ev(EV_REL, REL_X, 3);
const input_event hwheel = ev(EV_REL, REL_HWHEEL, 1);
const input_event hwheelHigh = ev(EV_REL, REL_HWHEEL_HI_RES, 120);
const input_event hwheelHalf = ev(EV_REL, REL_HWHEEL_HI_RES, -60);
const input_event wheel = ev(EV_REL, REL_WHEEL, -1);
const input_event wheelHigh = ev(EV_REL, REL_WHEEL_HI_RES, -120);
const input_event button = ev(EV_KEY, BTN_LEFT, 1);

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameForwarding,
    testing::Values(
        FrameCase{"motionNeverReachesTheWorker", {motion, syn, button, syn}, WheelFilter::withoutWheel, {},
                  {motion, syn, button, syn}},
        FrameCase{"highResolutionRollConsumed", {hwheelHigh, hwheel, syn}, WheelFilter::withoutWheel, {{-1, 0, false}}, {}},
        FrameCase{"highResolutionHalfDetent", {hwheelHalf, syn}, WheelFilter::withoutWheel, {{0.5, 0, false}}, {}},
        FrameCase{"lowResolutionRoll", {ev(EV_REL, REL_HWHEEL, -2), syn}, WheelFilter::withoutWheel, {{2, 0, false}}, {}},
        FrameCase{"motionSurvivesAConsumedRoll", {motion, hwheelHigh, hwheel, syn}, WheelFilter::withoutWheel,
                  {{-1, 0, false}}, {motion, syn}},
        FrameCase{"passedRollUnchanged", {hwheelHigh, hwheel, syn}, WheelFilter::forwardAll, {{-1, 0, false}},
                  {hwheelHigh, hwheel, syn}},
        FrameCase{"verticalOnlyPassesThroughTheWorker", {wheelHigh, wheel, syn}, WheelFilter::forwardAll, {{0, 1, false}},
                  {wheelHigh, wheel, syn}},
        FrameCase{"stripKeepsBothVerticalCodes", {hwheelHigh, hwheel, wheelHigh, wheel, syn}, WheelFilter::withoutHorizontal,
                  {{-1, 1, false}}, {wheelHigh, wheel, syn}},
        FrameCase{"consumeTakesBothAxes", {hwheelHigh, hwheel, wheelHigh, wheel, button, syn}, WheelFilter::withoutWheel,
                  {{-1, 1, false}}, {button, syn}},
        FrameCase{"zeroWheelValueIsNoMovement", {ev(EV_REL, REL_HWHEEL, 0), motion, syn}, WheelFilter::withoutWheel, {},
                  {ev(EV_REL, REL_HWHEEL, 0), motion, syn}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(WheelForwarder, ReportsAVanishedDeviceAndABrokenClone)
{
    {
        Pipes pipes;
        WheelForwarder forwarder(pipes.clone[1]);
        pipes.send({motion, syn});
        const auto handler = [](const InputFrame&) { return WheelFilter::forwardAll; };
        EXPECT_EQ(forwarder.readAvailable(pipes.source, handler), WheelForwarder::Status::drained);
        pipes.closeDevice();
        EXPECT_EQ(forwarder.readAvailable(pipes.source, handler), WheelForwarder::Status::vanished);
    }
    {
        Pipes pipes;
        WheelForwarder forwarder(pipes.clone[1]);
        ::close(pipes.clone[0]);
        pipes.clone[0] = -1;
        std::signal(SIGPIPE, SIG_IGN);
        pipes.send({motion, syn});
        EXPECT_EQ(forwarder.readAvailable(pipes.source, [](const InputFrame&) { return WheelFilter::forwardAll; }),
                  WheelForwarder::Status::cloneBroken);
    }
}

TEST(WheelForwarder, FrameSplitAcrossReadsIsAssembledWhole)
{
    Pipes pipes;
    WheelForwarder forwarder(pipes.clone[1]);
    int calls = 0;
    const auto handler = [&](const InputFrame&) {
        ++calls;
        return WheelFilter::withoutWheel;
    };
    pipes.send({motion, hwheelHigh});
    EXPECT_EQ(forwarder.readAvailable(pipes.source, handler), WheelForwarder::Status::drained);
    EXPECT_TRUE(pipes.received().empty());
    pipes.send({hwheel, syn});
    EXPECT_EQ(forwarder.readAvailable(pipes.source, handler), WheelForwarder::Status::drained);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(codes(pipes.received()), codes({motion, syn}));
}

TEST(WheelForwarder, OverlongFrameIsPassedOnAsItCame)
{
    Pipes pipes;
    WheelForwarder forwarder(pipes.clone[1]);
    Events many(InputFrame::capacity + 3, motion);
    many.push_back(syn);
    pipes.send(many);
    EXPECT_EQ(forwarder.readAvailable(pipes.source, [](const InputFrame&) { return WheelFilter::withoutWheel; }),
              WheelForwarder::Status::drained);
    EXPECT_EQ(pipes.received().size(), many.size());
}

// libevdev counts what it handed out before a drop as said, and its repair
// leaves out what already matches: a release cut short by the drop would
// otherwise never reach the copy, and the desktop would hold the button.
TEST(WheelForwarder, AfterADropTheRepairCompletesTheFrameCutShortButNoWheelMovementGoes)
{
    using Read = EventSource::Read;
    const input_event dialAt50 = ev(EV_ABS, ABS_WHEEL, 50);
    const input_event release = ev(EV_KEY, BTN_LEFT, 0);
    struct Case {
        const char* what;
        std::vector<std::pair<Read, input_event>> script;
        Events copied;
    };
    const std::vector<Case> cases{
        {"a roll cut short",
         {{Read::event, motion}, {Read::event, hwheelHigh}, {Read::event, dropped}, {Read::repair, button},
          {Read::repair, dialAt50}, {Read::repair, syn}, {Read::event, motion}, {Read::event, syn}},
         {motion, button, dialAt50, syn, motion, syn}},
        {"a release cut short, which the repair does not repeat",
         {{Read::event, release}, {Read::event, dropped}, {Read::repair, syn}},
         {release, syn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pipes pipes;
        WheelForwarder forwarder(pipes.clone[1]);
        ScriptedSource source(c.script);
        int wheelFrames = 0;
        EXPECT_EQ(forwarder.readAvailable(source,
                                          [&](const InputFrame&) {
                                              ++wheelFrames;
                                              return WheelFilter::withoutWheel;
                                          }),
                  WheelForwarder::Status::drained);
        EXPECT_EQ(wheelFrames, 0) << "the roll cut short by the drop reached the worker";
        EXPECT_EQ(codes(pipes.received()), codes(c.copied));
    }
}

} // namespace
