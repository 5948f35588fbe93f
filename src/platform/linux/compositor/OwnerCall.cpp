#include "platform/linux/compositor/OwnerCall.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

void callOwner(QDBusConnection& bus, const QString& owner, const QString& objectPath, const QString& interface,
               const QString& method, const QVariantList& arguments, int timeoutMs, QObject* context,
               std::function<void(const QDBusMessage&)> answered)
{
    // Addressed to the connection that took the name, so an answer cannot
    // come from one that replaced it meanwhile.
    QDBusMessage call = QDBusMessage::createMethodCall(owner, objectPath, interface, method);
    call.setArguments(arguments);
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), context);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, context,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         answered(done->reply());
                     });
}
