#include "platform/linux/input/TapEventBridge.h"

#include "platform/linux/input/TapEvent.h"

TouchpadForwarder::Verdict TapEventBridge::sample(const ScrollSample& sample)
{
    if (!enabled)
        return {.hold = ContactEditor::Hold::nothing, .stopCoasting = true};
    TapEvent event{.deltas = {.dx = sample.dx, .dy = sample.dy, .continuous = true},
                   .phase = sample.phase,
                   .momentumPhase = sample.momentumPhase,
                   .time = sample.time};
    const TapEvent* result = callback(TapEventType::scrollWheel, &event, userData);
    const ContactEditor::Hold hold = !result || event.zeroed ? ContactEditor::Hold::everything
                                     : event.stripped        ? ContactEditor::Hold::horizontal
                                                             : ContactEditor::Hold::nothing;
    return {.hold = hold, .stopCoasting = event.momentumStopped};
}

WheelFilter TapEventBridge::wheel(const InputFrame& frame, const WheelReading& reading)
{
    if (!enabled)
        return WheelFilter::forwardAll;
    TapEvent event{.frame = &frame, .deltas = WheelFrames::wheelDeltas(frame, reading), .time = InputFrames::timestamp(frame)};
    const TapEvent* result = callback(TapEventType::scrollWheel, &event, userData);
    if (!result || event.zeroed)
        return WheelFilter::withoutWheel;
    return event.stripped ? WheelFilter::withoutHorizontal : WheelFilter::forwardAll;
}
