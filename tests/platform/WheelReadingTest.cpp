// A wheel pointer's frames read as the desktop reads them once libinput's
// quirks have had their say: the figures are what the kernel sends for one
// detent of each wheel, and the deltas what Brisko must make of them.

#include "CaseName.h"
#include "InputEvents.h"

#include "platform/linux/input/WheelFrames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr auto ev = InputEvents::event;

struct Case {
    const char* name;
    DeviceQuirks quirks;
    std::vector<input_event> frame; // without its SYN_REPORT
    double dx;
    double dy;

    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

constexpr std::uint16_t everyCode = 0xffff;

// One detent right and one up, as the kernel reports a wheel that is not inverted.
const std::vector<input_event> rightAndUp{ev(EV_REL, REL_HWHEEL_HI_RES, 120), ev(EV_REL, REL_HWHEEL, 1),
                                          ev(EV_REL, REL_WHEEL_HI_RES, 120), ev(EV_REL, REL_WHEEL, 1)};

const Case cases[] = {
    {"WithoutQuirksRightIsNegative", {}, rightAndUp, -1, -1},
    // An MX Master 3 rolled right: the kernel says left, libinput turns it back.
    {"InvertedSideWheelRolledRight", {.invertHorizontalScrolling = true},
     {ev(EV_REL, REL_HWHEEL_HI_RES, -120), ev(EV_REL, REL_HWHEEL, -1)}, -1, 0},
    {"InvertedSideWheelLeavesTheMainWheelAlone", {.invertHorizontalScrolling = true}, rightAndUp, 1, -1},
    {"InvertedFineNotch", {.invertHorizontalScrolling = true}, {ev(EV_REL, REL_HWHEEL_HI_RES, -15)}, -0.125, 0},
    // Without the high-resolution codes the desktop counts whole detents.
    {"HighResolutionNotReadCountsDetents",
     {.disabledEventCodes = {{EV_REL, REL_HWHEEL_HI_RES}, {EV_REL, REL_WHEEL_HI_RES}}},
     {ev(EV_REL, REL_HWHEEL_HI_RES, 60), ev(EV_REL, REL_WHEEL_HI_RES, 60)}, 0, 0},
    {"HighResolutionNotReadTakesTheDetent",
     {.disabledEventCodes = {{EV_REL, REL_HWHEEL_HI_RES}}}, rightAndUp, -1, -1},
    {"SideWheelNotReadScrollsNothingSideways",
     {.disabledEventCodes = {{EV_REL, REL_HWHEEL}, {EV_REL, REL_HWHEEL_HI_RES}}}, rightAndUp, 0, -1},
    {"NoRelativeAxisReadScrollsNothing", {.disabledEventCodes = {{EV_REL, everyCode}}}, rightAndUp, 0, 0},
    {"OtherTypesDoNotTouchTheWheel", {.disabledEventCodes = {{EV_ABS, everyCode}, {EV_KEY, REL_HWHEEL}}},
     rightAndUp, -1, -1},
};

class WheelReadingCases : public testing::TestWithParam<Case> {};

TEST_P(WheelReadingCases, FollowWhatTheDesktopScrolls)
{
    const Case& c = GetParam();
    InputFrame frame;
    for (const input_event& event : c.frame)
        frame.events[frame.count++] = event;
    frame.events[frame.count++] = InputEvents::syn();
    const ScrollDeltas deltas = WheelFrames::wheelDeltas(frame, WheelReading::fromQuirks(c.quirks));
    EXPECT_DOUBLE_EQ(deltas.dx, c.dx);
    EXPECT_DOUBLE_EQ(deltas.dy, c.dy);
    EXPECT_FALSE(deltas.continuous);
}

INSTANTIATE_TEST_SUITE_P(Quirks, WheelReadingCases, testing::ValuesIn(cases), caseName<Case>);

} // namespace
