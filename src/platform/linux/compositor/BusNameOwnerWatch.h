#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

// Which connection owns a well-known name on the bus right now (its unique
// name, ":1.42"), kept up to date as the owner comes, goes or changes: a
// compositor restarted takes its name again from a new connection. Learnt
// without waiting: the first answer and every later change arrive through the
// event loop, in the order the bus sent them, so the last one heard is current.
//
// Threading: main thread only.
class BusNameOwnerWatch : public QObject {
    Q_OBJECT

public:
    BusNameOwnerWatch(QDBusConnection bus, QString name);

    // Asks the bus for the owner, and follows it from then on.
    void start();
    // Empty while nobody owns the name, or before the bus answered.
    const QString& owner() const { return currentOwner; }
    const QString& name() const { return watchedName; }

Q_SIGNALS:
    // The owner changed; empty when the name was given up.
    void ownerChanged(const QString& owner);

private:
    void setOwner(const QString& owner);

    QDBusConnection bus;
    QString watchedName;
    QDBusServiceWatcher watcher;
    QString currentOwner;
};
