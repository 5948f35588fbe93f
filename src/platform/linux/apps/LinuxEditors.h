#pragma once

#include "engine/HostApp.h"

#include <string_view>
#include <vector>

// How each editor other than Resolve shows itself on Linux: what its windows
// are called, its program, its sandbox and its desktop entries. Taken from the
// editors' own sources and packages; the manual lists them.
struct LinuxEditor {
    HostApp app;
    // WM_CLASS instance or class, or the Wayland app id; compared ignoring case.
    std::vector<std::string_view> windowNames;
    // The program's file name, as /proc/PID/exe ends (case counts).
    std::vector<std::string_view> executables;
    // The Flatpak application ids.
    std::vector<std::string_view> sandboxIds;
    // The desktop entries' file names that say it is installed.
    std::vector<std::string_view> desktopIds;
};

// In HostApp's order.
const std::vector<LinuxEditor>& linuxEditors();
