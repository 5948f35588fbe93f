#include "SlowDisplay.h"
#include "StandInProcess.h"
#include "XTestPointer.h"
#include "XvfbServer.h"

#include "platform/linux/input/LinuxEventServices.h"
#include "platform/linux/input/TapEvent.h"
#include "platform/linux/focus/FrontPointerTarget.h"
#include "platform/linux/x11/X11PointerWatcher.h"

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
    // Connects to whatever $DISPLAY names at this moment, so a DisplayScope for the intended
    // server must already be in place.
    FakeWindowManager()
        : connection(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const char name[] = "WM_STATE";
        // The length leaves out the terminating zero, and the 0 before it asks the server to
        // create the atom if no client has used the name yet. The reply is malloc'ed by xcb and
        // belongs to the caller.
        auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        wmState = reply->atom;
        std::free(reply);
    }
    // Closing the connection makes the server destroy the frames created on it, together with any
    // client window still inside one.
    ~FakeWindowManager() { xcb_disconnect(connection); }
    FakeWindowManager(const FakeWindowManager&) = delete;
    FakeWindowManager& operator=(const FakeWindowManager&) = delete;

    // Marks the client with WM_STATE and puts it at `where`; a reparenting
    // manager first wraps it in a frame with a title bar 30 pixels high.
    void manage(xcb_window_t client, QRect where, bool framed)
    {
        if (framed) {
            // The frame is larger than the client by 20 and 40 pixels. A 300x200 client thus gets
            // a 320x240 frame, and at inset (10, 30) it leaves 10 pixels free at the left, right
            // and bottom, and 30 at the top.
            const xcb_window_t frame = xcb_generate_id(connection);
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, frame, root, static_cast<std::int16_t>(where.x()),
                              static_cast<std::int16_t>(where.y()), static_cast<std::uint16_t>(where.width() + 20),
                              static_cast<std::uint16_t>(where.height() + 40), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_reparent_window(connection, client, frame, titleInset.x(), titleInset.y());
            // Positions count from the parent, so after reparenting the client goes to the inset
            // and not to `where`, which has become the frame's position.
            resize(client, QRect(titleInset, where.size()));
            xcb_map_window(connection, frame);
        } else {
            resize(client, where);
        }
        // WM_STATE holds two 32-bit values: the state, where 1 is NormalState, and the icon
        // window, here none. The property's type is the WM_STATE atom too.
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
    // As the user's mouse does it: device motion.
    void pointAt(QPoint at) { fakePointerMotion(connection, static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y())); }
    // As a client or a window manager moves it: no device motion.
    void warpTo(QPoint at)
    {
        // With no source window the warp is unconditional, and with the root as destination the
        // coordinates are absolute rather than relative to the pointer.
        xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0, static_cast<std::int16_t>(at.x()),
                         static_cast<std::int16_t>(at.y()));
        sync();
    }
    // Puts the window on top at `where`, under a pointer that stays put.
    void raise(xcb_window_t window, QRect where)
    {
        resize(window, where);
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        sync();
    }

    static constexpr QPoint titleInset{10, 30};

private:
    void resize(xcb_window_t window, QRect where)
    {
        // The server reads these values in the order of the mask bits from lowest to highest: x,
        // y, width, height. Reordering them would silently swap position and size.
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
    // Scopes nest: a test that points $DISPLAY at its own server hands the shared server's name
    // back when it ends.
    ~DisplayScope() { qputenv("DISPLAY", previous); }

private:
    QByteArray previous;
};

// The areas must not overlap, even with the browser's frame counted in full: it covers x 400 to
// 719 and y 0 to 239, and the menu starts at y 300. Each point then has one possible owner.
constexpr QRect resolveArea{0, 0, 300, 200};
constexpr QRect browserFrame{400, 0, 300, 200};
constexpr QRect sandboxedArea{0, 300, 300, 200};
constexpr QRect menuArea{400, 300, 300, 200};
// A sandboxed client's _NET_WM_PID names its PID inside the sandbox.
constexpr std::int32_t pidInSandbox = 2;
// Milliseconds a polled comparison may take before it fails; a passing one returns as soon as the
// answer fits.
constexpr int patience = 5000;

PointerWindow::Answer knownAs(std::int32_t process)
{
    return {PointerWindow::State::known, process};
}

} // namespace

// What QCOMPARE prints when answers differ.
char* toString(const PointerWindow::Answer& answer)
{
    // Indexed by the state's numeric value, so the order must follow the State enum.
    static const char* const states[] = {"unknown", "pending", "known"};
    return QTest::toString(QStringLiteral("%1 %2").arg(QLatin1String(states[static_cast<int>(answer.state)])).arg(answer.process));
}

class X11PointerWatcherTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void findsTheClientUnderThePointer_data();
    void findsTheClientUnderThePointer();
    void followsAWindowThatComesUnderAStillPointer();
    void followsAPointerThatIsWarped();
    void slowDisplayStillTellsAnotherWindowFromTheFront();
    void displayThatStopsAnsweringLeavesTheAnswerPending();
    void withoutXResourceTheClaimedPidServes();
    void displayThatComesLaterIsFollowed();

private:
    // Each member depends on ones above it: the display name comes from the server, and the later
    // ones connect through $DISPLAY.
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<DisplayScope> display;
    std::unique_ptr<FakeWindowManager> windowManager;
    std::unique_ptr<StandInProcess> resolve;
    std::unique_ptr<StandInProcess> browser;
    std::unique_ptr<StandInProcess> sandboxed;
    std::unique_ptr<StandInProcess> menu;
    std::unique_ptr<X11PointerWatcher> watcher;
};

void X11PointerWatcherTest::initTestCase()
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
    // Three clients are marked as managed, one of them in a frame; the menu is only placed, so
    // that a top-level window without WM_STATE is covered as well.
    windowManager->manage(resolve->window(), resolveArea, false);
    windowManager->manage(browser->window(), browserFrame, true);
    windowManager->manage(sandboxed->window(), sandboxedArea, false);
    windowManager->place(menu->window(), menuArea);

    watcher = std::make_unique<X11PointerWatcher>();
}

void X11PointerWatcherTest::cleanupTestCase()
{
    // Taken down in reverse, so the clients and the watcher are gone before the server they are
    // connected to.
    watcher.reset();
    menu.reset();
    sandboxed.reset();
    browser.reset();
    resolve.reset();
    windowManager.reset();
    display.reset();
    server.reset();
}

void X11PointerWatcherTest::findsTheClientUnderThePointer_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<std::int32_t>("pid");

    // (400, 0) + (10, 30) + (150, 100) gives (560, 130), which is 150 right and 100 down inside
    // the client itself.
    const QPoint insideBrowser = browserFrame.topLeft() + FakeWindowManager::titleInset + QPoint(150, 100);
    QTest::newRow("a client marked by the window manager") << resolveArea.center() << resolve->pid();
    QTest::newRow("a client inside a frame") << insideBrowser << browser->pid();
    // (550, 10) lies above the client, which starts at y 30, so the frame is hit. This process
    // created the frame, hence its own PID.
    QTest::newRow("a frame's title bar: the window manager's own") << browserFrame.topLeft() + QPoint(150, 10)
                                                                   << static_cast<std::int32_t>(::getpid());
    QTest::newRow("a sandboxed client: its host PID, not its claim") << sandboxedArea.center() << sandboxed->pid();
    QTest::newRow("an unmarked top-level window") << menuArea.center() << menu->pid();
    // The answer here is still "known", with process 0; that differs from not knowing what is
    // under the pointer.
    QTest::newRow("the bare root: no client's window") << QPoint(1200, 700) << 0;
}

void X11PointerWatcherTest::findsTheClientUnderThePointer()
{
    QFETCH(QPoint, at);
    QFETCH(std::int32_t, pid);
    windowManager->pointAt(at);
    // Neighbouring rows expect different PIDs, so an answer left over from the row before cannot
    // pass.
    QTRY_COMPARE_WITH_TIMEOUT(watcher->window()->read(), knownAs(pid), patience);
}

void X11PointerWatcherTest::followsAWindowThatComesUnderAStillPointer()
{
    windowManager->pointAt(resolveArea.center());
    QTRY_COMPARE_WITH_TIMEOUT(watcher->window()->read(), knownAs(resolve->pid()), patience);
    windowManager->raise(menu->window(), resolveArea);
    QTRY_COMPARE_WITH_TIMEOUT(watcher->window()->read(), knownAs(menu->pid()), patience);
    // Uncovers the first client again under the same still pointer, and also restores the layout
    // that later tests rely on.
    windowManager->raise(menu->window(), menuArea);
    QTRY_COMPARE_WITH_TIMEOUT(watcher->window()->read(), knownAs(resolve->pid()), patience);
}

void X11PointerWatcherTest::followsAPointerThatIsWarped()
{
    windowManager->pointAt(menuArea.center());
    QTRY_COMPARE_WITH_TIMEOUT(watcher->window()->read(), knownAs(menu->pid()), patience);
    windowManager->warpTo(resolveArea.center());
    QTRY_COMPARE_WITH_TIMEOUT(watcher->window()->read(), knownAs(resolve->pid()), patience);
    // Into a frame's client from its own title bar, and out to the bare root.
    const QPoint titleBar = browserFrame.topLeft() + QPoint(150, 10);
    // From (550, 10) in the title bar, 100 pixels down is (550, 110), inside the client. The
    // pointer stays within one top-level frame, so only the window inside it changes.
    windowManager->warpTo(titleBar);
    QTRY_COMPARE_WITH_TIMEOUT(watcher->window()->read(), knownAs(static_cast<std::int32_t>(::getpid())), patience);
    windowManager->warpTo(titleBar + QPoint(0, 100));
    QTRY_COMPARE_WITH_TIMEOUT(watcher->window()->read(), knownAs(browser->pid()), patience);
    windowManager->warpTo(QPoint(1200, 700));
    QTRY_COMPARE_WITH_TIMEOUT(watcher->window()->read(), knownAs(0), patience);
}

// Resolve in front, the pointer resting over the browser: on a display whose
// round trip takes 5 ms (the desktop under emulation, cores busy rendering),
// the gesture is addressed to the browser, never to "unknown", which would
// scrub Resolve.
void X11PointerWatcherTest::slowDisplayStillTellsAnotherWindowFromTheFront()
{
    // Only the watcher goes through the delayed display; the window manager talks to the server
    // directly, so the pointer itself moves without delay.
    SlowDisplay slow(server->display());
    slow.delayEverything(std::chrono::milliseconds(5));
    const X11PointerWatcher slowWatcher(slow.display());
    // Nothing is written to this one, which leaves the X11 watcher as the only source of an answer
    // for the target.
    const auto compositorTellsNothing = std::make_shared<PointerWindow>();
    const auto x11InFront = std::make_shared<std::atomic<bool>>(true);
    FrontPointerTarget target(compositorTellsNothing, slowWatcher.window(), x11InFront);

    windowManager->pointAt(browserFrame.topLeft() + FakeWindowManager::titleInset + QPoint(150, 100));
    QTRY_COMPARE_WITH_TIMEOUT(slowWatcher.window()->read(), knownAs(browser->pid()), patience);
    QCOMPARE(target.processUnderPointer(), browser->pid());
}

void X11PointerWatcherTest::displayThatStopsAnsweringLeavesTheAnswerPending()
{
    SlowDisplay stalling(server->display());
    const X11PointerWatcher stalledWatcher(stalling.display());
    const auto compositorTellsNothing = std::make_shared<PointerWindow>();
    const auto x11InFront = std::make_shared<std::atomic<bool>>(true);
    FrontPointerTarget target(compositorTellsNothing, stalledWatcher.window(), x11InFront);
    windowManager->pointAt(menuArea.center());
    // A known answer must be in place before the replies stop, so that the test shows it being
    // withdrawn and not merely missing from the start.
    QTRY_COMPARE_WITH_TIMEOUT(stalledWatcher.window()->read(), knownAs(menu->pid()), patience);

    stalling.holdReplies(true);
    windowManager->pointAt(resolveArea.center());
    // Only the state is compared, as the process number in a pending answer is not part of what is
    // tested.
    QTRY_COMPARE_WITH_TIMEOUT(stalledWatcher.window()->read().state, PointerWindow::State::pending, patience);
    QCOMPARE(target.processUnderPointer(), PointerTarget::notAnyProcess);

    stalling.holdReplies(false);
    QTRY_COMPARE_WITH_TIMEOUT(stalledWatcher.window()->read(), knownAs(resolve->pid()), patience);
    QCOMPARE(target.processUnderPointer(), resolve->pid());
}

void X11PointerWatcherTest::withoutXResourceTheClaimedPidServes()
{
    // Started without the extension that reports a client's real PID, so the expected answer is
    // the claimed 2.
    XvfbServer plain({"-extension", "X-Resource"});
    const DisplayScope onPlain(plain.display());
    FakeWindowManager plainManager;
    const StandInProcess claiming({"--claimed-pid", QString::number(pidInSandbox)});
    QVERIFY(claiming.isReady());
    plainManager.manage(claiming.window(), resolveArea, false);

    const X11PointerWatcher plainWatcher;
    plainManager.pointAt(resolveArea.center());
    QTRY_COMPARE_WITH_TIMEOUT(plainWatcher.window()->read(), knownAs(pidInSandbox), patience);
}

void X11PointerWatcherTest::displayThatComesLaterIsFollowed()
{
    XvfbServer later;
    // The server is started once just to obtain a display number, then killed, so the watcher
    // begins with a name nobody serves.
    const std::string number = later.display();
    later.kill();
    const X11PointerWatcher early(number);
    QCOMPARE(early.window()->read().state, PointerWindow::State::unknown);

    QVERIFY(later.start());
    const DisplayScope onLater(number);
    FakeWindowManager laterManager;
    const StandInProcess client;
    QVERIFY(client.isReady());
    laterManager.manage(client.window(), resolveArea, false);
    laterManager.pointAt(resolveArea.center());
    // The watcher finds the new server only when it next tries to connect, so the limit is three
    // of its reconnect intervals instead of the usual patience.
    QTRY_COMPARE_WITH_TIMEOUT(early.window()->read(), knownAs(client.pid()),
                              static_cast<int>(3 * X11PointerWatcher::reconnectInterval.count()));
}

// The guiless main creates a QCoreApplication, so Qt itself needs no display to start.
QTEST_GUILESS_MAIN(X11PointerWatcherTest)
#include "X11PointerWatcherTest.moc"
