#include "engine/HostApp.h"

namespace {

struct Names {
    std::string_view raw;
    std::string_view display;
    // The bundle identifier of an editor that has no macOS build: its Flatpak id.
    std::string_view bundleID;
};

// In HostApp's order.
constexpr std::array<Names, allHostApps.size()> names{{
    {"resolve", "DaVinci Resolve", {}},
    {"afterEffects", "After Effects", {}},
    {"blender", "Blender", "org.blender.Blender"},
    {"flowblade", "Flowblade", "io.github.jliljebl.Flowblade"},
    {"kdenlive", "Kdenlive", "org.kde.kdenlive"},
    {"natron", "Natron", "fr.natron.Natron"},
    {"olive", "Olive", "org.olivevideoeditor.Olive"},
    {"shotcut", "Shotcut", "org.shotcut.Shotcut"},
}};

const Names& namesOf(HostApp app)
{
    return names[static_cast<std::size_t>(app)];
}

} // namespace

std::string_view rawValue(HostApp app)
{
    return namesOf(app).raw;
}

std::string_view displayName(HostApp app)
{
    return namesOf(app).display;
}

std::string_view editorBundleIdentifier(HostApp app)
{
    return namesOf(app).bundleID;
}

std::optional<HostApp> hostAppFromRawValue(std::string_view raw)
{
    for (HostApp app : allHostApps) {
        if (rawValue(app) == raw)
            return app;
    }
    return std::nullopt;
}

std::optional<HostApp> hostAppFrom(std::optional<std::string_view> bundleID)
{
    if (!bundleID)
        return std::nullopt;
    const std::string_view id = *bundleID;
    if (id == "com.blackmagic-design.DaVinciResolve" || id == "com.blackmagic-design.DaVinciResolveLite")
        return HostApp::resolve;
    if (id.starts_with("com.adobe.AfterEffects")) {
        if (id.find("RenderEngine") != std::string_view::npos)
            return std::nullopt;
        return HostApp::afterEffects;
    }
    for (HostApp app : allHostApps) {
        if (!namesOf(app).bundleID.empty() && namesOf(app).bundleID == id)
            return app;
    }
    return std::nullopt;
}
