#include "StandInProcess.h"
#include "XvfbServer.h"

#include "platform/linux/input/LinuxEventServices.h"
#include "platform/linux/input/TapEvent.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11PointerTarget.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Places the stand-ins as a window manager would, from a connection of the
// test's own (so frames belong to this process), and moves the pointer.
class FakeWindowManager {
public:
    FakeWindowManager()
        : connection(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const char name[] = "WM_STATE";
        auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        wmState = reply->atom;
        std::free(reply);
    }
    ~FakeWindowManager() { xcb_disconnect(connection); }
    FakeWindowManager(const FakeWindowManager&) = delete;
    FakeWindowManager& operator=(const FakeWindowManager&) = delete;

    // Marks the client with WM_STATE and puts it at `where`; a reparenting
    // manager first wraps it in a frame with a title bar 30 pixels high.
    void manage(xcb_window_t client, QRect where, bool framed)
    {
        if (framed) {
            const xcb_window_t frame = xcb_generate_id(connection);
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, frame, root, static_cast<std::int16_t>(where.x()),
                              static_cast<std::int16_t>(where.y()), static_cast<std::uint16_t>(where.width() + 20),
                              static_cast<std::uint16_t>(where.height() + 40), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_reparent_window(connection, client, frame, titleInset.x(), titleInset.y());
            resize(client, QRect(titleInset, where.size()));
            xcb_map_window(connection, frame);
        } else {
            resize(client, where);
        }
        const std::uint32_t normalState[] = {1, XCB_NONE};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, client, wmState, wmState, 32, 2, normalState);
        sync();
    }
    // An unmanaged window (an override-redirect menu, or any client where no
    // window manager runs): moved, never marked.
    void place(xcb_window_t window, QRect where)
    {
        resize(window, where);
        sync();
    }
    void pointAt(QPoint at)
    {
        xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0, static_cast<std::int16_t>(at.x()),
                         static_cast<std::int16_t>(at.y()));
        sync();
    }

    static constexpr QPoint titleInset{10, 30};

private:
    void resize(xcb_window_t window, QRect where)
    {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(where.x()), static_cast<std::uint32_t>(where.y()),
                                        static_cast<std::uint32_t>(where.width()),
                                        static_cast<std::uint32_t>(where.height())};
        xcb_configure_window(connection, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                 | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    // Once the answer is back, the server has done everything asked before.
    void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    xcb_connection_t* connection;
    xcb_window_t root;
    xcb_atom_t wmState;
};

// Sets $DISPLAY for the objects made in its scope, which connect to it.
class DisplayScope {
public:
    explicit DisplayScope(const std::string& display)
        : previous(qgetenv("DISPLAY"))
    {
        qputenv("DISPLAY", display.c_str());
    }
    ~DisplayScope() { qputenv("DISPLAY", previous); }

private:
    QByteArray previous;
};

constexpr QRect resolveArea{0, 0, 300, 200};
constexpr QRect browserFrame{400, 0, 300, 200};
constexpr QRect sandboxedArea{0, 300, 300, 200};
constexpr QRect menuArea{400, 300, 300, 200};
// A sandboxed client's _NET_WM_PID names its PID inside the sandbox.
constexpr std::int32_t pidInSandbox = 2;
// For the cases about what is found: a loaded machine can miss the tap's
// millisecond now and then, which would read as "unknown".
constexpr std::chrono::seconds patientBudget{2};

} // namespace

class X11PointerTargetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void findsTheClientUnderThePointer_data();
    void findsTheClientUnderThePointer();
    void eventServicesAskThePointerTarget();
    void serverThatDoesNotAnswerGivesUnknownInTime();
    void withoutXResourceTheClaimedPidServes();

private:
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<DisplayScope> display;
    std::unique_ptr<FakeWindowManager> windowManager;
    std::unique_ptr<StandInProcess> resolve;
    std::unique_ptr<StandInProcess> browser;
    std::unique_ptr<StandInProcess> sandboxed;
    std::unique_ptr<StandInProcess> menu;
    std::unique_ptr<X11Connection> connection;
    std::shared_ptr<X11PointerTarget> target;
};

void X11PointerTargetTest::initTestCase()
{
    server = std::make_unique<XvfbServer>();
    display = std::make_unique<DisplayScope>(server->display());
    windowManager = std::make_unique<FakeWindowManager>();
    resolve = std::make_unique<StandInProcess>();
    browser = std::make_unique<StandInProcess>();
    sandboxed = std::make_unique<StandInProcess>(QStringList{"--claimed-pid", QString::number(pidInSandbox)});
    menu = std::make_unique<StandInProcess>();
    for (const StandInProcess* client : {resolve.get(), browser.get(), sandboxed.get(), menu.get()})
        QVERIFY(client->isReady());
    windowManager->manage(resolve->window(), resolveArea, false);
    windowManager->manage(browser->window(), browserFrame, true);
    windowManager->manage(sandboxed->window(), sandboxedArea, false);
    windowManager->place(menu->window(), menuArea);

    connection = std::make_unique<X11Connection>();
    QTRY_VERIFY_WITH_TIMEOUT(connection->isConnected(), 5000);
    target = std::make_shared<X11PointerTarget>(*connection, patientBudget);
    QVERIFY(target->isConnected());
}

void X11PointerTargetTest::cleanupTestCase()
{
    target.reset();
    connection.reset();
    menu.reset();
    sandboxed.reset();
    browser.reset();
    resolve.reset();
    windowManager.reset();
    display.reset();
    server.reset();
}

void X11PointerTargetTest::findsTheClientUnderThePointer_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<std::int32_t>("pid");

    const QPoint insideBrowser = browserFrame.topLeft() + FakeWindowManager::titleInset + QPoint(150, 100);
    QTest::newRow("a client marked by the window manager") << resolveArea.center() << resolve->pid();
    QTest::newRow("a client inside a frame") << insideBrowser << browser->pid();
    QTest::newRow("a frame's title bar: the window manager's own") << browserFrame.topLeft() + QPoint(150, 10)
                                                                   << static_cast<std::int32_t>(::getpid());
    QTest::newRow("a sandboxed client: its host PID, not its claim") << sandboxedArea.center() << sandboxed->pid();
    QTest::newRow("an unmarked top-level window") << menuArea.center() << menu->pid();
    QTest::newRow("the bare root: unknown") << QPoint(1200, 700) << 0;
}

void X11PointerTargetTest::findsTheClientUnderThePointer()
{
    QFETCH(QPoint, at);
    QFETCH(std::int32_t, pid);
    windowManager->pointAt(at);
    QCOMPARE(target->processUnderPointer(), pid);
}

void X11PointerTargetTest::eventServicesAskThePointerTarget()
{
    const TapEvent event;
    LinuxEventServices::Options options;
    LinuxEventServices unaware(options);
    options.pointerTarget = target;
    LinuxEventServices services(options);

    windowManager->pointAt(resolveArea.center());
    QCOMPARE(services.targetProcess(event), resolve->pid());
    windowManager->pointAt(sandboxedArea.center());
    QCOMPARE(services.targetProcess(event), sandboxed->pid());
    QCOMPARE(unaware.targetProcess(event), 0);
}

void X11PointerTargetTest::serverThatDoesNotAnswerGivesUnknownInTime()
{
    X11PointerTarget tapTarget(*connection);
    windowManager->pointAt(resolveArea.center());
    server->pause();
    // Several in a row: replies given up before must not hold up the next.
    for (int lookup = 0; lookup < 3; ++lookup) {
        QElapsedTimer clock;
        clock.start();
        const std::int32_t pid = tapTarget.processUnderPointer();
        const qint64 took = clock.elapsed();
        QCOMPARE(pid, 0);
        // A hang detector, not a speed test: the budget is a millisecond.
        QVERIFY2(took < 100, qPrintable(QStringLiteral("waited %1 ms").arg(took)));
    }
    server->resume();
    // The late replies are discarded; the next lookup reads its own.
    QTRY_COMPARE_WITH_TIMEOUT(tapTarget.processUnderPointer(), resolve->pid(), 5000);
}

void X11PointerTargetTest::withoutXResourceTheClaimedPidServes()
{
    XvfbServer plain({"-extension", "X-Resource"});
    const DisplayScope onPlain(plain.display());
    FakeWindowManager plainManager;
    const StandInProcess claiming({"--claimed-pid", QString::number(pidInSandbox)});
    QVERIFY(claiming.isReady());
    plainManager.manage(claiming.window(), resolveArea, false);
    plainManager.pointAt(resolveArea.center());

    X11Connection plainConnection;
    QTRY_VERIFY_WITH_TIMEOUT(plainConnection.isConnected(), 5000);
    X11PointerTarget plainTarget(plainConnection, patientBudget);
    QCOMPARE(plainTarget.processUnderPointer(), pidInSandbox);
}

QTEST_GUILESS_MAIN(X11PointerTargetTest)
#include "X11PointerTargetTest.moc"
