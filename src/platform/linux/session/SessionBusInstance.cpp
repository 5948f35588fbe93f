#include "platform/linux/session/SessionBusInstance.h"

#include "platform/linux/session/SessionLog.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

SessionBusInstance::SessionBusInstance(QDBusConnection connection)
    : bus(std::move(connection))
{
}

bool SessionBusInstance::claim()
{
    if (!bus.isConnected())
        return true;
    const QString name = QString::fromLatin1(serviceName);
    // The object is in place before the name is, so a launch that sees the
    // name can always reach it.
    bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
    const auto owned = bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (!owned.isValid()) {
        qCWarning(lcSession).noquote() << "Brisko: cannot tell whether Brisko runs already:" << owned.error().message();
        return true;
    }
    if (owned.value() == QDBusConnectionInterface::ServiceRegistered)
        return true;
    bus.unregisterObject(QString::fromLatin1(objectPath));

    const QDBusMessage call = QDBusMessage::createMethodCall(name, QString::fromLatin1(objectPath),
                                                             QStringLiteral("org.brisko.Brisko"),
                                                             QStringLiteral("ShowPanel"));
    const QDBusMessage answer = bus.call(call, QDBus::Block, answerLimit);
    if (answer.type() == QDBusMessage::ReplyMessage)
        qCInfo(lcSession) << "Brisko is running already: showed its panel";
    else
        qCWarning(lcSession).noquote() << "Brisko is running already, and did not answer:" << answer.errorMessage();
    return false;
}

void SessionBusInstance::ShowPanel()
{
    if (showRequested)
        showRequested();
}
