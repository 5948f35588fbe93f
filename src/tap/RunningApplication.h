#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The front application as a platform reports it: its bundle identifier (on
// Linux, the identifier that the platform's identity table maps it to) and its
// process identifier.
struct RunningApplication {
    std::optional<std::string> bundleIdentifier;
    std::int32_t processIdentifier = 0;
};
