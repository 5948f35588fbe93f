// GnomeShellExtensionFocusSource with a shell that keeps its extensions'
// state to itself (it refuses org.gnome.Shell.Extensions and sends no
// ExtensionStateChanged): the extension's own word is all the source has. It
// goes live on the extension's answer, out of live the moment the extension
// says it stops, and live again when the extension, turned on again, reports.
// The shell here is a second connection to the test's session bus that owns
// org.gnome.Shell and answers as Brisko's extension does.

#include "platform/linux/compositor/GnomeShellExtensionFocusSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>

#include <cstdint>
#include <optional>

namespace {

const QString briskoFocusPath = QStringLiteral("/org/brisko/Brisko/Focus");
const QString briskoFocusInterface = QStringLiteral("org.brisko.Brisko.Focus");

// The shell's connection: refuses every question about its extensions and
// answers Report as the extension does, with the focus and the pointer's
// process sent first.
class SilentShell : public QDBusVirtualObject {
public:
    explicit SilentShell(QString briskoName)
        : brisko(std::move(briskoName))
        , bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("shell")))
    {
    }
    ~SilentShell() override { QDBusConnection::disconnectFromBus(QStringLiteral("shell")); }

    bool start()
    {
        return bus.registerVirtualObject(QStringLiteral("/org/gnome/Shell"), this)
            && bus.registerVirtualObject(QString::fromLatin1(GnomeShellExtensionFocusSource::reporterPath), this)
            && bus.registerService(QString::fromLatin1(GnomeShellExtensionFocusSource::compositorName));
    }

    // Calls Brisko's focus object as the extension does, without waiting.
    void send(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(brisko, briskoFocusPath, briskoFocusInterface, method);
        call.setArguments(arguments);
        bus.send(call);
    }

    void reportCurrent()
    {
        const QVariantList resolve{QStringLiteral("resolve"), QStringLiteral("resolve"), QString(), 4242};
        send(QStringLiteral("WindowActivated"), resolve);
        send(QStringLiteral("PointerOver"), {4242});
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QStringLiteral("Report")) {
            reportCurrent();
            connection.send(message.createReply());
        } else {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                QStringLiteral("Extensions are the shell's own business")));
        }
        return true;
    }

private:
    QString brisko;
    QDBusConnection bus;
};

} // namespace

class GnomeShellSilentShellTest : public QObject {
    Q_OBJECT

private slots:
    void theExtensionsOwnWordDecides()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        GnomeShellExtensionFocusSource source(bus);
        QStringList heard;
        source.start({
            .focused =
                [&heard](const std::optional<CompositorWindow>& window) {
                    heard.append(window ? QStringLiteral("focus ") + QString::fromStdString(window->appId)
                                        : QStringLiteral("focus none"));
                },
            .liveChanged =
                [&heard](bool live) { heard.append(live ? QStringLiteral("live") : QStringLiteral("not live")); },
            .pointerOver =
                [&heard](std::uint32_t process) { heard.append(QStringLiteral("pointer %1").arg(process)); },
        });
        QVERIFY(source.tellsPointerWindow());

        SilentShell shell(bus.baseService());
        QVERIFY(shell.start());
        // What the extension said before its answer reached the source
        // follows the going live.
        const QStringList live { QStringLiteral("live"), QStringLiteral("focus resolve"),
            QStringLiteral("pointer 4242") };
        QTRY_COMPARE(heard, live);

        // The extension's stop takes the source out of live at once.
        shell.send(QStringLiteral("Stopping"));
        QTRY_COMPARE(heard.size(), 4);
        QCOMPARE(heard.last(), QStringLiteral("not live"));
        QVERIFY(!source.live());
        QVERIFY(QString::fromStdString(source.whyNotLive()).contains(QStringLiteral("extension is off")));

        // Turned on again, the extension reports as it starts: the source
        // asks, and is live with what the extension tells.
        heard.clear();
        shell.reportCurrent();
        QTRY_COMPARE(heard, live);
        QVERIFY(source.whyNotLive().empty());
    }
};

QTEST_GUILESS_MAIN(GnomeShellSilentShellTest)
#include "GnomeShellSilentShellTest.moc"
