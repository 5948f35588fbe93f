#include "FakeHyprland.h"

#include "platform/linux/compositor/HyprlandSocketFocusSource.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using Window = FakeHyprland::Window;
Q_DECLARE_METATYPE(std::optional<Window>)

namespace {

// Two windows side by side on a 1280×720 monitor, and others stacked over
// them, all opened before Brisko connects.
const Window atStart{QStringLiteral("startup"), 7, "55d1c0a8e2f0", QRect(0, 0, 640, 720)};
const Window kitty{QStringLiteral("kitty"), 41, "55d1c0a91a40", QRect(640, 0, 640, 720)};
const Window resolve{QStringLiteral("resolve"), 512, "55d1c0b0c3d0", QRect(0, 0, 640, 720)};
const Window foot{QStringLiteral("foot"), 77, "55d1c0b7e210", QRect(640, 0, 640, 720)};
const Window endOfCase{QStringLiteral("end-of-case"), 99, "55d1c0c01000", QRect(0, 0, 640, 720), 2};
const QList<Window> openAtStart{atStart, kitty, resolve, foot, endOfCase};
// Opened while Brisko follows.
const Window newcomer{QStringLiteral("org.kde.kdenlive"), 600, "55d1c0d4a8f0", QRect(0, 0, 640, 720)};

QString describe(const std::optional<CompositorWindow>& window)
{
    if (!window)
        return QStringLiteral("none");
    return QStringLiteral("%1 pid %2").arg(QString::fromStdString(window->appId)).arg(window->pid);
}

QString describe(const Window& window, std::uint32_t pid)
{
    return QStringLiteral("%1 pid %2").arg(window.windowClass).arg(pid);
}

QString describe(const Window& window)
{
    return describe(window, window.pid);
}

// Brisko's side: what the source told, in order.
struct Heard {
    QStringList focus;
    QList<bool> live;
    QList<std::uint32_t> pointer;

    CompositorFocusSource::Listener listener()
    {
        return {
            .focused = [this](const std::optional<CompositorWindow>& window) { focus.append(describe(window)); },
            .liveChanged = [this](bool now) { live.append(now); },
            .pointerOver = [this](std::uint32_t process) { pointer.append(process); },
        };
    }
};

} // namespace

class HyprlandSocketFocusSourceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eventLines_data();
    void eventLines();
    void windowOpenedIsToldAtOnce();
    void slowAnswersOnGoingLive();
    void currentFocusOnGoingLive_data();
    void currentFocusOnGoingLive();
    void hyprlandGoneAndBack();
    void pointerFollowsTheCursor();
    void pointerOverAWindowThatCloses();
    void pointerOverAWindowMovedWithoutEvent();
    void listingsUnansweredOnGoingLive_data();
    void listingsUnansweredOnGoingLive();
    void socketFolderFromEnvironment_data();
    void socketFolderFromEnvironment();

private:
    // Starts the source against the fake and waits for its first reports:
    // by then everything Hyprland was asked on going live is answered.
    void goLive();
    // Focuses one more window and waits until it is told: whatever came
    // before it has been told by then, as the events come in order.
    void endCase();
    // Waits until the cursor, just moved, has been seen where it is now and
    // the windows listed after that; whatever the source makes of it comes
    // before what a later move makes it tell.
    void cursorSeen();

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<FakeHyprland> hyprland;
    std::unique_ptr<HyprlandSocketFocusSource> source;
    Heard heard;
};

void HyprlandSocketFocusSourceTest::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    hyprland = std::make_unique<FakeHyprland>(folder->path());
    QVERIFY(hyprland->start());
    for (const Window& window : openAtStart)
        hyprland->open(window);
    hyprland->focus(atStart);
    hyprland->moveCursor({100, 100});
    source = std::make_unique<HyprlandSocketFocusSource>(folder->path());
    heard = {};
}

void HyprlandSocketFocusSourceTest::cleanup()
{
    source.reset();
    hyprland.reset();
    folder.reset();
}

void HyprlandSocketFocusSourceTest::goLive()
{
    source->start(heard.listener());
    QTRY_COMPARE(heard.live, QList<bool>{true});
    QVERIFY(source->live());
    QTRY_COMPARE(heard.focus.size(), 1);
    QTRY_COMPARE(heard.pointer.size(), 1);
}

void HyprlandSocketFocusSourceTest::endCase()
{
    hyprland->releaseAnswers();
    hyprland->focus(endOfCase);
    QTRY_COMPARE(heard.focus.last(), describe(endOfCase));
}

void HyprlandSocketFocusSourceTest::cursorSeen()
{
    const qsizetype cursorAsked = hyprland->questionsAsked("j/cursorpos");
    const qsizetype listingsAsked = hyprland->questionsAsked("j/clients");
    QTRY_VERIFY(hyprland->questionsAsked("j/cursorpos") >= cursorAsked + 2);
    QTRY_VERIFY(hyprland->questionsAsked("j/clients") >= listingsAsked + 1);
}

void HyprlandSocketFocusSourceTest::eventLines_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QStringList>("told");

    QTest::newRow("a title with commas")
        << QList<QByteArray>{"activewindow>>kitty,vim a.txt, b.txt,c.txt\nactivewindowv2>>55d1c0a91a40\n"}
        << QStringList{describe(kitty)};
    QTest::newRow("no window") << QList<QByteArray>{"activewindow>>,\nactivewindowv2>>\n"}
                               << QStringList{QStringLiteral("none")};
    QTest::newRow("other events between")
        << QList<QByteArray>{"workspacev2>>2,2\nfocusedmonv2>>DP-1,2\n"
                             "activewindow>>resolve,DaVinci Resolve - Edit\nactivewindowv2>>55d1c0b0c3d0\n"
                             "windowtitlev2>>55d1c0b0c3d0,activewindow>>foot\n"}
        << QStringList{describe(resolve)};
    QTest::newRow("lines in pieces") << QList<QByteArray>{"activewindow>>reso", "lve,DaVinci Resolve\nactivewindowv2>>55d1c0b0",
                                                          "c3d0\n"}
                                     << QStringList{describe(resolve)};
    // Each focus is told, however quickly the next one follows.
    QTest::newRow("two in one write")
        << QList<QByteArray>{"activewindow>>kitty,~\nactivewindowv2>>55d1c0a91a40\n"
                             "activewindow>>resolve,DaVinci Resolve\nactivewindowv2>>55d1c0b0c3d0\n"}
        << QStringList{describe(kitty), describe(resolve)};
    QTest::newRow("none, then a window")
        << QList<QByteArray>{"activewindow>>,\nactivewindowv2>>\nactivewindow>>foot,~\nactivewindowv2>>55d1c0b7e210\n"}
        << QStringList{QStringLiteral("none"), describe(foot)};
    // Hyprland names the focused window again when its title changes.
    QTest::newRow("the focused window's title changes")
        << QList<QByteArray>{"activewindow>>kitty,~\nactivewindowv2>>55d1c0a91a40\n",
                             "windowtitlev2>>55d1c0a91a40,vim\nactivewindow>>kitty,vim\nactivewindowv2>>55d1c0a91a40\n"}
        << QStringList{describe(kitty)};
}

void HyprlandSocketFocusSourceTest::eventLines()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QStringList, told);

    goLive();
    // Every focus here is told from its event alone, with the process of a
    // window listed before: Hyprland is too busy to answer meanwhile.
    hyprland->holdAnswers();
    for (const QByteArray& write : writes) {
        hyprland->send(write);
        // Time for the source to read the piece on its own.
        QTest::qWait(50);
    }
    QTRY_COMPARE(heard.focus.last(), told.last());
    endCase();
    QCOMPARE(heard.focus, QStringList{describe(atStart)} + told + QStringList{describe(endOfCase)});
}

void HyprlandSocketFocusSourceTest::windowOpenedIsToldAtOnce()
{
    goLive();
    hyprland->holdAnswers();
    hyprland->open(newcomer);
    hyprland->focus(newcomer);
    // Its class at once; its process once Hyprland lists it.
    QTRY_COMPARE(heard.focus.last(), describe(newcomer, 0));
    hyprland->releaseAnswers();
    QTRY_COMPARE(heard.focus.last(), describe(newcomer));
    endCase();
    QCOMPARE(heard.focus, (QStringList{describe(atStart), describe(newcomer, 0), describe(newcomer), describe(endOfCase)}));
}

void HyprlandSocketFocusSourceTest::slowAnswersOnGoingLive()
{
    // Hyprland answers what was asked on going live only after the focus has
    // moved: the older answer does not undo the newer event.
    hyprland->holdAnswers();
    source->start(heard.listener());
    QTRY_COMPARE(heard.live, QList<bool>{true});
    QTRY_VERIFY(hyprland->questionsAsked("j/activewindow") == 1);
    hyprland->focus(kitty);
    QTRY_COMPARE(heard.focus, QStringList{describe(kitty, 0)});
    // The answer to "j/activewindow" was about the window focused then.
    hyprland->focus(atStart);
    hyprland->focus(kitty);
    QTRY_COMPARE(heard.focus.size(), 3);
    hyprland->releaseAnswers();
    QTRY_COMPARE(heard.focus.last(), describe(kitty));
    endCase();
    QCOMPARE(heard.focus, (QStringList{describe(kitty, 0), QStringLiteral("startup pid 0"), describe(kitty, 0),
                                       describe(kitty), describe(endOfCase)}));
}

void HyprlandSocketFocusSourceTest::currentFocusOnGoingLive_data()
{
    QTest::addColumn<std::optional<Window>>("active");
    QTest::addColumn<QString>("told");

    QTest::newRow("a window") << std::optional(resolve) << describe(resolve);
    QTest::newRow("no window") << std::optional<Window>() << QStringLiteral("none");
}

void HyprlandSocketFocusSourceTest::currentFocusOnGoingLive()
{
    QFETCH(std::optional<Window>, active);
    QFETCH(QString, told);

    hyprland->focus(active);
    goLive();
    QCOMPARE(heard.focus, QStringList{told});
}

void HyprlandSocketFocusSourceTest::hyprlandGoneAndBack()
{
    goLive();
    QTest::ignoreMessage(QtWarningMsg, "Brisko: Hyprland's event socket closed; trying again every 2000 ms");
    hyprland->stop();
    QTRY_COMPARE(heard.live, (QList<bool>{true, false}));
    QVERIFY(!source->live());

    hyprland->focus(foot);
    hyprland->moveCursor({700, 100});
    QVERIFY(hyprland->start());
    const int patience = static_cast<int>(4 * HyprlandSocketFocusSource::retryInterval.count());
    QTRY_COMPARE_WITH_TIMEOUT(heard.live, (QList<bool>{true, false, true}), patience);
    QVERIFY(source->live());
    QTRY_COMPARE(heard.focus.last(), describe(foot));
    // Told afresh on the new connection, the same process as before or not.
    QTRY_COMPARE(heard.pointer, (QList<std::uint32_t>{resolve.pid, foot.pid}));

    hyprland->focus(kitty);
    QTRY_COMPARE(heard.focus.last(), describe(kitty));
    QCOMPARE(heard.focus, (QStringList{describe(atStart), describe(foot), describe(kitty)}));
}

void HyprlandSocketFocusSourceTest::pointerFollowsTheCursor()
{
    // Over the topmost of the windows at the cursor.
    goLive();
    QCOMPARE(heard.pointer, QList<std::uint32_t>{resolve.pid});
    hyprland->moveCursor({800, 100});
    QTRY_COMPARE(heard.pointer, (QList<std::uint32_t>{resolve.pid, foot.pid}));
    // Told when the process changes, not as the cursor moves.
    hyprland->moveCursor({900, 300});
    cursorSeen();
    // A panel over the windows is no client's window.
    hyprland->setLayers({FakeHyprland::Layer{.level = 2, .frame = QRect(0, 0, 1280, 30)}});
    hyprland->send("openlayer>>waybar\n");
    hyprland->moveCursor({900, 10});
    QTRY_COMPARE(heard.pointer, (QList<std::uint32_t>{resolve.pid, foot.pid, 0}));
}

void HyprlandSocketFocusSourceTest::pointerOverAWindowThatCloses()
{
    goLive();
    hyprland->close(resolve);
    QTRY_COMPARE(heard.pointer, (QList<std::uint32_t>{resolve.pid, atStart.pid}));
    hyprland->close(atStart);
    QTRY_COMPARE(heard.pointer, (QList<std::uint32_t>{resolve.pid, atStart.pid, 0}));
}

void HyprlandSocketFocusSourceTest::pointerOverAWindowMovedWithoutEvent()
{
    // Dragging a floating window tells nothing on the event socket; the
    // cursor moves with it.
    Window dragged = kitty;
    dragged.floating = true;
    dragged.frame = QRect(50, 50, 300, 200);
    goLive();
    hyprland->place(dragged);
    hyprland->moveCursor({120, 120});
    QTRY_COMPARE(heard.pointer, (QList<std::uint32_t>{resolve.pid, kitty.pid}));
    dragged.frame.moveTo(400, 400);
    hyprland->place(dragged);
    hyprland->moveCursor({470, 470});
    cursorSeen();
    hyprland->moveCursor({120, 120});
    QTRY_COMPARE(heard.pointer, (QList<std::uint32_t>{resolve.pid, kitty.pid, resolve.pid}));
}

void HyprlandSocketFocusSourceTest::listingsUnansweredOnGoingLive_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("windows") << QByteArray("j/clients");
    QTest::newRow("monitors") << QByteArray("j/monitors");
    QTest::newRow("layers") << QByteArray("j/layers");
}

void HyprlandSocketFocusSourceTest::listingsUnansweredOnGoingLive()
{
    QFETCH(QByteArray, request);

    // Asked again: the pointer's window is told all the same.
    hyprland->hangUpOnNext(request);
    goLive();
    QCOMPARE(heard.pointer, QList<std::uint32_t>{resolve.pid});
    QVERIFY(hyprland->questionsAsked(request) >= 2);
}

void HyprlandSocketFocusSourceTest::socketFolderFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("signature");
    // Which of the two folders exist: the runtime folder's, the older /tmp one.
    QTest::addColumn<bool>("inRuntime");
    QTest::addColumn<bool>("inTmp");
    QTest::addColumn<QString>("found");

    const QByteArray signature = "brisko-test-" + QByteArray::number(QCoreApplication::applicationPid());
    QTest::newRow("not in Hyprland") << QByteArray() << false << false << QString();
    QTest::newRow("runtime folder") << signature << true << false << QStringLiteral("runtime");
    QTest::newRow("both: the runtime one") << signature << true << true << QStringLiteral("runtime");
    QTest::newRow("older Hyprland in /tmp") << signature << false << true << QStringLiteral("tmp");
    // Hyprland may not have made it yet: the current place is waited for.
    QTest::newRow("neither yet") << signature << false << false << QStringLiteral("runtime");
}

void HyprlandSocketFocusSourceTest::socketFolderFromEnvironment()
{
    QFETCH(QByteArray, signature);
    QFETCH(bool, inRuntime);
    QFETCH(bool, inTmp);
    QFETCH(QString, found);

    const QString runtimeFolder = folder->path() + QStringLiteral("/hypr/") + QString::fromUtf8(signature);
    const QString tmpFolder = QStringLiteral("/tmp/hypr/") + QString::fromUtf8(signature);
    const bool tmpHyprExisted = QFileInfo::exists(QStringLiteral("/tmp/hypr"));
    if (inRuntime)
        QVERIFY(QDir().mkpath(runtimeFolder));
    if (inTmp)
        QVERIFY(QDir().mkpath(tmpFolder));
    qputenv("XDG_RUNTIME_DIR", folder->path().toUtf8());
    qputenv("HYPRLAND_INSTANCE_SIGNATURE", signature);

    const std::optional<QString> socketFolder = HyprlandSocketFocusSource::socketFolderFromEnvironment();

    if (inTmp) {
        QDir(tmpFolder).removeRecursively();
        if (!tmpHyprExisted)
            QDir(QStringLiteral("/tmp")).rmdir(QStringLiteral("hypr"));
    }
    qunsetenv("HYPRLAND_INSTANCE_SIGNATURE");
    const std::optional<QString> expected = found == u"runtime" ? std::optional(runtimeFolder)
        : found == u"tmp"                                       ? std::optional(tmpFolder)
                                                                : std::nullopt;
    QCOMPARE(socketFolder, expected);
}

QTEST_GUILESS_MAIN(HyprlandSocketFocusSourceTest)
#include "HyprlandSocketFocusSourceTest.moc"
