#include "platform/linux/input/WheelFrames.h"

namespace {

constexpr double unitsPerDetent = 120.0;

bool isHorizontalWheel(const input_event& event)
{
    return event.type == EV_REL && (event.code == REL_HWHEEL || event.code == REL_HWHEEL_HI_RES);
}

bool isVerticalWheel(const input_event& event)
{
    return event.type == EV_REL && (event.code == REL_WHEEL || event.code == REL_WHEEL_HI_RES);
}

// High resolution wins when the frame carries it; a low-resolution-only wheel
// counts one line per detent, and so does a wheel whose high-resolution code
// the desktop does not read.
double axisLines(std::span<const input_event> events, const WheelReading& reading, std::uint16_t lowCode,
                 std::uint16_t highCode)
{
    bool sawHigh = false;
    double high = 0;
    double low = 0;
    for (const input_event& event : events) {
        if (event.type != EV_REL || !reading.reads(event.code))
            continue;
        if (event.code == highCode) {
            sawHigh = true;
            high += event.value;
        } else if (event.code == lowCode) {
            low += event.value;
        }
    }
    return sawHigh ? high / unitsPerDetent : low;
}

} // namespace

bool WheelFrames::hasWheelMovement(const InputFrame& frame)
{
    for (const input_event& event : frame.view()) {
        if ((isHorizontalWheel(event) || isVerticalWheel(event)) && event.value != 0)
            return true;
    }
    return false;
}

ScrollDeltas WheelFrames::wheelDeltas(const InputFrame& frame, const WheelReading& reading)
{
    const double horizontal = axisLines(frame.view(), reading, REL_HWHEEL, REL_HWHEEL_HI_RES);
    return {.dx = reading.horizontalInverted ? horizontal : -horizontal,
            .dy = -axisLines(frame.view(), reading, REL_WHEEL, REL_WHEEL_HI_RES),
            .continuous = false};
}

std::size_t WheelFrames::filter(const InputFrame& frame, WheelFilter wheelFilter, InputFrame& out)
{
    out.count = 0;
    bool payload = false;
    for (const input_event& event : frame.view()) {
        const bool removed = (wheelFilter == WheelFilter::withoutHorizontal && isHorizontalWheel(event))
            || (wheelFilter == WheelFilter::withoutWheel && (isHorizontalWheel(event) || isVerticalWheel(event)));
        if (removed)
            continue;
        out.events[out.count++] = event;
        if (!(event.type == EV_SYN && event.code == SYN_REPORT))
            payload = true;
    }
    if (!payload)
        out.count = 0;
    return out.count;
}
