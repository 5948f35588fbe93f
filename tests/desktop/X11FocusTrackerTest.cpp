#include "StandInProcess.h"
#include "XTestKey.h"
#include "XcbAtom.h"

#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11FocusTracker.h"
#include "platform/linux/x11/X11ModifierTracker.h"

#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstring>
#include <unistd.h>

namespace {

const std::string resolveBundle = "com.blackmagic-design.DaVinciResolve";

// The other side of the display: makes windows as an application would and
// activates them as a window manager would. The server knows its windows as
// this test process's.
class FakeDesktop {
public:
    FakeDesktop()
        : connection(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        activeAtom = internAtom(connection, "_NET_ACTIVE_WINDOW");
        windowManagerCheckAtom = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    }
    ~FakeDesktop() { xcb_disconnect(connection); }

    xcb_window_t window(const char* wmClass = nullptr, std::size_t classLength = 0)
    {
        const xcb_window_t id = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (wmClass)
            setClass(id, wmClass, classLength);
        xcb_flush(connection);
        return id;
    }
    void setClass(xcb_window_t id, const char* wmClass, std::size_t length)
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(length), wmClass);
        xcb_flush(connection);
    }
    void activate(xcb_window_t id)
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeAtom, XCB_ATOM_WINDOW, 32, 1, &id);
        xcb_flush(connection);
    }
    // Says this process is the window manager, as EWMH has one say it; with
    // XCB_NONE, that none runs.
    void claimWindowManager(xcb_window_t check)
    {
        if (check == XCB_NONE)
            xcb_delete_property(connection, root, windowManagerCheckAtom);
        else
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, windowManagerCheckAtom, XCB_ATOM_WINDOW, 32,
                                1, &check);
        xcb_flush(connection);
    }
    void destroy(xcb_window_t id)
    {
        xcb_destroy_window(connection, id);
        xcb_flush(connection);
    }
    // Presses or releases the key with this keysym through XTEST.
    void key(std::uint32_t keysym, bool down) { QVERIFY(fakeKey(connection, keysym, down)); }

private:
    xcb_connection_t* connection;
    xcb_window_t root;
    xcb_atom_t activeAtom;
    xcb_atom_t windowManagerCheckAtom;
};

constexpr char resolveClass[] = "resolve\0Resolve";
constexpr char editorClass[] = "gedit\0Gedit";
const std::int32_t ownPid = static_cast<std::int32_t>(::getpid());

} // namespace

class X11FocusTrackerTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        connection = std::make_unique<X11Connection>();
        QTRY_VERIFY_WITH_TIMEOUT(connection->isConnected(), 5000);
        tracker = std::make_unique<X11FocusTracker>(*connection);
        seen.clear();
        tracker->observeActivations([this](const std::optional<RunningApplication>& app) { seen.push_back(app); });
    }
    void cleanup()
    {
        tracker.reset();
        connection.reset();
    }

    void activeResolveWindowIsReportedAtOnce();
    void switchToAnotherWindowAndBack();
    void classThatArrivesLateIsNoticed();
    void vanishedWindowMeansNoFrontApplication();
    void briefNoWindowBetweenTwoIsNotReported();
    void focusOnNothingIsReportedSoon();
    void processIsTheOneTheServerKnowsNotTheClaim();
    void windowOfTheWindowManagerIsNothingInFront();
    void modifiersFollowTheKeyboard();

private:
    std::optional<RunningApplication> last() const { return seen.empty() ? std::nullopt : seen.back(); }

    FakeDesktop desktop;
    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<X11FocusTracker> tracker;
    std::vector<std::optional<RunningApplication>> seen;
};

void X11FocusTrackerTest::activeResolveWindowIsReportedAtOnce()
{
    const xcb_window_t resolve = desktop.window(resolveClass, sizeof resolveClass);
    desktop.activate(resolve);
    QTRY_VERIFY_WITH_TIMEOUT(last().has_value(), 5000);
    QCOMPARE(last()->bundleIdentifier, std::optional<std::string>(resolveBundle));
    QCOMPARE(last()->processIdentifier, ownPid);
    QCOMPARE(tracker->frontmostApplication()->processIdentifier, ownPid);
    QCOMPARE(tracker->activeIdentity()->wmInstance, std::string("resolve"));
    QCOMPARE(tracker->activeIdentity()->wmClass, std::string("Resolve"));
}

void X11FocusTrackerTest::switchToAnotherWindowAndBack()
{
    const xcb_window_t resolve = desktop.window(resolveClass, sizeof resolveClass);
    const xcb_window_t editor = desktop.window(editorClass, sizeof editorClass);
    desktop.activate(resolve);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(1), 5000);
    desktop.activate(editor);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(2), 5000);
    QVERIFY(last().has_value());
    QCOMPARE(last()->bundleIdentifier, std::optional<std::string>());
    QCOMPARE(tracker->activeIdentity()->wmInstance, std::string("gedit"));
    desktop.activate(resolve);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(3), 5000);
    QCOMPARE(last()->bundleIdentifier, std::optional<std::string>(resolveBundle));
}

void X11FocusTrackerTest::classThatArrivesLateIsNoticed()
{
    const xcb_window_t bare = desktop.window();
    desktop.activate(bare);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(1), 5000);
    QCOMPARE(last()->bundleIdentifier, std::optional<std::string>());

    desktop.setClass(bare, resolveClass, sizeof resolveClass);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(2), 5000);
    QCOMPARE(last()->bundleIdentifier, std::optional<std::string>(resolveBundle));
}

void X11FocusTrackerTest::vanishedWindowMeansNoFrontApplication()
{
    const xcb_window_t resolve = desktop.window(resolveClass, sizeof resolveClass);
    desktop.activate(resolve);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(1), 5000);
    const xcb_window_t gone = desktop.window(editorClass, sizeof editorClass);
    desktop.destroy(gone);
    desktop.activate(gone);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(2), 5000);
    QVERIFY(!last().has_value());
    QVERIFY(!tracker->frontmostApplication());
}

// KWin names no window for a couple of milliseconds on its way from one
// window to the next: the worker sees Resolve, then the editor, never nothing.
void X11FocusTrackerTest::briefNoWindowBetweenTwoIsNotReported()
{
    const xcb_window_t resolve = desktop.window(resolveClass, sizeof resolveClass);
    const xcb_window_t editor = desktop.window(editorClass, sizeof editorClass);
    desktop.activate(resolve);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(1), 5000);
    desktop.activate(XCB_NONE);
    QTest::qWait(2);
    desktop.activate(editor);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(2), 5000);
    QVERIFY(last().has_value());
    QCOMPARE(tracker->activeIdentity()->wmInstance, std::string("gedit"));
    QTest::qWait(3 * static_cast<int>(X11FocusTracker::settleTime.count()));
    QCOMPARE(seen.size(), std::size_t(2));
}

// Focus that leaves Resolve for nothing (a Wayland window, an empty
// workspace) is nothing in front, once it has settled.
void X11FocusTrackerTest::focusOnNothingIsReportedSoon()
{
    const xcb_window_t resolve = desktop.window(resolveClass, sizeof resolveClass);
    desktop.activate(resolve);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(1), 5000);
    desktop.activate(XCB_NONE);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), std::size_t(2), 5000);
    QVERIFY(!last().has_value());
}

// A sandboxed client's _NET_WM_PID names its PID inside the sandbox; the
// server knows the host's, which is what the pointer's target is compared
// with, and where the executable is read.
void X11FocusTrackerTest::processIsTheOneTheServerKnowsNotTheClaim()
{
    const StandInProcess sandboxed({"--claimed-pid", "2"});
    QVERIFY(sandboxed.isReady());
    QTRY_VERIFY_WITH_TIMEOUT(last().has_value(), 5000);
    QCOMPARE(last()->processIdentifier, sandboxed.pid());
    QCOMPARE(last()->bundleIdentifier, std::optional<std::string>(resolveBundle));
    QVERIFY(tracker->activeIdentity()->executable.ends_with("/standin_window"));
}

// mutter 48 and later (and wlroots 0.20) point _NET_ACTIVE_WINDOW at a window
// of their own, without WM_CLASS or _NET_WM_PID, while a native Wayland window
// has the focus: that is the desktop's own surface, nothing in front, as
// mutter 43 and KWin say with no window. Here this process is the window
// manager; the applications' windows are other processes'.
void X11FocusTrackerTest::windowOfTheWindowManagerIsNothingInFront()
{
    const xcb_window_t check = desktop.window();
    desktop.claimWindowManager(check);
    const StandInProcess resolve;
    QVERIFY(resolve.isReady());
    QTRY_VERIFY_WITH_TIMEOUT(last().has_value() && last()->processIdentifier == resolve.pid(), 5000);
    QCOMPARE(last()->bundleIdentifier, std::optional<std::string>(resolveBundle));

    struct Case {
        const char* what;
        const char* wmClass;
        std::size_t classLength;
    };
    for (const Case& ownWindow : {Case{"a window without a class", nullptr, 0},
                                  Case{"a window with a class", editorClass, sizeof editorClass}}) {
        const xcb_window_t own = desktop.window(ownWindow.wmClass, ownWindow.classLength);
        desktop.activate(own);
        QTRY_VERIFY2_WITH_TIMEOUT(!last().has_value(), ownWindow.what, 5000);
        QVERIFY(!tracker->activeIdentity());
        desktop.activate(resolve.window());
        QTRY_VERIFY2_WITH_TIMEOUT(last().has_value() && last()->processIdentifier == resolve.pid(), ownWindow.what,
                                  5000);
    }

    // Once no window manager says it runs, the process's windows are its own
    // application's again.
    desktop.claimWindowManager(XCB_NONE);
    const xcb_window_t bare = desktop.window();
    desktop.activate(bare);
    QTRY_VERIFY_WITH_TIMEOUT(last().has_value() && last()->processIdentifier == ownPid, 5000);
}

void X11FocusTrackerTest::modifiersFollowTheKeyboard()
{
    auto modifiers = std::make_shared<ModifierSource>();
    X11ModifierTracker keyboard(*connection, modifiers);
    QVERIFY(keyboard.isTracking());
    QVERIFY(!modifiers->held());

    constexpr std::uint32_t shiftL = 0xffe1;
    constexpr std::uint32_t controlL = 0xffe3;
    constexpr std::uint32_t altL = 0xffe9;
    constexpr std::uint32_t capsLock = 0xffe5;
    for (std::uint32_t keysym : {shiftL, controlL, altL}) {
        desktop.key(keysym, true);
        QTRY_VERIFY_WITH_TIMEOUT(modifiers->held(), 5000);
        desktop.key(keysym, false);
        QTRY_VERIFY_WITH_TIMEOUT(!modifiers->held(), 5000);
    }
    desktop.key(capsLock, true);
    desktop.key(capsLock, false);
    QTest::qWait(200);
    QVERIFY2(!modifiers->held(), "Caps Lock is not a modifier that stops scrubbing");
    desktop.key(capsLock, true);
    desktop.key(capsLock, false);
}

QTEST_GUILESS_MAIN(X11FocusTrackerTest)
#include "X11FocusTrackerTest.moc"
