#pragma once

#include "controller/FrontApplicationSource.h"
#include "controller/InputAccess.h"
#include "controller/LoginItem.h"
#include "engine/HostAppSet.h"
#include "platform/FileRevealer.h"
#include "platform/TrayAppearance.h"
#include "tap/EventServices.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

// Everything Brisko needs from the desktop it runs on, made by the one backend
// chosen when Brisko is built (src/platform/<name>/ defines
// createDesktopPlatform). The application above it names no platform, so a new
// platform is a new folder, not edits to the interface.
//
// Threading: made and used on the main thread; the event services are handed
// on to the tap thread by the worker. Lives as long as the application.
class DesktopPlatform {
public:
    struct Hooks {
        // Where the manual's section on input access is, for "Open Settings".
        std::function<QUrl()> accessGuide;
    };

    virtual ~DesktopPlatform() = default;

    // Makes this process the one Brisko of the user's session. False when
    // another is running already: it has been asked to show its panel, and
    // this process should end. True where the platform cannot tell.
    virtual bool claimOnlyInstance() = 0;
    // Called on the main thread each time a later launch asks for the panel.
    virtual void onShowRequested(std::function<void()> show) = 0;
    // Called on the main thread when the system asks Brisko to end (the
    // session closing, an interrupt in a terminal).
    virtual void onQuitRequested(std::function<void()> quit) = 0;

    virtual std::shared_ptr<EventServices> eventServices() = 0;
    virtual std::shared_ptr<FrontApplicationSource> frontApplications() = 0;
    virtual std::shared_ptr<InputAccess> inputAccess() = 0;
    virtual LoginItem& loginItem() = 0;
    virtual FileRevealer& fileRevealer() = 0;
    virtual TrayAppearance& trayAppearance() = 0;

    // What the panel should say about telling the front application: why
    // nothing is scrubbed (no display to ask), or which windows cannot be
    // seen. Empty when every window can be told. Asked each time the panel shows.
    virtual QString frontApplicationNotice() const = 0;
    // The host applications installed on this machine, as the desktop's
    // application menu knows them. Asked each time the panel shows.
    virtual HostAppSet installedHostApps() const = 0;
    // Whether a tray is there now to hold Brisko's icon.
    virtual bool trayPresent() = 0;
    // Calls `appeared` once, when a tray first turns up after this call (a
    // session that starts its panel late).
    virtual void watchForTray(std::function<void()> appeared) = 0;
    // For quitting: lets go of the input devices after forwarding what they
    // have queued; whether that happened within `limit`.
    virtual bool releaseInput(std::chrono::milliseconds limit) = 0;
};

// Settles, before Qt starts, what only the platform knows about how Brisko's
// own windows are best shown, and waits for what Qt cannot start without.
// Called first thing in main with the program's arguments; false when the
// program was asked to end before that was there.
bool prepareDesktopPlatform(std::span<const std::string_view> arguments);

std::unique_ptr<DesktopPlatform> createDesktopPlatform(DesktopPlatform::Hooks hooks);
