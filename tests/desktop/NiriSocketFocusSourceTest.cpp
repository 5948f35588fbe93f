/*
 * Plays niri's event stream to a NiriSocketFocusSource and compares what it reports with what each
 * case expects. Table rows are lists of Steps, which play() turns into calls on FakeNiri; the
 * source reads the resulting lines from a socket and reports to Heard, which keeps them in order.
 * The fake listens before the source starts, goLive() waits for the first report, and endCase()
 * sends a marker window after which the whole list can be compared. Fake and source share one
 * thread, so nothing arrives unless the test lets the event loop run.
 */
#include "FakeNiri.h"

#include "platform/linux/compositor/NiriSocketFocusSource.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

using WindowId = FakeNiri::WindowId;

// One thing niri does, its windows named by the order they opened in (niri's
// ids start at 1 here), or a line written as it stands.
struct Step {
    // The kind decides which of the other fields play() reads: Rename takes window and appId, for
    // instance, and Write takes bytes alone.
    enum class Kind { Open, OpenFocused, Rename, Focus, Unfocus, Close, Write } kind;
    WindowId window = 0;
    QString appId;
    // Empty stands for a window whose process niri does not know.
    std::optional<std::int32_t> pid;
    QByteArray bytes;
};
using Steps = QList<Step>;

Step opened(QString appId, std::optional<std::int32_t> pid)
{
    return {.kind = Step::Kind::Open, .appId = std::move(appId), .pid = pid};
}
// Takes a plain pid, unlike opened(), because play() dereferences it unchecked for this kind.
Step openedFocused(QString appId, std::int32_t pid)
{
    return {.kind = Step::Kind::OpenFocused, .appId = std::move(appId), .pid = pid};
}
Step renamed(WindowId window, QString appId)
{
    return {.kind = Step::Kind::Rename, .window = window, .appId = std::move(appId)};
}
Step focused(WindowId window)
{
    return {.kind = Step::Kind::Focus, .window = window};
}
Step unfocused()
{
    return {.kind = Step::Kind::Unfocus};
}
Step closed(WindowId window)
{
    return {.kind = Step::Kind::Close, .window = window};
}
// No newline is added: the caller ends each line itself, or leaves it out to send part of a line.
Step written(QByteArray bytes)
{
    return {.kind = Step::Kind::Write, .bytes = std::move(bytes)};
}

void play(FakeNiri& niri, const Steps& steps)
{
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Kind::Open: niri.open(step.appId, step.pid); break;
        case Step::Kind::OpenFocused: niri.openFocused(step.appId, *step.pid); break;
        case Step::Kind::Rename: niri.rename(step.window, step.appId); break;
        case Step::Kind::Focus: niri.focus(step.window); break;
        case Step::Kind::Unfocus: niri.focus(std::nullopt); break;
        case Step::Kind::Close: niri.close(step.window); break;
        case Step::Kind::Write: niri.send(step.bytes); break;
        }
        // Each step reaches the source in a read of its own, as what a user
        // does one thing after another does.
        QTest::qWait(20);
    }
}

// Turns a report into text, so that a failed comparison prints readably: foot with pid 41 becomes
// "app:foot pid 41", and no window becomes "none".
QString describe(const std::optional<CompositorWindow>& window)
{
    if (!window)
        return QStringLiteral("none");
    return QStringLiteral("app:%1 pid %2").arg(QString::fromStdString(window->appId)).arg(window->pid);
}

// Brisko's side: what the source told, in order.
struct Heard {
    QStringList focus;
    QList<bool> live;

    // The callbacks hold the address of this Heard, so it must stay in place for as long as the
    // source may report.
    CompositorFocusSource::Listener listener()
    {
        return {
            .focused = [this](const std::optional<CompositorWindow>& window) { focus.append(describe(window)); },
            .liveChanged = [this](bool now) { live.append(now); },
        };
    }
};

// Four retries' worth of waiting, passed to the QTRY macros as milliseconds.
const int reconnectPatience = static_cast<int>(4 * NiriSocketFocusSource::retryInterval.count());
// ignoreMessage() matches this text whole, the interval included, so a change to the source's
// wording or number has to be repeated here.
const char* const closedWarning = "Brisko: niri's event stream closed; trying again every 2000 ms";

} // namespace

Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(std::optional<QString>)

class NiriSocketFocusSourceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void focusAsTold_data();
    void focusAsTold();
    void niriGoneAndBack();
    void slowNiriNeverBlocks();
    void refusedStreamIsAskedForAgain();
    void socketPathFromEnvironment_data();
    void socketPathFromEnvironment();

private:
    // Starts the source against niri and waits for its first report.
    void goLive();
    // Opens one more window with the focus and waits until it is told: the
    // events come in order on one stream, so all before it are told by then.
    void endCase();

    std::unique_ptr<QTemporaryDir> folder;
    QString socketPath;
    std::unique_ptr<FakeNiri> niri;
    std::unique_ptr<NiriSocketFocusSource> source;
    // The source's callbacks point into this, which is why cleanup() drops the source while this
    // still exists.
    Heard heard;
};

void NiriSocketFocusSourceTest::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    socketPath = folder->filePath(QStringLiteral("niri.wayland-1.4242.sock"));
    niri = std::make_unique<FakeNiri>(socketPath);
    QVERIFY(niri->start());
    // Made but not started: a test first gives niri its windows, or tells it to hold or refuse,
    // and starts the source afterwards.
    source = std::make_unique<NiriSocketFocusSource>(socketPath);
    // Assigned in place, so each case begins with empty lists.
    heard = {};
}

void NiriSocketFocusSourceTest::cleanup()
{
    // The source goes while niri still runs; the other way round it would see its stream close and
    // warn about it.
    source.reset();
    niri.reset();
    folder.reset();
}

void NiriSocketFocusSourceTest::goLive()
{
    source->start(heard.listener());
    QTRY_COMPARE(heard.live, QList<bool>{true});
    QVERIFY(source->live());
    // One report comes with going live even when no window has the focus; it then reads "none".
    QCOMPARE(heard.focus.size(), 1);
}

void NiriSocketFocusSourceTest::endCase()
{
    niri->openFocused(QStringLiteral("end-of-case"), 99);
    // last() needs a list that is not empty, so the source must have gone live before endCase() is
    // called.
    QTRY_COMPARE(heard.focus.last(), QStringLiteral("app:end-of-case pid 99"));
}

// The first entry of told is the state found on connecting, and the rest come from the steps in
// after. focusAsTold() adds the end-of-case entry itself, so rows leave it out.
void NiriSocketFocusSourceTest::focusAsTold_data()
{
    QTest::addColumn<Steps>("before"); // before Brisko connects
    QTest::addColumn<Steps>("after");
    QTest::addColumn<QStringList>("told");

    const Step foot = opened(QStringLiteral("foot"), 41);
    const Step kitty = opened(QStringLiteral("kitty"), 42);
    // foot opens first and is window 1, kitty is window 2; focused(2) therefore gives kitty with
    // pid 42 as the one report.
    QTest::newRow("focused when Brisko connects")
        << Steps{foot, kitty, focused(2)} << Steps{} << QStringList{"app:kitty pid 42"};
    QTest::newRow("nothing focused when Brisko connects") << Steps{foot, kitty} << Steps{} << QStringList{"none"};
    QTest::newRow("focus moves between two") << Steps{foot, kitty} << Steps{focused(1), focused(2), focused(1)}
                                             << QStringList{"none", "app:foot pid 41", "app:kitty pid 42",
                                                            "app:foot pid 41"};
    QTest::newRow("focus to no window") << Steps{foot, focused(1)} << Steps{unfocused()}
                                        << QStringList{"app:foot pid 41", "none"};
    QTest::newRow("the focused window closed") << Steps{foot, focused(1)} << Steps{closed(1)}
                                               << QStringList{"app:foot pid 41", "none"};
    // Window 2 goes while window 1 keeps the focus, so nothing is added to the list.
    QTest::newRow("an unfocused window closed") << Steps{foot, kitty, focused(1)} << Steps{closed(2)}
                                                << QStringList{"app:foot pid 41"};
    QTest::newRow("a window opened with the focus")
        << Steps{foot, focused(1)} << Steps{openedFocused(QStringLiteral("resolve"), 512)}
        << QStringList{"app:foot pid 41", "app:resolve pid 512"};
    // The window has the focus before it has an app id. The later rename is told as a second
    // report for the same window, with pid 7 unchanged.
    QTest::newRow("app id after the focus") << Steps{opened(QString(), 7), focused(1)}
                                            << Steps{renamed(1, QStringLiteral("resolve"))}
                                            << QStringList{"app: pid 7", "app:resolve pid 7"};
    // Only the focused window's app id matters: window 2 is renamed while window 1 has the focus,
    // and no report follows.
    QTest::newRow("another window renamed meanwhile")
        << Steps{foot, kitty, focused(1)} << Steps{renamed(2, QStringLiteral("alacritty"))}
        << QStringList{"app:foot pid 41"};
    // xdg-desktop-portal-gnome's windows come with a null pid.
    QTest::newRow("process not known") << Steps{opened(QStringLiteral("xdg-desktop-portal-gnome"), std::nullopt)}
                                       << Steps{focused(1)}
                                       << QStringList{"none", "app:xdg-desktop-portal-gnome pid 0"};
    // Ids come as a string, missing, fractional or negative, a window comes without an id, and one
    // object has two members. kitty is open as window 2, so a lenient reading of "2" or of the
    // two-member object would report it. The marker from endCase() must still arrive, which shows
    // the stream is read on past these lines.
    QTest::newRow("malformed and unknown lines") << Steps{foot, kitty, focused(1)}
                                                 << Steps{written("not json\n"),
                                                          written("[\"WindowFocusChanged\"]\n"),
                                                          written("\"WindowFocusChanged\"\n"),
                                                          written("{\"WindowFocusChanged\":{\"id\":\"2\"}}\n"),
                                                          written("{\"WindowFocusChanged\":{}}\n"),
                                                          written("{\"WindowFocusChanged\":{\"id\":2.5}}\n"),
                                                          written("{\"WindowClosed\":{\"id\":-1}}\n"),
                                                          written("{\"WindowOpenedOrChanged\":{\"window\":"
                                                                  "{\"app_id\":\"ghost\",\"is_focused\":true}}}\n"),
                                                          written("{\"WindowFocusChanged\":{\"id\":2},\"x\":1}\n"),
                                                          written("{\"WindowsChangedSoon\":{\"windows\":[]}}\n"),
                                                          written("{\"CastsChanged\":{\"casts\":[]}}\n")}
                                                 << QStringList{"app:foot pid 41"};
    // play() waits between the writes, so the first half arrives alone, cut inside the event's
    // name, and has to be kept until the newline comes.
    QTest::newRow("a line in two writes") << Steps{foot, kitty, focused(1)}
                                          << Steps{written("{\"WindowFocusCha"), written("nged\":{\"id\":2}}\n")}
                                          << QStringList{"app:foot pid 41", "app:kitty pid 42"};
    // The reverse case: two lines may arrive in a single read, and both must be told, in order.
    QTest::newRow("lines in one write")
        << Steps{foot, kitty, focused(1)}
        << Steps{written("{\"WindowFocusChanged\":{\"id\":2}}\n{\"WindowFocusChanged\":{\"id\":null}}\n")}
        << QStringList{"app:foot pid 41", "app:kitty pid 42", "none"};
    // A focus change for a window not yet described names no window; its
    // description follows.
    QTest::newRow("focus before the window")
        << Steps{foot, focused(1)}
        << Steps{written("{\"WindowFocusChanged\":{\"id\":2}}\n"), openedFocused(QStringLiteral("mpv"), 300)}
        << QStringList{"app:foot pid 41", "none", "app:mpv pid 300"};
}

void NiriSocketFocusSourceTest::focusAsTold()
{
    QFETCH(Steps, before);
    QFETCH(Steps, after);
    QFETCH(QStringList, told);

    // Played out before the source starts, so however many focus changes this holds, they show up
    // as a single first report.
    play(*niri, before);
    goLive();
    play(*niri, after);
    endCase();
    // Compares the whole list, so a repeated or surplus report fails as surely as a missing one.
    QCOMPARE(heard.focus, told + QStringList{"app:end-of-case pid 99"});
}

void NiriSocketFocusSourceTest::niriGoneAndBack()
{
    niri->focus(niri->open(QStringLiteral("foot"), 41));
    goLive();
    // Registered before the stop that causes it; QTest also fails the test if the message does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, closedWarning);
    niri->stop();
    // At once, not at the next retry.
    QTRY_COMPARE(heard.live, (QList<bool>{true, false}));
    QVERIFY(!source->live());

    // Done while niri is stopped, so the source can learn of this window only from what it is told
    // on reconnecting.
    niri->focus(niri->open(QStringLiteral("resolve"), 512));
    QVERIFY(niri->start());
    QTRY_COMPARE_WITH_TIMEOUT(heard.live, (QList<bool>{true, false, true}), reconnectPatience);
    QVERIFY(source->live());
    endCase();
    // There is no "none" between foot and resolve: a lost stream is told through liveChanged
    // alone.
    QCOMPARE(heard.focus, (QStringList{"app:foot pid 41", "app:resolve pid 512", "app:end-of-case pid 99"}));
}

void NiriSocketFocusSourceTest::slowNiriNeverBlocks()
{
    niri->focus(niri->open(QStringLiteral("foot"), 41));
    niri->holdAnswers(true);
    // niri is played on this thread: a source that waited for its answer
    // would never get one, and this would not return.
    source->start(heard.listener());
    QTRY_COMPARE(niri->heldRequests(), 1);
    // Leaves time for a report that comes too early to show itself before the checks.
    QTest::qWait(100);
    QVERIFY(!source->live());
    QCOMPARE(heard.live, QList<bool>{});
    QCOMPARE(heard.focus, QStringList{});

    niri->releaseHeld();
    QTRY_COMPARE(heard.live, QList<bool>{true});
    QCOMPARE(heard.focus, QStringList{"app:foot pid 41"});
}

void NiriSocketFocusSourceTest::refusedStreamIsAskedForAgain()
{
    niri->focus(niri->open(QStringLiteral("foot"), 41));
    niri->refuse(true);
    QTest::ignoreMessage(QtWarningMsg, "Brisko: niri refused its event stream: {\"Err\":\"example compositor error\"}");
    QTest::ignoreMessage(QtWarningMsg, closedWarning);
    source->start(heard.listener());
    // The refusal is lifted only after the first request has come in; any sooner, that request
    // could be granted and the retry would go untested.
    QTRY_COMPARE(niri->eventStreamRequests(), 1);
    niri->refuse(false);
    QTRY_COMPARE_WITH_TIMEOUT(heard.live, QList<bool>{true}, reconnectPatience);
    // Exactly two: the refused request and the retry. The live list above holds a single true, so
    // the refusal was not told as a loss.
    QCOMPARE(niri->eventStreamRequests(), 2);
    QCOMPARE(heard.focus, QStringList{"app:foot pid 41"});
}

void NiriSocketFocusSourceTest::socketPathFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<std::optional<QString>>("found");

    QTest::newRow("not in niri") << QByteArray() << std::optional<QString>();
    QTest::newRow("in niri") << QByteArray("/run/user/1000/niri.wayland-1.2270.sock")
                             << std::optional<QString>(QStringLiteral("/run/user/1000/niri.wayland-1.2270.sock"));
}

void NiriSocketFocusSourceTest::socketPathFromEnvironment()
{
    QFETCH(QByteArray, variable);
    QFETCH(std::optional<QString>, found);

    // The empty row stands for an absent variable, so it is removed rather than set to nothing;
    // the test may itself be run inside a niri session.
    if (variable.isEmpty())
        qunsetenv("NIRI_SOCKET");
    else
        qputenv("NIRI_SOCKET", variable);
    const std::optional<QString> path = NiriSocketFocusSource::socketPathFromEnvironment();
    // Comes before the comparison because a failing QCOMPARE returns at once and would leave the
    // variable set for the rest of the process.
    qunsetenv("NIRI_SOCKET");
    QCOMPARE(path, found);
}

// Runs on a QCoreApplication: the sockets need an event loop, but no display is required.
QTEST_GUILESS_MAIN(NiriSocketFocusSourceTest)
#include "NiriSocketFocusSourceTest.moc"
