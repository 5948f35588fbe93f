#include "platform/linux/apps/LinuxAppIdentity.h"

#include "platform/linux/apps/LinuxEditors.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <unistd.h>

namespace {

std::string linkTarget(const std::string& path)
{
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return target;
}

// A sandboxed application's id, from the sandbox's own description.
std::string flatpakIdOf(std::uint32_t pid)
{
    std::ifstream info("/proc/" + std::to_string(pid) + "/root/.flatpak-info");
    std::string line;
    bool inApplication = false;
    while (std::getline(info, line)) {
        if (line.starts_with('['))
            inApplication = line == "[Application]";
        else if (inApplication && line.starts_with("name="))
            return line.substr(5);
    }
    return {};
}

} // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void LinuxAppIdentity::readProcess(std::uint32_t pid)
{
    if (pid == 0)
        return;
    executable = linkTarget("/proc/" + std::to_string(pid) + "/exe");
    // A compositor may know the sandbox when /proc does not say (another user's process).
    if (std::string fromProcess = flatpakIdOf(pid); !fromProcess.empty())
        flatpakId = std::move(fromProcess);
}

std::optional<std::string> LinuxAppIdentity::bundleIdentifier() const
{
    // DaVinci Resolve (Studio and free alike) runs as an X11 client; its
    // dialogs share the class. Installs outside /opt/resolve keep the
    // program's name under a bin folder (NixOS, a user's own folder, a
    // Flatpak's files), and the community Flatpaks name themselves
    // com.blackmagic.Resolve, …ResolveStudio, ….Resolve.Beta. A compositor
    // names an XWayland window by its class, a sandboxed one by its Flatpak
    // id, or a window by its desktop file (com.blackmagicdesign.resolve).
    constexpr std::string_view flatpakPrefix = "com.blackmagic.Resolve";
    if (sameNameIgnoringCase(wmInstance, "resolve") || sameNameIgnoringCase(wmClass, "resolve")
        || executable.ends_with("/bin/resolve") || flatpakId.starts_with(flatpakPrefix)
        || sameNameIgnoringCase(appId, "resolve") || appId.starts_with(flatpakPrefix)
        || sameNameIgnoringCase(appId, "com.blackmagicdesign.resolve"))
        return std::string("com.blackmagic-design.DaVinciResolve");
    const std::string_view program = std::string_view(executable).substr(executable.rfind('/') + 1);
    const auto named = [this](std::string_view name) {
        return sameNameIgnoringCase(wmInstance, name) || sameNameIgnoringCase(wmClass, name)
            || sameNameIgnoringCase(appId, name);
    };
    const auto contains = [](const std::vector<std::string_view>& names, std::string_view name) {
        return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
    };
    for (const LinuxEditor& editor : linuxEditors()) {
        if (std::any_of(editor.windowNames.begin(), editor.windowNames.end(), named)
            || contains(editor.executables, program) || contains(editor.sandboxIds, flatpakId))
            return std::string(editorBundleIdentifier(editor.app));
    }
    return std::nullopt;
}
