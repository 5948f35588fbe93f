#include "platform/linux/compositor/BusNameOwnerWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

BusNameOwnerWatch::BusNameOwnerWatch(QDBusConnection connection, QString name)
    : bus(std::move(connection))
    , watchedName(std::move(name))
    , watcher(watchedName, bus, QDBusServiceWatcher::WatchForOwnerChange)
{
}

void BusNameOwnerWatch::start()
{
    connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { setOwner(newOwner); });
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
        << watchedName;
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        // An error is "no owner" (NameHasNoOwner): the watcher tells when one comes.
        const QDBusPendingReply<QString> reply = *answered;
        if (reply.isValid())
            setOwner(reply.value());
    });
}

void BusNameOwnerWatch::setOwner(const QString& owner)
{
    if (owner == currentOwner)
        return;
    currentOwner = owner;
    Q_EMIT ownerChanged(currentOwner);
}
