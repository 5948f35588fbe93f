#include "platform/linux/session/TrayDetection.h"

#include "platform/linux/x11/X11Connection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <utility>

namespace {

const QString trayWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr const char* xembedTraySelection = "_NET_SYSTEM_TRAY_S%d";

} // namespace

bool TrayDetection::present() const
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return (bus.isConnected() && bus.interface()->isServiceRegistered(trayWatcherName))
        || x11.selectionOwned(xembedTraySelection);
}

void TrayDetection::watch(std::function<void()> appeared)
{
    // Both signs of a tray may arrive together; the first one counts.
    auto once = [this, appeared = std::move(appeared), done = std::make_shared<bool>(false)] {
        if (std::exchange(*done, true))
            return;
        watcher.reset();
        poll.reset();
        appeared();
    };
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        watcher = std::make_unique<QDBusServiceWatcher>(trayWatcherName, bus,
                                                        QDBusServiceWatcher::WatchForRegistration);
        QObject::connect(watcher.get(), &QDBusServiceWatcher::serviceRegistered, watcher.get(),
                         [once] { QTimer::singleShot(0, once); });
    }
    // An XEmbed tray is looked for whether or not the display is there yet,
    // and at once when it comes: Brisko may start before either.
    auto look = [this, once] {
        if (x11.selectionOwned(xembedTraySelection))
            QTimer::singleShot(0, once);
    };
    poll = std::make_unique<QTimer>();
    poll->setInterval(lookInterval);
    QObject::connect(poll.get(), &QTimer::timeout, poll.get(), look);
    QObject::connect(&x11, &X11Connection::connected, poll.get(), look);
    poll->start();
}
