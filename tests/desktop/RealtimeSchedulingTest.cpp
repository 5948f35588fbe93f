// Asking RealtimeKit for real-time scheduling, against a stand-in for
// RealtimeKit on a bus of the test's own (dbus-run-session's), which plays the
// system bus.

#include "platform/linux/session/RealtimeScheduling.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// org.freedesktop.RealtimeKit1 with its limits, granting or refusing.
class FakeRealtimeKit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)
    Q_PROPERTY(qlonglong RTTimeUSecMax READ rtTimeUSecMax)

public:
    FakeRealtimeKit(int maxPriority, bool refusing)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-rtkit")))
        , maxPriority_(maxPriority)
        , refuses(refusing)
    {
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/RealtimeKit1"), this,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.RealtimeKit1")));
    }
    ~FakeRealtimeKit() override
    {
        bus.unregisterService(QStringLiteral("org.freedesktop.RealtimeKit1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-rtkit"));
    }

    int maxRealtimePriority() const { return maxPriority_; }
    qlonglong rtTimeUSecMax() const { return 200000; }

    struct Request {
        quint64 process;
        quint64 thread;
        quint32 priority;
        rlim_t realtimeLimit; // the caller's RLIMIT_RTTIME when it asked
    };
    std::optional<Request> asked;

public slots:
    void MakeThreadRealtimeWithPID(quint64 process, quint64 thread, quint32 priority, const QDBusMessage& message)
    {
        rlimit limit{};
        ::getrlimit(RLIMIT_RTTIME, &limit); // the caller is this very process
        asked = Request{process, thread, priority, limit.rlim_max};
        if (refuses)
            bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                              QStringLiteral("Operation not permitted")));
    }

private:
    QDBusConnection bus;
    int maxPriority_;
    bool refuses;
};

} // namespace

class RealtimeSchedulingTest : public QObject {
    Q_OBJECT

private slots:
    void asksForTheThreadWithinRealtimeKitsLimits_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("maxPriority");
        QTest::addColumn<bool>("refusing");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("askedPriority");
        QTest::newRow("granted at Brisko's priority") << true << 20 << false << true << RealtimeScheduling::wantedPriority;
        QTest::newRow("granted at a lower limit") << true << 5 << false << true << 5;
        QTest::newRow("refused") << true << 20 << true << false << RealtimeScheduling::wantedPriority;
        QTest::newRow("no real-time priority allowed") << true << 0 << false << false << 0;
        QTest::newRow("no RealtimeKit") << false << 0 << false << false << 0;
    }
    void asksForTheThreadWithinRealtimeKitsLimits()
    {
        QFETCH(bool, present);
        QFETCH(int, maxPriority);
        QFETCH(bool, refusing);
        QFETCH(bool, granted);
        QFETCH(int, askedPriority);
        std::optional<FakeRealtimeKit> rtkit;
        if (present)
            rtkit.emplace(maxPriority, refusing);
        RealtimeScheduling scheduling(QDBusConnection::sessionBus());
        QSignalSpy answered(&scheduling, &RealtimeScheduling::answered);
        const pid_t thread = ::gettid();
        scheduling.request(thread);
        QVERIFY(answered.wait(5000));
        QCOMPARE(answered.first().at(0).toBool(), granted);
        QCOMPARE(answered.first().at(1).toInt(), granted ? askedPriority : 0);
        if (!granted)
            QVERIFY(!answered.first().at(2).toString().isEmpty());
        if (askedPriority == 0) {
            QVERIFY(!rtkit || !rtkit->asked);
            return;
        }
        QVERIFY(rtkit->asked);
        QCOMPARE(rtkit->asked->process, static_cast<quint64>(::getpid()));
        QCOMPARE(rtkit->asked->thread, static_cast<quint64>(thread));
        QCOMPARE(rtkit->asked->priority, static_cast<quint32>(askedPriority));
        QCOMPARE(rtkit->asked->realtimeLimit, static_cast<rlim_t>(rtkit->rtTimeUSecMax()));
    }
};

QTEST_GUILESS_MAIN(RealtimeSchedulingTest)
#include "RealtimeSchedulingTest.moc"
