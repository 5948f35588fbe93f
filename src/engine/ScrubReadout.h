#pragma once

#include "engine/HostApp.h"
#include "engine/InputDevice.h"

#include <chrono>
#include <cstdint>

// The latest scrub, shown by the panel's live line.
struct ScrubReadout {
    InputDevice device = InputDevice::mouse;
    HostApp app = HostApp::resolve;
    std::int64_t frames = 0; // running total of the current gesture or roll
    std::chrono::system_clock::time_point at;

    friend bool operator==(const ScrubReadout&, const ScrubReadout&) = default;
};
