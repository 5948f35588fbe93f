#include "engine/HostApp.h"

std::string_view rawValue(HostApp app)
{
    switch (app) {
    case HostApp::resolve:
        return "resolve";
    case HostApp::afterEffects:
        return "afterEffects";
    }
    return {};
}

std::string_view displayName(HostApp app)
{
    switch (app) {
    case HostApp::resolve:
        return "DaVinci Resolve";
    case HostApp::afterEffects:
        return "After Effects";
    }
    return {};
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
    return std::nullopt;
}
