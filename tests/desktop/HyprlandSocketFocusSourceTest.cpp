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

const Window atStart{QStringLiteral("startup"), 7};
const Window kitty{QStringLiteral("kitty"), 41};
const Window resolve{QStringLiteral("resolve"), 512};
const Window foot{QStringLiteral("foot"), 77};
const Window endOfCase{QStringLiteral("end-of-case"), 99};

QString describe(const std::optional<CompositorWindow>& window)
{
    if (!window)
        return QStringLiteral("none");
    return QStringLiteral("%1 pid %2").arg(QString::fromStdString(window->appId)).arg(window->pid);
}

QString describe(const Window& window)
{
    return QStringLiteral("%1 pid %2").arg(window.windowClass).arg(window.pid);
}

// Brisko's side: what the source told, in order.
struct Heard {
    QStringList focus;
    QList<bool> live;

    CompositorFocusSource::Listener listener()
    {
        return {
            .focused = [this](const std::optional<CompositorWindow>& window) { focus.append(describe(window)); },
            .liveChanged = [this](bool now) { live.append(now); },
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
    void currentFocusOnGoingLive_data();
    void currentFocusOnGoingLive();
    void hyprlandGoneAndBack();
    void olderAnswerComingLastDoesNotWin();
    void socketFolderFromEnvironment_data();
    void socketFolderFromEnvironment();

private:
    // Starts the source against the fake and waits for its first report.
    void goLive();
    // Focuses one more window and waits until it is told: whatever came
    // before it has been told by then, as the events come in order.
    void endCase();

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
    hyprland->setActiveWindow(atStart);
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
}

void HyprlandSocketFocusSourceTest::endCase()
{
    hyprland->holdAnswers(false);
    hyprland->setActiveWindow(endOfCase);
    hyprland->send("activewindow>>end-of-case,\n");
    QTRY_COMPARE(heard.focus.last(), describe(endOfCase));
}

void HyprlandSocketFocusSourceTest::eventLines_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    // The window Hyprland names when asked, after the writes.
    QTest::addColumn<std::optional<Window>>("active");
    QTest::addColumn<QStringList>("told");

    QTest::newRow("a title with commas") << QList<QByteArray>{"activewindow>>kitty,vim a.txt, b.txt,c.txt\n"}
                                         << std::optional(kitty) << QStringList{describe(kitty)};
    QTest::newRow("no window") << QList<QByteArray>{"activewindow>>,\n"} << std::optional<Window>()
                               << QStringList{QStringLiteral("none")};
    QTest::newRow("other events between")
        << QList<QByteArray>{"workspace>>2\nactivewindowv2>>55d1c0a8e2f0\nfocusedmon>>DP-1,2\n"
                             "activewindow>>resolve,DaVinci Resolve - Edit\n"
                             "openwindow>>55d1c0a8e2f0,2,foot,activewindow>>foot,x\n"}
        << std::optional(resolve) << QStringList{describe(resolve)};
    QTest::newRow("a line in two writes") << QList<QByteArray>{"activewindow>>reso", "lve,DaVinci Resolve\n"}
                                          << std::optional(resolve) << QStringList{describe(resolve)};
    // Only the newest focus is worth its answer.
    QTest::newRow("two lines in one write")
        << QList<QByteArray>{"activewindow>>kitty,~\nactivewindow>>resolve,DaVinci Resolve\n"}
        << std::optional(resolve) << QStringList{describe(resolve)};
    QTest::newRow("none, then a window") << QList<QByteArray>{"activewindow>>,\nactivewindow>>foot,~\n"}
                                         << std::optional(foot)
                                         << QStringList{QStringLiteral("none"), describe(foot)};
    // Focus moved on before Hyprland answered: its process is another
    // window's, and that window's own event follows.
    QTest::newRow("answer about another window") << QList<QByteArray>{"activewindow>>kitty,~\n"}
                                                 << std::optional(resolve)
                                                 << QStringList{QStringLiteral("kitty pid 0")};
}

void HyprlandSocketFocusSourceTest::eventLines()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(std::optional<Window>, active);
    QFETCH(QStringList, told);

    goLive();
    hyprland->setActiveWindow(active);
    for (const QByteArray& write : writes) {
        hyprland->send(write);
        // Time for the source to read the piece on its own.
        QTest::qWait(50);
    }
    QTRY_COMPARE(heard.focus.last(), told.last());
    endCase();
    QCOMPARE(heard.focus, QStringList{describe(atStart)} + told + QStringList{describe(endOfCase)});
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

    hyprland->setActiveWindow(active);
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

    hyprland->setActiveWindow(foot);
    QVERIFY(hyprland->start());
    const int patience = static_cast<int>(4 * HyprlandSocketFocusSource::retryInterval.count());
    QTRY_COMPARE_WITH_TIMEOUT(heard.live, (QList<bool>{true, false, true}), patience);
    QVERIFY(source->live());
    QTRY_COMPARE(heard.focus.last(), describe(foot));

    hyprland->setActiveWindow(kitty);
    hyprland->send("activewindow>>kitty,~\n");
    QTRY_COMPARE(heard.focus.last(), describe(kitty));
    QCOMPARE(heard.focus, (QStringList{describe(atStart), describe(foot), describe(kitty)}));
}

void HyprlandSocketFocusSourceTest::olderAnswerComingLastDoesNotWin()
{
    goLive();
    hyprland->holdAnswers(true);
    hyprland->send("activewindow>>kitty,~\n");
    QTRY_COMPARE(hyprland->heldQuestions(), 1);
    hyprland->send("activewindow>>resolve,DaVinci Resolve\n");
    QTRY_COMPARE(hyprland->heldQuestions(), 2);

    hyprland->answer(1, resolve);
    QTRY_COMPARE(heard.focus.last(), describe(resolve));
    hyprland->answer(0, kitty);
    endCase();
    QCOMPARE(heard.focus, (QStringList{describe(atStart), describe(resolve), describe(endOfCase)}));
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
