#include "StandInProcess.h"
#include "XTestKey.h"
#include "XTestPointer.h"
#include "XvfbServer.h"

#include "platform/linux/session/TrayDetection.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11FocusTracker.h"
#include "platform/linux/x11/X11ModifierTracker.h"
#include "platform/linux/x11/X11PointerWatcher.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

const std::string resolveBundle = "com.blackmagic-design.DaVinciResolve";

double processSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The user at the display: holds Shift through XTEST and moves the pointer.
class User {
public:
    User()
        : connection(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~User() { xcb_disconnect(connection); }
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    void holdShift(bool down)
    {
        constexpr xcb_keysym_t shiftL = 0xffe1;
        QVERIFY(fakeKey(connection, shiftL, down));
    }
    // Takes the screen's tray selection, as an XEmbed tray does when it starts.
    void startTray()
    {
        constexpr char name[] = "_NET_SYSTEM_TRAY_S0";
        auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        const xcb_window_t owner = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection, owner, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        xcb_flush(connection);
    }
    void pointAt(std::int16_t x, std::int16_t y) { fakePointerMotion(connection, x, y); }

private:
    xcb_connection_t* connection;
    xcb_window_t root;
};

// The display's log lines, kept for the test to wait on, and passed on.
QStringList displayLines;
QtMessageHandler passOn = nullptr;
void keepDisplayLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("brisko.display"))
        displayLines << message;
    passOn(type, context, message);
}

} // namespace

class X11DisplayLossTest : public QObject {
    Q_OBJECT

private slots:
    void lostDisplayIsLetGoAndFollowedAgainWhenBack();
    void displayMissingAtStartIsFollowedOnceItComes();
};

// XWayland restarted by the compositor: the socket closes under every client.
void X11DisplayLossTest::lostDisplayIsLetGoAndFollowedAgainWhenBack()
{
    XvfbServer server;
    qputenv("DISPLAY", server.display().c_str());

    X11Connection connection;
    QTRY_VERIFY_WITH_TIMEOUT(connection.isConnected(), 5000);
    X11FocusTracker focus(connection);
    std::vector<std::optional<RunningApplication>> seen;
    focus.observeActivations([&](const std::optional<RunningApplication>& app) { seen.push_back(app); });
    auto modifiers = std::make_shared<ModifierSource>();
    X11ModifierTracker keyboard(connection, modifiers);
    X11PointerWatcher pointer;
    QSignalSpy lost(&connection, &X11Connection::lost);
    QSignalSpy connected(&connection, &X11Connection::connected);

    {
        const StandInProcess before;
        QVERIFY(before.isReady());
        QTRY_VERIFY_WITH_TIMEOUT(focus.frontmostApplication().has_value(), 5000);
        QCOMPARE(focus.frontmostApplication()->bundleIdentifier, std::optional<std::string>(resolveBundle));
        User user;
        user.holdShift(true);
        QTRY_VERIFY_WITH_TIMEOUT(modifiers->held(), 5000);

        QTest::ignoreMessage(QtWarningMsg, "Brisko: lost the X display; nothing is scrubbed until it is back");
        server.kill();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    }
    QVERIFY(!connection.isConnected());
    QVERIFY(!seen.empty());
    QCOMPARE(seen.back(), std::nullopt);
    QCOMPARE(focus.frontmostApplication(), std::nullopt);
    QVERIFY2(!modifiers->held(), "a Shift whose release was never seen stops no scrub");
    QTRY_COMPARE_WITH_TIMEOUT(pointer.window()->read().state, PointerWindow::State::unknown, 5000);

    // A broken socket stays readable; still watched, it would take a core.
    const double cpuBefore = processSeconds();
    QTest::qWait(1000);
    const double cpuUsed = processSeconds() - cpuBefore;
    QVERIFY2(cpuUsed < 0.3, qPrintable(QStringLiteral("%1 s of CPU in 1 s without a display").arg(cpuUsed)));
    QCOMPARE(connected.count(), 0);

    QTest::ignoreMessage(QtInfoMsg, "Brisko: the X display is back");
    QVERIFY(server.start());
    const int patience = static_cast<int>(4 * X11Connection::retryInterval.count());
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, patience);
    QVERIFY(connection.isConnected());
    QCOMPARE(lost.count(), 1);

    const StandInProcess after;
    QVERIFY(after.isReady());
    QTRY_VERIFY_WITH_TIMEOUT(focus.frontmostApplication().has_value(), 5000);
    QCOMPARE(focus.frontmostApplication()->processIdentifier, after.pid());
    QCOMPARE(seen.back()->bundleIdentifier, std::optional<std::string>(resolveBundle));

    User user;
    user.holdShift(true);
    QTRY_VERIFY_WITH_TIMEOUT(modifiers->held(), 5000);
    user.holdShift(false);
    QTRY_VERIFY_WITH_TIMEOUT(!modifiers->held(), 5000);

    // The stand-in's window spans (400, 300) to (700, 500).
    user.pointAt(550, 400);
    QTRY_COMPARE_WITH_TIMEOUT(pointer.window()->read().process, after.pid(), patience);
    QCOMPARE(pointer.window()->read().state, PointerWindow::State::known);
}

// Brisko started before its display (an autostart that wins the race with
// XWayland): everything is made at once and takes the display up when it comes.
void X11DisplayLossTest::displayMissingAtStartIsFollowedOnceItComes()
{
    XvfbServer server;
    // Its display number stays this test's, with nothing answering there.
    server.kill();
    qputenv("DISPLAY", server.display().c_str());
    displayLines.clear();
    passOn = qInstallMessageHandler(keepDisplayLines);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(passOn); });

    const QString missing = QStringLiteral("Brisko: no X display at %1 yet; trying again every 2 s")
                                .arg(QString::fromStdString(server.display()));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(missing));
    X11Connection connection;
    X11FocusTracker focus(connection);
    auto modifiers = std::make_shared<ModifierSource>();
    X11ModifierTracker keyboard(connection, modifiers);
    X11PointerWatcher pointer;
    TrayDetection tray(connection);
    bool trayAppeared = false;
    tray.watch([&] { trayAppeared = true; });
    QSignalSpy connected(&connection, &X11Connection::connected);
    QTRY_VERIFY_WITH_TIMEOUT(displayLines.contains(missing), 5000);
    QVERIFY(!connection.isConnected());
    QCOMPARE(focus.frontmostApplication(), std::nullopt);

    QTest::ignoreMessage(QtInfoMsg, "Brisko: the X display is up");
    QVERIFY(server.start());
    const int patience = static_cast<int>(4 * X11Connection::retryInterval.count());
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, patience);

    const StandInProcess resolve;
    QVERIFY(resolve.isReady());
    QTRY_VERIFY_WITH_TIMEOUT(focus.frontmostApplication().has_value(), 5000);
    QCOMPARE(focus.frontmostApplication()->bundleIdentifier, std::optional<std::string>(resolveBundle));
    QCOMPARE(focus.frontmostApplication()->processIdentifier, resolve.pid());
    User user;
    user.holdShift(true);
    QTRY_VERIFY_WITH_TIMEOUT(modifiers->held(), 5000);
    user.holdShift(false);
    QTRY_VERIFY_WITH_TIMEOUT(!modifiers->held(), 5000);
    user.pointAt(550, 400);
    QTRY_COMPARE_WITH_TIMEOUT(pointer.window()->read(), (PointerWindow::Answer{PointerWindow::State::known, resolve.pid()}),
                              patience);
    QVERIFY(!trayAppeared);
    user.startTray();
    QTRY_VERIFY_WITH_TIMEOUT(trayAppeared, static_cast<int>(3 * TrayDetection::lookInterval.count()));
}

QTEST_GUILESS_MAIN(X11DisplayLossTest)
#include "X11DisplayLossTest.moc"
