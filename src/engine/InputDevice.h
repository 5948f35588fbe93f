#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The two kinds of input that scrub. The raw value doubles as the label shown
// in the live line and the log.
enum class InputDevice : std::uint8_t { trackpad, mouse };

constexpr std::string_view rawValue(InputDevice device)
{
    return device == InputDevice::trackpad ? "Trackpad" : "Mouse";
}

constexpr std::optional<InputDevice> inputDeviceFromRawValue(std::string_view raw)
{
    if (raw == "Trackpad")
        return InputDevice::trackpad;
    if (raw == "Mouse")
        return InputDevice::mouse;
    return std::nullopt;
}
