#include "platform/linux/NativeFocusChoice.h"

#include "platform/linux/GnomeShellFocusSource.h"
#include "platform/linux/HyprlandFocusSource.h"
#include "platform/linux/KWinScriptFocusSource.h"
#include "platform/linux/WlrToplevelFocusSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace {

bool onSessionBus(const char* name)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QString::fromLatin1(name));
}

} // namespace

std::unique_ptr<NativeFocusSource> chooseNativeFocusSource()
{
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return nullptr;
    if (const std::optional<QString> folder = HyprlandFocusSource::socketFolderFromEnvironment())
        return std::make_unique<HyprlandFocusSource>(*folder);
    if (onSessionBus(KWinScriptFocusSource::compositorName))
        return std::make_unique<KWinScriptFocusSource>();
    // Live only once Brisko's extension answers; until then XWayland tells.
    if (onSessionBus(GnomeShellFocusSource::compositorName))
        return std::make_unique<GnomeShellFocusSource>();
    if (WlrToplevelFocusSource::offered())
        return std::make_unique<WlrToplevelFocusSource>();
    return nullptr;
}
