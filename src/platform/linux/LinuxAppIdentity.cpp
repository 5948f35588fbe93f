#include "platform/linux/LinuxAppIdentity.h"

#include <algorithm>
#include <cctype>

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<std::string> LinuxAppIdentity::bundleIdentifier() const
{
    // DaVinci Resolve (Studio and free alike) runs as an X11 client; its
    // dialogs share the class. Installs outside /opt/resolve keep the
    // program's name under a bin folder (NixOS, a user's own folder, a
    // Flatpak's files), and the community Flatpaks name themselves
    // com.blackmagic.Resolve, …ResolveStudio, ….Resolve.Beta.
    if (equalsIgnoringCase(wmInstance, "resolve") || equalsIgnoringCase(wmClass, "resolve")
        || executable.ends_with("/bin/resolve") || flatpakId.starts_with("com.blackmagic.Resolve"))
        return std::string("com.blackmagic-design.DaVinciResolve");
    return std::nullopt;
}
