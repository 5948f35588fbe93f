#include "platform/linux/compositor/CompositorFocusChoice.h"

#include "platform/linux/compositor/GnomeShellExtensionFocusSource.h"
#include "platform/linux/compositor/HyprlandSocketFocusSource.h"
#include "platform/linux/compositor/KWinKeystateModifiers.h"
#include "platform/linux/compositor/KWinScriptFocusSource.h"
#include "platform/linux/compositor/NiriSocketFocusSource.h"
#include "platform/linux/compositor/WindowListFocusSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace {

bool onSessionBus(const char* name)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QString::fromLatin1(name));
}

// KWin is the compositor when nothing before it in the order is.
bool onKWin()
{
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !HyprlandSocketFocusSource::socketFolderFromEnvironment()
        && onSessionBus(KWinScriptFocusSource::compositorName);
}

} // namespace

std::unique_ptr<CompositorFocusSource> chooseCompositorFocusSource()
{
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return nullptr;
    if (const std::optional<QString> folder = HyprlandSocketFocusSource::socketFolderFromEnvironment())
        return std::make_unique<HyprlandSocketFocusSource>(*folder);
    if (const std::optional<QString> socket = NiriSocketFocusSource::socketPathFromEnvironment())
        return std::make_unique<NiriSocketFocusSource>(*socket);
    if (onKWin())
        return std::make_unique<KWinScriptFocusSource>();
    // Live only once Brisko's extension answers; until then XWayland tells.
    if (onSessionBus(GnomeShellExtensionFocusSource::compositorName))
        return std::make_unique<GnomeShellExtensionFocusSource>();
    // COSMIC's or wlroots' window list, whichever the registry offers once it
    // answers; start-up does not wait for that.
    return std::make_unique<WindowListFocusSource>();
}

std::shared_ptr<HeldModifiers> chooseCompositorModifiers()
{
    if (onKWin())
        return std::make_shared<KWinKeystateModifiers>();
    return nullptr;
}
