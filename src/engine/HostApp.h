#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The applications whose playhead Brisko can scrub: DaVinci Resolve and After
// Effects first, then the editors Linux users cut in, by name.
enum class HostApp : std::uint8_t { resolve, afterEffects, blender, flowblade, kdenlive, natron, olive, shotcut };

inline constexpr std::array<HostApp, 8> allHostApps{HostApp::resolve,   HostApp::afterEffects, HostApp::blender,
                                                    HostApp::flowblade, HostApp::kdenlive,     HostApp::natron,
                                                    HostApp::olive,     HostApp::shotcut};

std::string_view rawValue(HostApp app);
std::string_view displayName(HostApp app);
// The bundle identifier hostAppFrom knows an editor by that has no macOS build;
// empty for Resolve and After Effects, which have their own rules.
std::string_view editorBundleIdentifier(HostApp app);

// Exact, case-sensitive match on the raw value.
std::optional<HostApp> hostAppFromRawValue(std::string_view raw);

// Recognises a host application by the front application's bundle identifier
// (HostApp.from(bundleID:)). Platforms that have no bundle identifiers map their
// own identities onto these first. The editors without a macOS build go by
// their Flatpak ids.
std::optional<HostApp> hostAppFrom(std::optional<std::string_view> bundleID);
