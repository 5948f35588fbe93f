#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <sys/types.h>

// Asks RealtimeKit, as desktop audio does, to run a thread under real-time
// scheduling: the event tap's thread forwards every pointer and touchpad
// frame, and a render busy on every core must not delay those frames into a
// burst (libinput reads a burst of touch moves as a jump, and of pointer moves
// as a fling). Where there is no RealtimeKit, or it says no, the thread runs as
// it did, and the answer is logged once.
//
// RealtimeKit grants only to a process that limits its real-time threads'
// CPU time without a pause (RLIMIT_RTTIME): a tap thread that stopped blocking
// in its poll would be stopped by the kernel, which lets go of every grab.
//
// Threading: the main thread. The calls are asynchronous.
class RealtimeScheduling : public QObject {
    Q_OBJECT

public:
    // RealtimeKit allows 20 by default; audio asks for its top. Input stays
    // below it.
    static constexpr int wantedPriority = 10;

    explicit RealtimeScheduling(QDBusConnection systemBus = QDBusConnection::systemBus());

    // Asks for thread `thread` of this process.
    void request(pid_t thread);

signals:
    // What came of a request: granted at `priority`, or why not.
    void answered(bool granted, int priority, const QString& reason);

private:
    void makeRealtime(pid_t thread, int maxPriority, qlonglong maxRealtimeMicroseconds);

    QDBusConnection bus;
};
