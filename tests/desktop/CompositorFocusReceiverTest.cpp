#include "platform/linux/compositor/BusNameOwnerWatch.h"
#include "platform/linux/compositor/CompositorFocusReceiver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr auto compositorName = "org.brisko.test.Compositor";

// A client of the test's session bus with a connection of its own.
class BusClient {
public:
    explicit BusClient(const QString& connectionName)
        : name(connectionName)
        , bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    {
    }
    ~BusClient() { QDBusConnection::disconnectFromBus(name); }

    QString uniqueName() const { return bus.baseService(); }
    bool takeName() { return bus.registerService(QString::fromLatin1(compositorName)); }
    bool giveUpName() { return bus.unregisterService(QString::fromLatin1(compositorName)); }

    // Calls the focus object on the test's own connection and waits, with the
    // event loop turning, for the answer.
    QDBusMessage report(const QString& method, const QVariantList& arguments) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QDBusConnection::sessionBus().baseService(), QString::fromLatin1(CompositorFocusReceiver::objectPath),
            QStringLiteral("org.brisko.Brisko.Focus"), method);
        call.setArguments(arguments);
        QDBusPendingCallWatcher pending(bus.asyncCall(call));
        if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 5000))
            return {};
        return pending.reply();
    }

private:
    QString name;
    QDBusConnection bus;
};

enum class Caller { Compositor, Stranger, CompositorBeforeItsNameMoved };

} // namespace

Q_DECLARE_METATYPE(Caller)

class CompositorFocusReceiverTest : public QObject {
    Q_OBJECT

private slots:
    void onlyTheNamesOwnerReports_data()
    {
        QTest::addColumn<Caller>("caller");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<bool>("accepted");
        const QVariantList resolve{QStringLiteral("resolve"), QStringLiteral("resolve"), QString(), 4242};
        const QString activated = QStringLiteral("WindowActivated");
        const QString nothing = QStringLiteral("NothingActivated");
        QTest::newRow("the compositor names a window") << Caller::Compositor << activated << resolve << true;
        QTest::newRow("the compositor names none") << Caller::Compositor << nothing << QVariantList{} << true;
        QTest::newRow("a stranger names a window") << Caller::Stranger << activated << resolve << false;
        QTest::newRow("a stranger names none") << Caller::Stranger << nothing << QVariantList{} << false;
        QTest::newRow("the compositor's old connection, after its name moved")
            << Caller::CompositorBeforeItsNameMoved << activated << resolve << false;
    }
    void onlyTheNamesOwnerReports()
    {
        QFETCH(Caller, caller);
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(bool, accepted);

        QDBusConnection brisko = QDBusConnection::sessionBus();
        QVERIFY(brisko.isConnected());
        BusNameOwnerWatch watch(brisko, QString::fromLatin1(compositorName));
        watch.start();
        CompositorFocusReceiver receiver(brisko, watch);
        std::vector<std::optional<CompositorWindow>> heard;
        QVERIFY(receiver.attach([&heard](const std::optional<CompositorWindow>& window) { heard.push_back(window); }));

        BusClient compositor(QStringLiteral("compositor"));
        BusClient stranger(QStringLiteral("stranger"));
        QVERIFY(compositor.takeName());
        QTRY_COMPARE(watch.owner(), compositor.uniqueName());
        std::unique_ptr<BusClient> successor;
        if (caller == Caller::CompositorBeforeItsNameMoved) {
            QVERIFY(compositor.giveUpName());
            successor = std::make_unique<BusClient>(QStringLiteral("successor"));
            QVERIFY(successor->takeName());
            QTRY_COMPARE(watch.owner(), successor->uniqueName());
        }

        const BusClient& calling = caller == Caller::Stranger ? stranger : compositor;
        const QDBusMessage answer = calling.report(method, arguments);
        if (!accepted) {
            QCOMPARE(answer.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
            QVERIFY(heard.empty());
            return;
        }
        QCOMPARE(answer.type(), QDBusMessage::ReplyMessage);
        const std::optional<CompositorWindow> expected = method == QStringLiteral("NothingActivated")
            ? std::nullopt
            : std::optional(CompositorWindow{.appId = "resolve", .instance = "resolve", .pid = 4242});
        QCOMPARE(heard.size(), 1u);
        QVERIFY(heard.front() == expected);
    }

    // Until the bus said who owns the name, nobody does.
    void beforeTheOwnerIsKnownNobodyReports()
    {
        QDBusConnection brisko = QDBusConnection::sessionBus();
        BusNameOwnerWatch watch(brisko, QString::fromLatin1(compositorName));
        CompositorFocusReceiver receiver(brisko, watch);
        bool heard = false;
        QVERIFY(receiver.attach([&heard](const std::optional<CompositorWindow>&) { heard = true; }));
        BusClient compositor(QStringLiteral("compositor"));
        QVERIFY(compositor.takeName());
        const QDBusMessage answer = compositor.report(QStringLiteral("NothingActivated"), {});
        QCOMPARE(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        QVERIFY(!heard);
    }
};

QTEST_GUILESS_MAIN(CompositorFocusReceiverTest)
#include "CompositorFocusReceiverTest.moc"
