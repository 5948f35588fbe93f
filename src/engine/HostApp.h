#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The applications whose playhead Brisko can scrub.
enum class HostApp : std::uint8_t { resolve, afterEffects };

inline constexpr std::array<HostApp, 2> allHostApps{HostApp::resolve, HostApp::afterEffects};

std::string_view rawValue(HostApp app);
std::string_view displayName(HostApp app);

// Exact, case-sensitive match on the raw value.
std::optional<HostApp> hostAppFromRawValue(std::string_view raw);

// Recognises a host application by the front application's bundle identifier
// (HostApp.from(bundleID:)). Platforms that have no bundle identifiers map their
// own identities onto these first.
std::optional<HostApp> hostAppFrom(std::optional<std::string_view> bundleID);
