#pragma once

// The user's settings for one input device.
struct DeviceTuning {
    bool enabled = true;
    double speed = 1.0; // multiplier on the travel before it becomes frames
    bool reverse = false;

    friend constexpr bool operator==(const DeviceTuning&, const DeviceTuning&) = default;
};

struct ScrubTuning {
    DeviceTuning trackpad;
    DeviceTuning mouse;
    bool momentum = false; // keep stepping while a flick coasts

    friend constexpr bool operator==(const ScrubTuning&, const ScrubTuning&) = default;
};
