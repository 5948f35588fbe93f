#include "platform/linux/compositor/BusNameOwnerWatch.h"
#include "platform/linux/compositor/CompositorFocusReceiver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTest>

#include <cstdint>
#include <memory>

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
        // What the receiver's handlers heard; empty: refused.
        QTest::addColumn<QString>("heard");
        const QVariantList resolve{QStringLiteral("resolve"), QStringLiteral("resolve"), QString(), 4242};
        const QString activated = QStringLiteral("WindowActivated");
        const QString nothing = QStringLiteral("NothingActivated");
        const QString pointer = QStringLiteral("PointerOver");
        const QString stopping = QStringLiteral("Stopping");
        const QString modifiers = QStringLiteral("ModifiersHeld");
        QTest::newRow("the compositor names a window")
            << Caller::Compositor << activated << resolve << QStringLiteral("focus resolve|resolve|4242");
        QTest::newRow("the compositor names none")
            << Caller::Compositor << nothing << QVariantList{} << QStringLiteral("focus none");
        QTest::newRow("the compositor names the pointer's process")
            << Caller::Compositor << pointer << QVariantList{4242} << QStringLiteral("pointer 4242");
        QTest::newRow("the compositor puts the pointer over no client")
            << Caller::Compositor << pointer << QVariantList{0} << QStringLiteral("pointer 0");
        QTest::newRow("a process unknown to the compositor is none")
            << Caller::Compositor << pointer << QVariantList{-1} << QStringLiteral("pointer 0");
        QTest::newRow("the compositor says a modifier is held")
            << Caller::Compositor << modifiers << QVariantList{true} << QStringLiteral("modifiers true");
        QTest::newRow("the compositor says none is")
            << Caller::Compositor << modifiers << QVariantList{false} << QStringLiteral("modifiers false");
        QTest::newRow("the compositor's code stops")
            << Caller::Compositor << stopping << QVariantList{} << QStringLiteral("stopping");
        QTest::newRow("a stranger names a window") << Caller::Stranger << activated << resolve << QString();
        QTest::newRow("a stranger names none") << Caller::Stranger << nothing << QVariantList{} << QString();
        QTest::newRow("a stranger names the pointer's process")
            << Caller::Stranger << pointer << QVariantList{4242} << QString();
        QTest::newRow("a stranger says a modifier is held")
            << Caller::Stranger << modifiers << QVariantList{true} << QString();
        QTest::newRow("a stranger says none is")
            << Caller::Stranger << modifiers << QVariantList{false} << QString();
        QTest::newRow("the compositor's old connection tells the modifiers")
            << Caller::CompositorBeforeItsNameMoved << modifiers << QVariantList{true} << QString();
        QTest::newRow("a stranger says the compositor's code stops")
            << Caller::Stranger << stopping << QVariantList{} << QString();
        QTest::newRow("the compositor's old connection, after its name moved")
            << Caller::CompositorBeforeItsNameMoved << activated << resolve << QString();
        QTest::newRow("the compositor's old connection tells the pointer")
            << Caller::CompositorBeforeItsNameMoved << pointer << QVariantList{4242} << QString();
        QTest::newRow("the compositor's old connection stops, after its name moved")
            << Caller::CompositorBeforeItsNameMoved << stopping << QVariantList{} << QString();
    }
    void onlyTheNamesOwnerReports()
    {
        QFETCH(Caller, caller);
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, heard);

        QDBusConnection brisko = QDBusConnection::sessionBus();
        QVERIFY(brisko.isConnected());
        BusNameOwnerWatch watch(brisko, QString::fromLatin1(compositorName));
        watch.start();
        CompositorFocusReceiver receiver(brisko, watch);
        QStringList told;
        QVERIFY(receiver.attach([&told](const std::optional<CompositorWindow>& window) {
            told.append(window ? QStringLiteral("focus %1|%2|%3")
                                     .arg(QString::fromStdString(window->appId),
                                          QString::fromStdString(window->instance))
                                     .arg(window->pid)
                               : QStringLiteral("focus none"));
        }));
        receiver.onPointerOver(
            [&told](std::uint32_t process) { told.append(QStringLiteral("pointer %1").arg(process)); });
        receiver.onModifiersHeld([&told](bool held) {
            told.append(QStringLiteral("modifiers %1").arg(held ? QStringLiteral("true") : QStringLiteral("false")));
        });
        receiver.onStopping([&told] { told.append(QStringLiteral("stopping")); });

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
        if (heard.isEmpty()) {
            QCOMPARE(answer.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
            QVERIFY(told.isEmpty());
            return;
        }
        QCOMPARE(answer.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(told, QStringList{heard});
    }

    // Without a handler for the pointer, the modifiers or the stop (a
    // compositor whose code tells none of them), the compositor's calls are answered and change nothing.
    void reportsWithoutAHandlerAreTakenAndDropped()
    {
        QDBusConnection brisko = QDBusConnection::sessionBus();
        BusNameOwnerWatch watch(brisko, QString::fromLatin1(compositorName));
        watch.start();
        CompositorFocusReceiver receiver(brisko, watch);
        bool heard = false;
        QVERIFY(receiver.attach([&heard](const std::optional<CompositorWindow>&) { heard = true; }));
        BusClient compositor(QStringLiteral("compositor"));
        QVERIFY(compositor.takeName());
        QTRY_COMPARE(watch.owner(), compositor.uniqueName());
        QCOMPARE(compositor.report(QStringLiteral("PointerOver"), {4242}).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(compositor.report(QStringLiteral("ModifiersHeld"), {true}).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(compositor.report(QStringLiteral("Stopping"), {}).type(), QDBusMessage::ReplyMessage);
        QVERIFY(!heard);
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
