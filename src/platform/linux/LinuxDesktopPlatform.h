#pragma once

#include "platform/DesktopPlatform.h"
#include "platform/linux/session/FileManagerRevealer.h"
#include "platform/linux/session/RealtimeScheduling.h"
#include "platform/linux/session/ScreenTrayAppearance.h"
#include "platform/linux/session/SessionBusInstance.h"
#include "platform/linux/session/TrayDetection.h"
#include "platform/linux/session/XdgAutostart.h"

#include <QTimer>

#include <memory>

class FocusCombiner;
class FrontModifiers;
class LinuxEventServices;
class LinuxInputAccess;
class ModifierServiceClient;
class ModifierSource;
class TerminationSignals;
class X11Connection;
class X11FocusTracker;
class X11ModifierTracker;
class X11PointerWatcher;

// Brisko on a Linux desktop: input below the display server (evdev + uinput),
// the front window from the compositor and XWayland, the modifiers from X11 or XWayland, access through
// udev and polkit, the session bus for the single instance, the file manager
// and the tray.
//
// Threading: main thread only (the event services go on to the tap thread).
class LinuxDesktopPlatform : public DesktopPlatform {
public:
    explicit LinuxDesktopPlatform(Hooks hooks);
    ~LinuxDesktopPlatform() override;

    bool claimOnlyInstance() override;
    void onShowRequested(std::function<void()> show) override;
    void onQuitRequested(std::function<void()> quit) override;

    std::shared_ptr<EventServices> eventServices() override;
    std::shared_ptr<FrontApplicationSource> frontApplications() override;
    std::shared_ptr<InputAccess> inputAccess() override;
    LoginItem& loginItem() override { return autostart; }
    FileRevealer& fileRevealer() override { return revealer; }
    TrayAppearance& trayAppearance() override { return trayLook; }

    QString frontApplicationNotice() const override;
    HostAppSet installedHostApps() const override;
    bool trayPresent() override;
    void watchForTray(std::function<void()> appeared) override;
    bool releaseInput(std::chrono::milliseconds limit) override;

private:
    QString frontWindowNotice() const;

    std::shared_ptr<ModifierSource> modifiers;
    std::unique_ptr<X11Connection> x11;
    const bool waylandSession;
    std::shared_ptr<FocusCombiner> front;
    std::unique_ptr<X11ModifierTracker> modifierTracker;
    std::unique_ptr<X11PointerWatcher> pointerWatcher;
    std::shared_ptr<ModifierServiceClient> modifierService;
    QTimer serviceUpkeep;
    std::shared_ptr<FrontModifiers> heldModifiers;
    std::shared_ptr<LinuxInputAccess> access;
    RealtimeScheduling realtime;
    std::shared_ptr<LinuxEventServices> services;
    SessionBusInstance instance;
    XdgAutostart autostart;
    FileManagerRevealer revealer;
    ScreenTrayAppearance trayLook;
    TrayDetection tray;
    std::unique_ptr<TerminationSignals> termination;
};
