#include "StandInProcess.h"
#include "XTestKey.h"
#include "XcbAtom.h"
#include "XvfbServer.h"

#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11FocusTracker.h"
#include "platform/linux/x11/X11ModifierTracker.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <poll.h>

namespace {

const std::string resolveBundle = "com.blackmagic-design.DaVinciResolve";
constexpr char resolveClass[] = "resolve\0Resolve";
constexpr char editorClass[] = "gedit\0Gedit";
constexpr char viewerClass[] = "eog\0Eog";
constexpr const char* traySelection = "_NET_SYSTEM_TRAY_S%d";

// An X server frozen as a stopped XWayland is (SIGSTOP): it takes no request
// and answers none until thawed. If whatever the test asks waits for it
// regardless, a rescuer thaws it after `rescueAfter`, so that the test ends and
// says so instead of hanging.
class StoppedServer {
public:
    static constexpr std::chrono::seconds rescueAfter{20};

    explicit StoppedServer(XvfbServer& stopped)
        : server(stopped)
    {
        server.pause();
        rescuer = std::thread([this] {
            std::unique_lock guard(lock);
            if (!thawed.wait_for(guard, rescueAfter, [this] { return over; })) {
                rescued = true;
                server.resume();
            }
        });
    }
    ~StoppedServer() { resume(); }
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;

    // Whether the server had to be thawed for the test to go on.
    bool wasRescued() const { return rescued; }
    void resume()
    {
        if (!rescuer.joinable())
            return;
        {
            const std::lock_guard guard(lock);
            over = true;
        }
        thawed.notify_all();
        rescuer.join();
        server.resume();
    }

private:
    XvfbServer& server;
    std::mutex lock;
    std::condition_variable thawed;
    bool over = false;
    std::atomic<bool> rescued = false;
    std::thread rescuer;
};

// Counts the turns of the event loop that the main thread makes.
class Ticks {
public:
    Ticks()
    {
        timer.setInterval(interval);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
        timer.start();
    }
    static constexpr std::chrono::milliseconds interval{20};
    int count = 0;

private:
    QTimer timer;
};

// The rest of the desktop: the user at the keyboard, the tray, and a window
// manager that activates windows, all on one connection of the test's own.
class Desktop {
public:
    Desktop()
        : connection(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        activeAtom = internAtom(connection, "_NET_ACTIVE_WINDOW");
    }
    ~Desktop() { xcb_disconnect(connection); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    xcb_window_t window(const char* wmClass, std::size_t length)
    {
        const xcb_window_t id = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(length), wmClass);
        xcb_flush(connection);
        return id;
    }
    // Sent without waiting: the server may be stopped.
    void activate(xcb_window_t id)
    {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeAtom, XCB_ATOM_WINDOW, 32, 1, &id);
        xcb_flush(connection);
    }
    // Returns once the server has done all that was sent before, and has
    // sent the events that caused to their clients.
    void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }
    void holdShift()
    {
        constexpr xcb_keysym_t shiftL = 0xffe1;
        QVERIFY(fakeKey(connection, shiftL, true));
    }
    void takeTraySelection()
    {
        const xcb_window_t owner = window(editorClass, sizeof editorClass);
        xcb_set_selection_owner(connection, owner, internAtom(connection, "_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        sync();
    }
    // The clients the server has now, this one among them.
    int clients()
    {
        auto* reply = xcb_res_query_clients_reply(connection, xcb_res_query_clients(connection), nullptr);
        const int count = reply ? static_cast<int>(reply->num_clients) : -1;
        std::free(reply);
        return count;
    }

private:
    xcb_connection_t* connection;
    xcb_window_t root;
    xcb_atom_t activeAtom;
};

// What Brisko's main thread asks of the display.
struct Askers {
    X11Connection& connection;
    std::shared_ptr<ModifierSource> modifiers = std::make_shared<ModifierSource>();
    std::unique_ptr<X11ModifierTracker> keyboard;
    std::unique_ptr<X11FocusTracker> focus;
};

struct Question {
    const char* what;
    // Asked of a stopped server: whether the answer claims nothing it was not told.
    std::function<bool(Askers&)> askStopped;
    // Once the server runs again: whether the answer has caught up.
    std::function<bool(Askers&)> caughtUp;
};

const Question questions[] = {
    {"an atom's number", [](Askers& a) { return a.connection.atom("_BRISKO_PROBE") == XCB_ATOM_NONE; },
     [](Askers& a) { return a.connection.atom("_BRISKO_PROBE") != XCB_ATOM_NONE; }},
    {"the tray's selection", [](Askers& a) { return !a.connection.selectionOwned(traySelection); },
     [](Askers& a) { return a.connection.selectionOwned(traySelection); }},
    {"the keyboard's state",
     [](Askers& a) {
         a.keyboard = std::make_unique<X11ModifierTracker>(a.connection, a.modifiers);
         return !a.modifiers->held();
     },
     [](Askers& a) { return a.keyboard->isTracking() && a.modifiers->held(); }},
    {"the front window and its process",
     [](Askers& a) {
         a.focus = std::make_unique<X11FocusTracker>(a.connection);
         return !a.focus->frontmostApplication().has_value();
     },
     [](Askers& a) {
         const auto front = a.focus->frontmostApplication();
         return front && front->bundleIdentifier == resolveBundle;
     }},
};

} // namespace

class X11StalledServerTest : public QObject {
    Q_OBJECT

private slots:
    void openingLeavesTheMainThreadFree();
    void questionsGiveUpAndCatchUp_data();
    void questionsGiveUpAndCatchUp();
    void frontApplicationStandsUntilTheServerAnswers();
    void fullSocketIsNotWrittenTo();
};

// A server that takes the socket but never sends its setup: the try is given
// up after its budget, closed once it finishes, and a new one opens.
void X11StalledServerTest::openingLeavesTheMainThreadFree()
{
    XvfbServer server;
    qputenv("DISPLAY", server.display().c_str());
    Desktop desktop;
    const int othersBefore = desktop.clients();
    constexpr std::chrono::milliseconds openBudget{300};

    Ticks ticks;
    std::unique_ptr<X11Connection> connection;
    {
        StoppedServer stopped(server);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not answer; trying again$"));
        connection = std::make_unique<X11Connection>(nullptr, openBudget);
        const int budgetInTicks = static_cast<int>(openBudget / Ticks::interval);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count > 2 * budgetInTicks, 10000);
        QVERIFY2(!stopped.wasRescued(), "the main thread waited for the stopped server");
        QVERIFY(!connection->isConnected());
    }
    QTest::ignoreMessage(QtInfoMsg, "Brisko: the X display is up");
    const int patience = static_cast<int>(4 * X11Connection::retryInterval.count());
    QTRY_VERIFY_WITH_TIMEOUT(connection->isConnected(), patience);
    // The given-up try's connection is gone; only the one in use stays.
    QTRY_COMPARE_WITH_TIMEOUT(desktop.clients(), othersBefore + 1, patience);
}

void X11StalledServerTest::questionsGiveUpAndCatchUp_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < static_cast<int>(std::size(questions)); ++i)
        QTest::newRow(questions[i].what) << i;
}

void X11StalledServerTest::questionsGiveUpAndCatchUp()
{
    QFETCH(int, index);
    const Question& question = questions[index];
    XvfbServer server;
    qputenv("DISPLAY", server.display().c_str());
    Desktop desktop;
    const StandInProcess resolve;
    QVERIFY(resolve.isReady());
    desktop.holdShift();
    desktop.takeTraySelection();
    X11Connection connection;
    QTRY_VERIFY_WITH_TIMEOUT(connection.isConnected(), 5000);
    Askers askers{connection};

    {
        StoppedServer stopped(server);
        QTest::ignoreMessage(QtWarningMsg,
                             "Brisko: the X display does not answer; what it said last stands until it does");
        QVERIFY2(question.askStopped(askers), "an answer made up while the server was stopped");
        QVERIFY2(!stopped.wasRescued(), "the main thread waited for the stopped server");
        QVERIFY(connection.isStalled());
        // Asked again of a server known to be stalled, it is not even sent.
        QVERIFY(question.askStopped(askers));
        QVERIFY(!stopped.wasRescued());
    }
    QTest::ignoreMessage(QtInfoMsg, "Brisko: the X display answers again");
    QTRY_VERIFY_WITH_TIMEOUT(question.caughtUp(askers), 5000);
    QVERIFY(!connection.isStalled());
}

// A change the tracker hears of just as the server stops leaves the last
// answer standing, not "nothing in front"; what changed meanwhile is read
// once the server runs again.
void X11StalledServerTest::frontApplicationStandsUntilTheServerAnswers()
{
    XvfbServer server;
    qputenv("DISPLAY", server.display().c_str());
    Desktop desktop;
    X11Connection connection;
    QTRY_VERIFY_WITH_TIMEOUT(connection.isConnected(), 5000);
    X11FocusTracker focus(connection);
    std::vector<std::optional<RunningApplication>> seen;
    focus.observeActivations([&](const std::optional<RunningApplication>& app) { seen.push_back(app); });

    desktop.activate(desktop.window(resolveClass, sizeof resolveClass));
    QTRY_VERIFY_WITH_TIMEOUT(focus.activeIdentity() && focus.activeIdentity()->wmInstance == "resolve", 5000);
    const std::size_t reports = seen.size();

    const xcb_window_t editor = desktop.window(editorClass, sizeof editorClass);
    const xcb_window_t viewer = desktop.window(viewerClass, sizeof viewerClass);
    {
        // The change's notification is on its way to the tracker as the
        // server stops; reading what it names runs out of time.
        desktop.activate(editor);
        desktop.sync();
        pollfd notified{xcb_get_file_descriptor(connection.get()), POLLIN, 0};
        QCOMPARE(::poll(&notified, 1, 5000), 1);
        StoppedServer stopped(server);
        QTest::ignoreMessage(QtWarningMsg,
                             "Brisko: the X display does not answer; what it said last stands until it does");
        QTRY_VERIFY_WITH_TIMEOUT(connection.isStalled(), 5000);
        QVERIFY2(!stopped.wasRescued(), "the main thread waited for the stopped server");
        QCOMPARE(seen.size(), reports);
        QCOMPARE(focus.frontmostApplication()->bundleIdentifier, std::optional<std::string>(resolveBundle));
        QCOMPARE(focus.activeIdentity()->wmInstance, std::string("resolve"));
        desktop.activate(viewer);
    }
    QTest::ignoreMessage(QtInfoMsg, "Brisko: the X display answers again");
    QTRY_VERIFY_WITH_TIMEOUT(focus.activeIdentity() && focus.activeIdentity()->wmInstance == "eog", 5000);
    for (const auto& report : seen)
        QVERIFY2(report.has_value(), "nothing in front was reported while the server was stopped");
}

// A server that stopped reading fills its clients' sockets, and xcb would
// wait to write the next request: nothing is sent into a full socket, and
// what was left unasked is asked once the server reads again.
void X11StalledServerTest::fullSocketIsNotWrittenTo()
{
    XvfbServer server;
    qputenv("DISPLAY", server.display().c_str());
    Desktop desktop;
    X11Connection connection;
    QTRY_VERIFY_WITH_TIMEOUT(connection.isConnected(), 5000);
    X11FocusTracker focus(connection);
    desktop.activate(desktop.window(resolveClass, sizeof resolveClass));
    QTRY_VERIFY_WITH_TIMEOUT(focus.activeIdentity() && focus.activeIdentity()->wmInstance == "resolve", 5000);
    const xcb_window_t editor = desktop.window(editorClass, sizeof editorClass);

    {
        StoppedServer stopped(server);
        // Requests that need no reply, written until the socket takes no more
        // (the writer then waits in xcb, on a thread of its own).
        xcb_connection_t* shared = connection.get();
        std::atomic<bool> flooding = true;
        std::thread flood([&] {
            while (flooding) {
                xcb_no_operation(shared);
                xcb_flush(shared);
            }
        });
        auto socketFull = [&] {
            pollfd socket{xcb_get_file_descriptor(shared), POLLOUT, 0};
            return ::poll(&socket, 1, 0) == 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(socketFull(), 10000);
        QTest::ignoreMessage(QtWarningMsg,
                             "Brisko: the X display does not answer; what it said last stands until it does");
        QCOMPARE(connection.atom("_BRISKO_PROBE"), XCB_ATOM_NONE);
        QVERIFY2(!stopped.wasRescued(), "the main thread waited to write to the stopped server");
        QVERIFY(connection.isStalled());
        desktop.activate(editor);
        flooding = false;
        stopped.resume();
        flood.join();
    }
    QTest::ignoreMessage(QtInfoMsg, "Brisko: the X display answers again");
    QTRY_VERIFY_WITH_TIMEOUT(!connection.isStalled(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(focus.activeIdentity() && focus.activeIdentity()->wmInstance == "gedit", 5000);
    QVERIFY(connection.atom("_BRISKO_PROBE") != XCB_ATOM_NONE);
}

QTEST_GUILESS_MAIN(X11StalledServerTest)
#include "X11StalledServerTest.moc"
