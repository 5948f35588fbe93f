/*
 * Checks which window list is chosen from the globals a compositor announces, and that the focus
 * source then follows that list. The choice is tested as a plain function over tables of globals.
 * The other cases run a fake compositor on a socket in a temporary runtime folder, on the test's
 * own thread, so both sides advance only while a QTRY macro or qWait runs the event loop. What the
 * source reports is recorded in order and compared as whole lists, so a repeated or extra report
 * fails too. Each case starts the source itself, because starting before or after the compositor
 * is part of what is tested.
 */
#include "FakeCosmicCompositor.h"
#include "FakeToplevelCompositor.h"

#include "platform/linux/compositor/WindowListFocusSource.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace {

using Global = WaylandGlobalsProbe::Global;
using Globals = std::vector<Global>;
using List = WindowListFocusSource::List;

// The compositor a case runs against, if any.
enum class Compositor { None, Wlroots, WlrootsWithoutManager, Cosmic, CosmicInfoVersion1 };

// Brisko's side: what the source told, in order.
struct Heard {
    QStringList focus;
    QList<bool> live;

    // The callbacks capture this object's address, so it must stay in place for as long as the
    // source may call them. The fixture keeps it as a member and destroys the source in cleanup().
    CompositorFocusSource::Listener listener()
    {
        return {
            .focused =
                [this](const std::optional<CompositorWindow>& window) {
                    focus.append(window ? QString::fromStdString(window->appId) : QStringLiteral("none"));
                },
            .liveChanged = [this](bool now) { live.append(now); },
        };
    }
};

const std::string socketName = "brisko-window-list-test";
// Long enough for several connection attempts, so a compositor that appears between two of them is
// still found in time.
const int retryPatience = static_cast<int>(4 * WindowListFocusSource::retryInterval.count());
// ignoreMessage compares the whole text, and the case also fails if the message never comes, so
// this must match the source's wording exactly.
const char* const noListMessage = "Brisko: the Wayland compositor offers no window list; XWayland alone tells";

// A compositor of `kind` on the test's socket, with "foot" focused.
struct Running {
    std::unique_ptr<FakeToplevelCompositor> wlroots;
    std::unique_ptr<FakeCosmicCompositor> cosmic;

    // At most one of the two pointers is set; None leaves both null. The window is opened and
    // focused in the constructor, so the focus exists before the event loop next runs.
    explicit Running(Compositor kind)
    {
        switch (kind) {
        case Compositor::None: break;
        case Compositor::Wlroots:
        case Compositor::WlrootsWithoutManager:
            wlroots = std::make_unique<FakeToplevelCompositor>(socketName, kind == Compositor::Wlroots);
            wlroots->focus(wlroots->open("foot"));
            break;
        case Compositor::Cosmic:
        case Compositor::CosmicInfoVersion1:
            // Version 3 is one the source can follow; version 1 stands for a COSMIC compositor
            // whose list it must decline.
            cosmic = std::make_unique<FakeCosmicCompositor>(socketName, kind == Compositor::Cosmic ? 3 : 1);
            cosmic->focus(cosmic->open("foot"));
            break;
        }
    }
};

} // namespace

Q_DECLARE_METATYPE(Globals)
Q_DECLARE_METATYPE(List)
Q_DECLARE_METATYPE(Compositor)

class WindowListFocusSourceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choose_data();
    void choose();
    void followsTheOfferedList_data();
    void followsTheOfferedList();
    void compositorComingLater();
    void slowCompositorNeverBlocks();

private:
    std::unique_ptr<QTemporaryDir> runtimeFolder;
    std::unique_ptr<WindowListFocusSource> source;
    Heard heard;
};

void WindowListFocusSourceTest::init()
{
    runtimeFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(runtimeFolder->isValid());
    // Wayland looks up a socket name inside this folder, so it is set before either side uses the
    // name. It also keeps the test away from the compositor of the running session.
    qputenv("XDG_RUNTIME_DIR", runtimeFolder->path().toUtf8());
    source = std::make_unique<WindowListFocusSource>(socketName);
    // QTest runs init() before every table row, and the fixture object is shared by them, so
    // reports from the previous row are cleared here.
    heard = {};
}

void WindowListFocusSourceTest::cleanup()
{
    // The source goes first, while the folder with its socket still exists and the recorder it
    // calls is still alive.
    source.reset();
    runtimeFolder.reset();
}

void WindowListFocusSourceTest::choose_data()
{
    QTest::addColumn<Globals>("globals");
    QTest::addColumn<List>("chosen");

    const Global output{"wl_output", 4};
    const Global info3{"zcosmic_toplevel_info_v1", 3};
    const Global info2{"zcosmic_toplevel_info_v1", 2};
    const Global info1{"zcosmic_toplevel_info_v1", 1};
    const Global extList{"ext_foreign_toplevel_list_v1", 1};
    const Global manager{"zwlr_foreign_toplevel_manager_v1", 3};

    QTest::newRow("no list") << Globals{output} << List::None;
    QTest::newRow("wlroots") << Globals{output, manager} << List::Wlroots;
    QTest::newRow("COSMIC") << Globals{output, extList, info3} << List::Cosmic;
    // Version 2 is the lowest info version accepted; the rows with version 1 fall back to wlroots
    // or to no list. The order of the globals must not matter either.
    QTest::newRow("COSMIC, info version 2") << Globals{info2, extList} << List::Cosmic;
    QTest::newRow("both: COSMIC's own") << Globals{manager, extList, info3} << List::Cosmic;
    // Version 1 of the info announces windows without the ext list, which
    // the COSMIC source does not read.
    QTest::newRow("COSMIC's first info, and wlroots'") << Globals{info1, extList, manager} << List::Wlroots;
    QTest::newRow("COSMIC's first info alone") << Globals{info1, extList} << List::None;
    // The ext list alone carries no state, and the info without it names no window.
    QTest::newRow("the ext list alone") << Globals{extList} << List::None;
    // Shows the fallback: COSMIC's list needs both globals, and with one missing the wlroots
    // manager is taken although the info is new enough.
    QTest::newRow("the info without the ext list") << Globals{info3, manager} << List::Wlroots;
}

void WindowListFocusSourceTest::choose()
{
    QFETCH(Globals, globals);
    QFETCH(List, chosen);

    QCOMPARE(WindowListFocusSource::choose(globals), chosen);
}

void WindowListFocusSourceTest::followsTheOfferedList_data()
{
    QTest::addColumn<Compositor>("compositor");
    QTest::addColumn<QString>("name");

    QTest::newRow("wlroots") << Compositor::Wlroots << QStringLiteral("wlroots window list");
    QTest::newRow("COSMIC") << Compositor::Cosmic << QStringLiteral("COSMIC window list");
    QTest::newRow("a compositor without a list") << Compositor::WlrootsWithoutManager
                                                 << QStringLiteral("Wayland window list");
    QTest::newRow("COSMIC's first info") << Compositor::CosmicInfoVersion1 << QStringLiteral("Wayland window list");
}

void WindowListFocusSourceTest::followsTheOfferedList()
{
    QFETCH(Compositor, compositor);
    QFETCH(QString, name);

    const Running running(compositor);
    // The general name is what the source keeps when it has chosen no list, so the expected name
    // also tells which branch applies.
    const bool listed = name != u"Wayland window list";
    // Registered before start(), since the message could otherwise be printed before the test
    // expects it.
    if (!listed)
        QTest::ignoreMessage(QtInfoMsg, noListMessage);
    source->start(heard.listener());
    if (listed) {
        QTRY_COMPARE(heard.live, QList<bool>{true});
        // Compared without waiting: once the source has reported itself live, the focused window
        // must already have been told, exactly once.
        QCOMPARE(heard.focus, QStringList{"foot"});
    } else {
        // The compositor answers at once; nothing can come of it later.
        QTest::qWait(200);
        QVERIFY(!source->live());
        // An empty list means that not even a "false" was reported; a source that was never live
        // has no change to tell.
        QCOMPARE(heard.live, QList<bool>{});
    }
    // The size is passed along with the data, so the conversion does not depend on a terminating
    // NUL.
    QCOMPARE(QString::fromUtf8(source->name().data(), static_cast<qsizetype>(source->name().size())), name);
}

void WindowListFocusSourceTest::compositorComingLater()
{
    // Brisko started before the compositor listens, as a session may start it.
    source->start(heard.listener());
    // Runs the event loop so that a first attempt can fail before any socket exists.
    QTest::qWait(100);
    QVERIFY(!source->live());

    const Running running(Compositor::Cosmic);
    // start() is not called again, so only the source's own retry can find the compositor, hence
    // the longer timeout.
    QTRY_COMPARE_WITH_TIMEOUT(heard.live, QList<bool>{true}, retryPatience);
    QCOMPARE(heard.focus, QStringList{"foot"});
}

void WindowListFocusSourceTest::slowCompositorNeverBlocks()
{
    const Running running(Compositor::Cosmic);
    // Paused before the source starts, so the connection meets a compositor that listens but does
    // not answer.
    running.cosmic->pause();
    // The compositor is played on this thread: a choice that waited for its
    // registry would never get it, and this would not return.
    source->start(heard.listener());
    QTest::qWait(100);
    QVERIFY(!source->live());
    QCOMPARE(heard.live, QList<bool>{});

    running.cosmic->resume();
    // The choice made late must lead to the same reports as one made at once: live a single time,
    // with "foot" focused.
    QTRY_COMPARE(heard.live, QList<bool>{true});
    QCOMPARE(heard.focus, QStringList{"foot"});
}

QTEST_GUILESS_MAIN(WindowListFocusSourceTest)
#include "WindowListFocusSourceTest.moc"
