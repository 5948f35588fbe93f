#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What Linux tells of a window's application, and the bundle identifier that
// the host-application rules know it by.
struct LinuxAppIdentity {
    std::string wmInstance;  // WM_CLASS, first string
    std::string wmClass;     // WM_CLASS, second string
    std::string executable;  // /proc/PID/exe
    std::string flatpakId;   // the Flatpak application id, when sandboxed
    std::string appId;       // the compositor's name for it: a Wayland app id or desktop file name

    // Fills in the executable and the sandbox from /proc (nothing for pid 0,
    // or a process that is gone or not this user's).
    void readProcess(std::uint32_t pid);

    // The bundle identifier of a known host application, nothing for others.
    std::optional<std::string> bundleIdentifier() const;
};

// Whether two names are the same but for ASCII case, as window classes and
// app ids are compared (compositors lower-case some of them).
bool sameNameIgnoringCase(std::string_view a, std::string_view b);
