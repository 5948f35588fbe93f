#include "FakeCosmicCompositor.h"

#include "platform/linux/compositor/CosmicToplevelFocusSource.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

// One thing the compositor does to its windows, by the order they opened in.
struct Step {
    enum class Kind { Open, OpenUnregistered, Name, Focus, Unfocus, State, Close } kind;
    FakeCosmicCompositor::WindowId window = 0;
    std::string appId;
    std::vector<std::uint32_t> states;
};
using Steps = QList<Step>;

Step opened(std::string appId)
{
    return {.kind = Step::Kind::Open, .appId = std::move(appId)};
}
Step openedUnregistered(std::string appId)
{
    return {.kind = Step::Kind::OpenUnregistered, .appId = std::move(appId)};
}
Step named(FakeCosmicCompositor::WindowId window, std::string appId)
{
    return {.kind = Step::Kind::Name, .window = window, .appId = std::move(appId)};
}
Step focused(FakeCosmicCompositor::WindowId window)
{
    return {.kind = Step::Kind::Focus, .window = window};
}
Step unfocused()
{
    return {.kind = Step::Kind::Unfocus};
}
Step stated(FakeCosmicCompositor::WindowId window, std::vector<std::uint32_t> states)
{
    return {.kind = Step::Kind::State, .window = window, .states = std::move(states)};
}
Step closed(FakeCosmicCompositor::WindowId window)
{
    return {.kind = Step::Kind::Close, .window = window};
}

void play(FakeCosmicCompositor& compositor, const Steps& steps)
{
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Kind::Open: compositor.open(step.appId); break;
        case Step::Kind::OpenUnregistered: compositor.openUnregistered(step.appId); break;
        case Step::Kind::Name: compositor.name(step.window, step.appId); break;
        case Step::Kind::Focus: compositor.focus(step.window); break;
        case Step::Kind::Unfocus: compositor.focus(std::nullopt); break;
        case Step::Kind::State: compositor.state(step.window, step.states); break;
        case Step::Kind::Close: compositor.close(step.window); break;
        }
        // Each step reaches the source in a read of its own, as what a user
        // does one thing after another does.
        QTest::qWait(20);
    }
}

QString describe(const std::optional<CompositorWindow>& window)
{
    if (!window)
        return QStringLiteral("none");
    const QString app = QStringLiteral("app:") + QString::fromStdString(window->appId);
    // COSMIC does not tell the process: any pid would be made up, and shows.
    return window->pid == 0 ? app : app + QStringLiteral(" pid %1").arg(window->pid);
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

const std::string socketName = "brisko-cosmic-test";
const int reconnectPatience = static_cast<int>(4 * CosmicToplevelFocusSource::retryInterval.count());
// The states as cosmic-protocols numbers them.
constexpr std::uint32_t maximized = 0;
constexpr std::uint32_t activated = 2;
constexpr std::uint32_t sticky = 4;

} // namespace

Q_DECLARE_METATYPE(Steps)

class CosmicToplevelFocusSourceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void focusAsTold_data();
    void focusAsTold();
    void listFinishedIsNotLiveUntilBoundAgain();
    void compositorGoneAndBack();
    void slowCompositorNeverBlocks();
    void withoutTheInfoNeverLive_data();
    void withoutTheInfoNeverLive();

private:
    // Starts the source against the compositor and waits for its first report.
    void goLive();

    std::unique_ptr<QTemporaryDir> runtimeFolder;
    std::unique_ptr<FakeCosmicCompositor> compositor;
    std::unique_ptr<CosmicToplevelFocusSource> source;
    Heard heard;
};

void CosmicToplevelFocusSourceTest::init()
{
    runtimeFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(runtimeFolder->isValid());
    qputenv("XDG_RUNTIME_DIR", runtimeFolder->path().toUtf8());
    compositor = std::make_unique<FakeCosmicCompositor>(socketName);
    QVERIFY(compositor->isListening());
    source = std::make_unique<CosmicToplevelFocusSource>(socketName);
    heard = {};
}

void CosmicToplevelFocusSourceTest::cleanup()
{
    source.reset();
    compositor.reset();
    runtimeFolder.reset();
}

void CosmicToplevelFocusSourceTest::goLive()
{
    source->start(heard.listener());
    QTRY_COMPARE(heard.live, QList<bool>{true});
    QVERIFY(source->live());
    QCOMPARE(heard.focus.size(), 1);
}

void CosmicToplevelFocusSourceTest::focusAsTold_data()
{
    QTest::addColumn<Steps>("before"); // before Brisko connects
    QTest::addColumn<Steps>("after");
    QTest::addColumn<QStringList>("told");

    // The compositor tells a window's state only after the round trip that
    // asked for it is back: the first report waits for it.
    QTest::newRow("focused when Brisko connects")
        << Steps{opened("foot"), opened("kitty"), focused(1)} << Steps{} << QStringList{"app:kitty"};
    QTest::newRow("nothing focused when Brisko connects")
        << Steps{opened("foot"), opened("kitty")} << Steps{} << QStringList{"none"};
    QTest::newRow("no window at all") << Steps{} << Steps{} << QStringList{"none"};
    QTest::newRow("focus moves between two")
        << Steps{opened("foot"), opened("kitty")} << Steps{focused(0), focused(1), focused(0)}
        << QStringList{"none", "app:foot", "app:kitty", "app:foot"};
    QTest::newRow("a new window takes the focus") << Steps{opened("foot"), focused(0)}
                                                  << Steps{opened("resolve"), focused(1)}
                                                  << QStringList{"app:foot", "app:resolve"};
    QTest::newRow("app id after the focus")
        << Steps{opened("")} << Steps{focused(0), named(0, "resolve")}
        << QStringList{"none", "app:", "app:resolve"};
    QTest::newRow("the focused window renamed to the same")
        << Steps{opened("foot"), focused(0)} << Steps{named(0, "foot")} << QStringList{"app:foot"};
    QTest::newRow("another window named meanwhile")
        << Steps{opened("foot"), opened(""), focused(0)} << Steps{named(1, "kitty")} << QStringList{"app:foot"};
    QTest::newRow("the focused window closed") << Steps{opened("foot"), focused(0)} << Steps{closed(0)}
                                               << QStringList{"app:foot", "none"};
    QTest::newRow("an unfocused window closed") << Steps{opened("foot"), opened("kitty"), focused(0)}
                                                << Steps{closed(1)} << QStringList{"app:foot"};
    QTest::newRow("focus to no window") << Steps{opened("foot"), focused(0)} << Steps{unfocused()}
                                        << QStringList{"app:foot", "none"};
    // A window whose state never comes holds nothing up once the compositor
    // says all is sent.
    QTest::newRow("a window the info does not know")
        << Steps{openedUnregistered("ghost"), opened("kitty"), focused(1)} << Steps{unfocused()}
        << QStringList{"app:kitty", "none"};
    // States the source does not know (a newer protocol's) say nothing of the focus.
    QTest::newRow("unknown states beside activated")
        << Steps{opened("foot"), focused(0)} << Steps{stated(0, {sticky, 99, activated, 1000})}
        << QStringList{"app:foot"};
    QTest::newRow("unknown states without activated")
        << Steps{opened("foot"), focused(0)} << Steps{stated(0, {maximized, sticky, 99})}
        << QStringList{"app:foot", "none"};
}

void CosmicToplevelFocusSourceTest::focusAsTold()
{
    QFETCH(Steps, before);
    QFETCH(Steps, after);
    QFETCH(QStringList, told);

    play(*compositor, before);
    goLive();
    play(*compositor, after);
    // The compositor's events come in order on one connection: once a last
    // window's focus is told, everything before it has been.
    compositor->focus(compositor->open("end-of-case"));
    QTRY_COMPARE(heard.focus.last(), QStringLiteral("app:end-of-case"));
    QCOMPARE(heard.focus, told + QStringList{"app:end-of-case"});
}

void CosmicToplevelFocusSourceTest::listFinishedIsNotLiveUntilBoundAgain()
{
    compositor->focus(compositor->open("foot"));
    goLive();
    QTest::ignoreMessage(QtWarningMsg,
                         "Brisko: the COSMIC compositor stopped telling its windows; asking again every 2000 ms");
    compositor->finish();
    QTRY_COMPARE(heard.live, (QList<bool>{true, false}));
    QVERIFY(!source->live());

    // Still offered: a new connection binds it again and tells what has the focus.
    compositor->focus(compositor->open("kitty"));
    QTRY_COMPARE_WITH_TIMEOUT(heard.live, (QList<bool>{true, false, true}), reconnectPatience);
    QCOMPARE(heard.focus, (QStringList{"app:foot", "app:kitty"}));
}

void CosmicToplevelFocusSourceTest::compositorGoneAndBack()
{
    compositor->focus(compositor->open("foot"));
    goLive();
    QTest::ignoreMessage(QtWarningMsg,
                         "Brisko: the connection to the COSMIC compositor broke; asking again every 2000 ms");
    compositor.reset();
    QTRY_COMPARE(heard.live, (QList<bool>{true, false}));
    QVERIFY(!source->live());

    compositor = std::make_unique<FakeCosmicCompositor>(socketName);
    QVERIFY(compositor->isListening());
    compositor->open("foot");
    compositor->focus(compositor->open("resolve"));
    QTRY_COMPARE_WITH_TIMEOUT(heard.live, (QList<bool>{true, false, true}), reconnectPatience);
    QCOMPARE(heard.focus, (QStringList{"app:foot", "app:resolve"}));
}

void CosmicToplevelFocusSourceTest::slowCompositorNeverBlocks()
{
    compositor->focus(compositor->open("foot"));
    compositor->pause();
    // The compositor is played on this thread: a source that waited for its
    // answers (a round trip) would never get them, and this would not return.
    source->start(heard.listener());
    QTest::qWait(100);
    QVERIFY(!source->live());
    QCOMPARE(heard.live, QList<bool>{});
    QCOMPARE(heard.focus, QStringList{});

    compositor->resume();
    QTRY_COMPARE(heard.live, QList<bool>{true});
    QCOMPARE(heard.focus, QStringList{"app:foot"});
}

void CosmicToplevelFocusSourceTest::withoutTheInfoNeverLive_data()
{
    QTest::addColumn<std::uint32_t>("infoVersion");

    // The ext list alone tells no state.
    QTest::newRow("ext list alone") << std::uint32_t(0);
    // Version 1 announces windows its own way, from before the ext list.
    QTest::newRow("info version 1") << std::uint32_t(1);
}

void CosmicToplevelFocusSourceTest::withoutTheInfoNeverLive()
{
    QFETCH(std::uint32_t, infoVersion);

    source.reset();
    compositor.reset();
    compositor = std::make_unique<FakeCosmicCompositor>(socketName, infoVersion);
    compositor->focus(compositor->open("foot"));
    source = std::make_unique<CosmicToplevelFocusSource>(socketName);
    source->start(heard.listener());
    QTest::qWait(200);
    QVERIFY(!source->live());
    QCOMPARE(heard.live, QList<bool>{});
    QCOMPARE(heard.focus, QStringList{});
}

QTEST_GUILESS_MAIN(CosmicToplevelFocusSourceTest)
#include "CosmicToplevelFocusSourceTest.moc"
