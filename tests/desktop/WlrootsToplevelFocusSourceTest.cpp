#include "FakeToplevelCompositor.h"

#include "platform/linux/compositor/WlrootsToplevelFocusSource.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// One thing the compositor does to its windows, by the order they opened in.
struct Step {
    enum class Kind { Open, Name, Focus, Unfocus, Close } kind;
    FakeToplevelCompositor::WindowId window = 0;
    std::string appId;
};
using Steps = QList<Step>;

Step opened(std::string appId)
{
    return {.kind = Step::Kind::Open, .appId = std::move(appId)};
}
Step named(FakeToplevelCompositor::WindowId window, std::string appId)
{
    return {.kind = Step::Kind::Name, .window = window, .appId = std::move(appId)};
}
Step focused(FakeToplevelCompositor::WindowId window)
{
    return {.kind = Step::Kind::Focus, .window = window};
}
Step unfocused()
{
    return {.kind = Step::Kind::Unfocus};
}
Step closed(FakeToplevelCompositor::WindowId window)
{
    return {.kind = Step::Kind::Close, .window = window};
}

void play(FakeToplevelCompositor& compositor, const Steps& steps)
{
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Kind::Open: compositor.open(step.appId); break;
        case Step::Kind::Name: compositor.name(step.window, step.appId); break;
        case Step::Kind::Focus: compositor.focus(step.window); break;
        case Step::Kind::Unfocus: compositor.focus(std::nullopt); break;
        case Step::Kind::Close: compositor.close(step.window); break;
        }
        // Each step reaches the source in a read of its own, as what a user
        // does one thing after another does.
        QTest::qWait(20);
    }
}

QString describe(const std::optional<CompositorWindow>& window)
{
    return window ? QStringLiteral("app:") + QString::fromStdString(window->appId) : QStringLiteral("none");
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

const std::string socketName = "brisko-toplevel-test";
const int reconnectPatience = static_cast<int>(4 * WlrootsToplevelFocusSource::retryInterval.count());

} // namespace

Q_DECLARE_METATYPE(Steps)

class WlrootsToplevelFocusSourceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void focusAsTold_data();
    void focusAsTold();
    void managerFinishedIsNotLiveUntilBoundAgain();
    void compositorGoneAndBack();

private:
    // Starts the source against the compositor and waits for its first report.
    void goLive();

    std::unique_ptr<QTemporaryDir> runtimeFolder;
    std::unique_ptr<FakeToplevelCompositor> compositor;
    std::unique_ptr<WlrootsToplevelFocusSource> source;
    Heard heard;
};

void WlrootsToplevelFocusSourceTest::init()
{
    runtimeFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(runtimeFolder->isValid());
    qputenv("XDG_RUNTIME_DIR", runtimeFolder->path().toUtf8());
    compositor = std::make_unique<FakeToplevelCompositor>(socketName);
    QVERIFY(compositor->isListening());
    source = std::make_unique<WlrootsToplevelFocusSource>(socketName);
    heard = {};
}

void WlrootsToplevelFocusSourceTest::cleanup()
{
    source.reset();
    compositor.reset();
    runtimeFolder.reset();
}

void WlrootsToplevelFocusSourceTest::goLive()
{
    source->start(heard.listener());
    QTRY_COMPARE(heard.live, QList<bool>{true});
    QVERIFY(source->live());
    QCOMPARE(heard.focus.size(), 1);
}

void WlrootsToplevelFocusSourceTest::focusAsTold_data()
{
    QTest::addColumn<Steps>("before"); // before Brisko connects
    QTest::addColumn<Steps>("after");
    QTest::addColumn<QStringList>("told");

    QTest::newRow("focused when Brisko connects")
        << Steps{opened("foot"), opened("kitty"), focused(1)} << Steps{} << QStringList{"app:kitty"};
    QTest::newRow("a window focused") << Steps{opened("foot")} << Steps{focused(0)}
                                      << QStringList{"none", "app:foot"};
    QTest::newRow("focus moves between two")
        << Steps{opened("foot"), opened("kitty")} << Steps{focused(0), focused(1), focused(0)}
        << QStringList{"none", "app:foot", "app:kitty", "app:foot"};
    QTest::newRow("a new window takes the focus") << Steps{opened("foot"), focused(0)}
                                                  << Steps{opened("resolve"), focused(1)}
                                                  << QStringList{"app:foot", "app:resolve"};
    // An app id set after the window is focused comes with a `done` of its own.
    QTest::newRow("app id after the focus")
        << Steps{opened("")} << Steps{focused(0), named(0, "resolve")}
        << QStringList{"none", "app:", "app:resolve"};
    QTest::newRow("app id after the focus, before Brisko")
        << Steps{opened(""), focused(0)} << Steps{named(0, "resolve")} << QStringList{"app:", "app:resolve"};
    QTest::newRow("another window named meanwhile")
        << Steps{opened("foot"), opened(""), focused(0)} << Steps{named(1, "kitty")} << QStringList{"app:foot"};
    QTest::newRow("the focused window closed") << Steps{opened("foot"), focused(0)} << Steps{closed(0)}
                                               << QStringList{"app:foot", "none"};
    QTest::newRow("an unfocused window closed") << Steps{opened("foot"), opened("kitty"), focused(0)}
                                                << Steps{closed(1)} << QStringList{"app:foot"};
    QTest::newRow("empty workspace") << Steps{opened("foot"), opened("kitty")} << Steps{}
                                     << QStringList{"none"};
    QTest::newRow("focus to no window") << Steps{opened("foot"), focused(0)} << Steps{unfocused()}
                                        << QStringList{"app:foot", "none"};
}

void WlrootsToplevelFocusSourceTest::focusAsTold()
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

void WlrootsToplevelFocusSourceTest::managerFinishedIsNotLiveUntilBoundAgain()
{
    compositor->focus(compositor->open("foot"));
    goLive();
    QTest::ignoreMessage(QtWarningMsg,
                         "Brisko: the Wayland compositor stopped telling its windows; asking again every 2000 ms");
    compositor->finish();
    QTRY_COMPARE(heard.live, (QList<bool>{true, false}));
    QVERIFY(!source->live());

    // Still offered: a new connection binds it again and tells what has the focus.
    compositor->focus(compositor->open("kitty"));
    QTRY_COMPARE_WITH_TIMEOUT(heard.live, (QList<bool>{true, false, true}), reconnectPatience);
    QCOMPARE(heard.focus, (QStringList{"app:foot", "app:kitty"}));
}

void WlrootsToplevelFocusSourceTest::compositorGoneAndBack()
{
    compositor->focus(compositor->open("foot"));
    goLive();
    QTest::ignoreMessage(QtWarningMsg,
                         "Brisko: the connection to the Wayland compositor broke; asking again every 2000 ms");
    compositor.reset();
    QTRY_COMPARE(heard.live, (QList<bool>{true, false}));
    QVERIFY(!source->live());

    compositor = std::make_unique<FakeToplevelCompositor>(socketName);
    QVERIFY(compositor->isListening());
    compositor->open("foot");
    compositor->focus(compositor->open("resolve"));
    QTRY_COMPARE_WITH_TIMEOUT(heard.live, (QList<bool>{true, false, true}), reconnectPatience);
    QCOMPARE(heard.focus, (QStringList{"app:foot", "app:resolve"}));
}

QTEST_GUILESS_MAIN(WlrootsToplevelFocusSourceTest)
#include "WlrootsToplevelFocusSourceTest.moc"
