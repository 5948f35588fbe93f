/*
 * Drives the compositor's windows through the wlrctl command and looks into its process for open
 * devices. focus first finds the app id as the compositor spells it, then uses that spelling to
 * ask for the focus and to wait for it.
 */
#include "WaylandDesktop.h"

#include "Eventually.h"
#include "GuestShell.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

using namespace std::chrono_literals;

namespace {

std::string lowered(std::string text)
{
    // The unsigned char matters: tolower is undefined for negative values.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

WaylandDesktop::WaylandDesktop(pid_t compositorProcess)
    : compositor(compositorProcess)
{
}

std::string WaylandDesktop::listedAppId(const std::string& appId) const
{
    // wlrctl lists each window as "APP_ID: TITLE".
    std::istringstream lines(GuestShell::output("wlrctl toplevel list"));
    for (std::string line; std::getline(lines, line);) {
        // Without a ": " the whole line is taken as the app id.
        const std::string listed = line.substr(0, line.find(": "));
        if (lowered(listed) == lowered(appId))
            return listed;
    }
    return {};
}

bool WaylandDesktop::focus(const std::string& appId)
{
    const std::string listed = listedAppId(appId);
    if (listed.empty())
        return false;
    const std::string match = "app_id:'" + listed + "'";
    // A window already active needs no request.
    if (GuestShell::run("wlrctl toplevel find " + match + " state:active"))
        return true;
    GuestShell::run("wlrctl toplevel focus " + match);
    return eventually(5s, [&] { return GuestShell::run("wlrctl toplevel find " + match + " state:active"); });
}

bool WaylandDesktop::reads(const std::string& devnode) const
{
    std::error_code error;
    // Each entry is a symlink to what that descriptor has open, so a match means the node is held
    // now.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(compositor) + "/fd", error)) {
        if (std::filesystem::read_symlink(fd.path(), error) == devnode)
            return true;
    }
    return false;
}
