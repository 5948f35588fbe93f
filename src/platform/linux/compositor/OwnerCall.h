#pragma once

#include <QDBusMessage>
#include <QString>
#include <QVariantList>

#include <functional>

class QDBusConnection;
class QObject;

// An asynchronous call to the connection that owns a bus name now, answered
// on `context`'s thread; the answer is dropped with `context`.
void callOwner(QDBusConnection& bus, const QString& owner, const QString& objectPath, const QString& interface,
               const QString& method, const QVariantList& arguments, int timeoutMs, QObject* context,
               std::function<void(const QDBusMessage&)> answered);
