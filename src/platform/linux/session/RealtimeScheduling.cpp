#include "platform/linux/session/RealtimeScheduling.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString service = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString path = QStringLiteral("/org/freedesktop/RealtimeKit1");
constexpr int answerLimit = 2000; // ms

} // namespace

RealtimeScheduling::RealtimeScheduling(QDBusConnection systemBus)
    : bus(std::move(systemBus))
{
}

void RealtimeScheduling::request(pid_t thread)
{
    if (!bus.isConnected()) {
        emit answered(false, 0, QStringLiteral("no system bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << service;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerLimit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, thread](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *done;
        if (reply.isError()) {
            emit answered(false, 0, reply.error().message());
            return;
        }
        const int maxPriority = reply.value().value(QStringLiteral("MaxRealtimePriority")).toInt();
        const qlonglong maxMicroseconds = reply.value().value(QStringLiteral("RTTimeUSecMax")).toLongLong();
        if (maxPriority <= 0 || maxMicroseconds <= 0) {
            emit answered(false, 0, QStringLiteral("RealtimeKit grants no real-time priority"));
            return;
        }
        makeRealtime(thread, maxPriority, maxMicroseconds);
    });
}

void RealtimeScheduling::makeRealtime(pid_t thread, int maxPriority, qlonglong maxRealtimeMicroseconds)
{
    const rlimit limit{static_cast<rlim_t>(maxRealtimeMicroseconds), static_cast<rlim_t>(maxRealtimeMicroseconds)};
    if (::setrlimit(RLIMIT_RTTIME, &limit) != 0) {
        emit answered(false, 0, QStringLiteral("the real-time CPU limit cannot be set"));
        return;
    }
    const int priority = std::min(wantedPriority, maxPriority);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("MakeThreadRealtimeWithPID"));
    call << static_cast<quint64>(::getpid()) << static_cast<quint64>(thread) << static_cast<quint32>(priority);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerLimit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, priority](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<> reply = *done;
        if (reply.isError())
            emit answered(false, 0, reply.error().message());
        else
            emit answered(true, priority, {});
    });
}
