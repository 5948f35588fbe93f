/*
 * Runs chooseCompositorFocusSource once per data row and compares the name of what it returns with
 * the expected one. Each row sets or unsets three environment variables first, so the rows do not
 * depend on each other. A null source is compared as an empty string.
 */
#include "platform/linux/compositor/CompositorFocusChoice.h"

#include <QTest>

#include <memory>

// Which source the session's environment picks, with no session bus to ask
// (so neither KWin nor GNOME Shell is there) and no compositor on the display:
// choosing never waits for one.
class CompositorFocusChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void chosenByEnvironment_data();
    void chosenByEnvironment();
};

void CompositorFocusChoiceTest::initTestCase()
{
    // Has to come before the first use of the session bus: Qt connects to it once per process,
    // with the address it finds then.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brisko-test-bus");
}

void CompositorFocusChoiceTest::chosenByEnvironment_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("hyprlandSignature");
    QTest::addColumn<QByteArray>("niriSocket");
    // Empty: no source.
    QTest::addColumn<QString>("chosen");

    const QByteArray display = "brisko-choice-test-nobody-here";
    // NIRI_SOCKET is set although no source is expected: without WAYLAND_DISPLAY, a niri socket
    // alone must not choose one.
    QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray("/run/user/1000/niri.sock")
                                 << QString();
    QTest::newRow("Hyprland") << display << QByteArray("v0.57_1735000000_abcdef") << QByteArray()
                              << QStringLiteral("Hyprland event socket");
    QTest::newRow("niri") << display << QByteArray() << QByteArray("/run/user/1000/niri.wayland-1.2270.sock")
                          << QStringLiteral("niri event stream");
    // Which list, if any, is known once the registry answers.
    QTest::newRow("another compositor") << display << QByteArray() << QByteArray()
                                        << QStringLiteral("Wayland window list");
}

void CompositorFocusChoiceTest::chosenByEnvironment()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, hyprlandSignature);
    QFETCH(QByteArray, niriSocket);
    QFETCH(QString, chosen);

    // An empty value unsets the variable, which also clears what the row before or the developer's
    // own session left in it.
    const auto set = [](const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("WAYLAND_DISPLAY", waylandDisplay);
    set("HYPRLAND_INSTANCE_SIGNATURE", hyprlandSignature);
    set("NIRI_SOCKET", niriSocket);
    // The source is not started, so it needs no listener.
    const std::unique_ptr<CompositorFocusSource> source = chooseCompositorFocusSource();
    QCOMPARE(source ? QString::fromUtf8(source->name().data(), static_cast<qsizetype>(source->name().size()))
                    : QString(),
             chosen);
}

QTEST_GUILESS_MAIN(CompositorFocusChoiceTest)
#include "CompositorFocusChoiceTest.moc"
