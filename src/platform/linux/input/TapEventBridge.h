#pragma once

#include "engine/ScrollSample.h"
#include "platform/linux/evdev/InputFrame.h"
#include "platform/linux/input/WheelFrames.h"
#include "platform/linux/touchpad/TouchpadForwarder.h"
#include "tap/EventServices.h"

#include <atomic>

// Between the tap's devices and the worker: a wheel pointer's frame or a
// touchpad's gesture sample goes to the worker's callback as a TapEvent, and
// what the worker did with it becomes what the device forwards to its copy.
// While the tap is disabled everything passes without the worker.
//
// Threading: the tap thread. `enabled` may change from any thread.
class TapEventBridge {
public:
    TapEventBridge(TapCallback tapCallback, void* tapUserData, const std::atomic<bool>& tapEnabled)
        : callback(tapCallback)
        , userData(tapUserData)
        , enabled(tapEnabled)
    {
    }

    WheelFilter wheel(const InputFrame& frame, const WheelReading& reading);
    TouchpadForwarder::Verdict sample(const ScrollSample& sample);

private:
    const TapCallback callback;
    void* const userData;
    const std::atomic<bool>& enabled;
};
