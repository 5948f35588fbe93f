/*
 * Feeds HyprlandWindowList with JSON that FakeHyprland builds from windows, monitors and layers,
 * then checks which process it reports at a point, where 0 means no window takes it. The rows of
 * the data function each go through a freshly built list, so no state passes from one row to the
 * next. The other two tests look windows up by address and set a client listing against opened and
 * closed events. There the stamp decides the outcome: it is read when a listing is asked for and
 * handed back with the answer.
 */
#include "FakeHyprland.h"

#include "platform/linux/compositor/HyprlandWindowList.h"

#include <QTest>

using Window = FakeHyprland::Window;
using Monitor = FakeHyprland::Monitor;
using Layer = FakeHyprland::Layer;
// The test table stores its cells as QVariant, so Qt's meta-type system has to know these list
// types.
Q_DECLARE_METATYPE(QList<Window>)
Q_DECLARE_METATYPE(QList<Monitor>)
Q_DECLARE_METATYPE(QList<Layer>)

namespace {

// A 1280×720 monitor showing workspace 1: two windows tiled side by side.
const Window editor{QStringLiteral("org.kde.kdenlive"), 600, "55d1c0d4a8f0", QRect(0, 0, 640, 720)};
const Window terminal{QStringLiteral("kitty"), 41, "55d1c0a91a40", QRect(640, 0, 640, 720)};
// The frames meet at x = 640 without overlapping: x = 100 falls in 0 to 639, x = 900 in 640 to
// 1279.
const QPoint overEditor(100, 300);
const QPoint overTerminal(900, 300);

// Takes the window by value, so the change touches a copy and the shared constants stay as they
// are for the other rows.
Window with(Window window, auto change)
{
    change(window);
    return window;
}

HyprlandWindowList listing(const QList<Window>& windows, const QList<Monitor>& monitors = {Monitor{}},
                           const QList<Layer>& layers = {})
{
    HyprlandWindowList list;
    // The stamp is read right here, after any event the list has seen, so this listing counts as
    // current.
    list.takeClients(FakeHyprland::clientsJson(windows), list.stamp());
    list.takeMonitors(FakeHyprland::monitorsJson(monitors));
    list.takeLayers(FakeHyprland::layersJson(layers));
    return list;
}

} // namespace

class HyprlandWindowListTest : public QObject {
    Q_OBJECT

private slots:
    void processAt_data();
    void processAt();
    void addressesAsTheEventsName();
    void listingOlderThanEvents();
};

void HyprlandWindowListTest::processAt_data()
{
    QTest::addColumn<QList<Window>>("windows");
    QTest::addColumn<QList<Monitor>>("monitors");
    QTest::addColumn<QList<Layer>>("layers");
    QTest::addColumn<QPoint>("point");
    // Qt Test checks each streamed value against the column's type, which is why the rows write 0u
    // and not 0.
    QTest::addColumn<std::uint32_t>("process");

    const QList<Window> sideBySide{editor, terminal};
    // Covers x 50 to 349 and y 50 to 249: (100, 100) hits both this and the editor, while (100,
    // 400) hits the editor alone.
    const Window floating = with(terminal, [](Window& w) { w.floating = true; w.frame = QRect(50, 50, 300, 200); });
    const Window fullscreen = with(terminal, [](Window& w) { w.fullscreen = true; w.frame = QRect(0, 0, 1280, 720); });
    // Shares the editor's frame, so only the workspace can keep it from being found.
    const Window elsewhere = with(terminal, [](Window& w) { w.workspace = 2; w.frame = editor.frame; });
    const Window special = with(terminal, [](Window& w) { w.workspace = -98; w.floating = false; w.frame = editor.frame; });
    // Workspace 2 is not shown by the single monitor, so only the pinned flag can make this window
    // count.
    const Window pinned = with(floating, [](Window& w) { w.pinned = true; w.workspace = 2; });
    // Covers y 0 to 29, so a point at y = 10 is on the panel and one at y = 40 is below it.
    const Layer panel{.level = 2, .frame = QRect(0, 0, 1280, 30)};
    const Layer overlay{.level = 3, .frame = QRect(0, 0, 1280, 720)};
    const Layer wallpaper{.level = 0, .frame = QRect(0, 0, 1280, 720)};
    const QList<Monitor> one{Monitor{}};

    QTest::newRow("left window") << sideBySide << one << QList<Layer>{} << overEditor << editor.pid;
    QTest::newRow("right window") << sideBySide << one << QList<Layer>{} << overTerminal << terminal.pid;
    QTest::newRow("off every window") << sideBySide << one << QList<Layer>{} << QPoint(1500, 300) << 0u;
    QTest::newRow("no windows") << QList<Window>{} << one << QList<Layer>{wallpaper} << overEditor << 0u;
    // Floating over tiled, whatever the stacking order says.
    QTest::newRow("floating over tiled") << QList<Window>{floating, editor} << one << QList<Layer>{} << QPoint(100, 100)
                                         << terminal.pid;
    QTest::newRow("beside the floating one") << QList<Window>{editor, floating} << one << QList<Layer>{}
                                             << QPoint(100, 400) << editor.pid;
    // Being raised does not lift a tiled window above a floating one; the next two rows show that
    // it lifts a floating window above a fullscreen one, but not a tiled one.
    QTest::newRow("a raised tiled window under a floating one")
        << QList<Window>{floating, with(editor, [](Window& w) { w.raised = true; })} << one << QList<Layer>{}
        << QPoint(100, 100) << terminal.pid;
    QTest::newRow("a raised floating window over a fullscreen one")
        << QList<Window>{with(editor, [](Window& w) { w.floating = w.raised = true; w.frame = QRect(50, 50, 300, 200); }),
                         fullscreen}
        << one << QList<Layer>{} << QPoint(100, 100) << editor.pid;
    QTest::newRow("a raised tiled window under a fullscreen one")
        << QList<Window>{fullscreen, with(editor, [](Window& w) { w.raised = true; })} << one << QList<Layer>{}
        << overEditor << terminal.pid;
    QTest::newRow("fullscreen over all") << QList<Window>{fullscreen, with(editor, [](Window& w) { w.floating = true; })}
                                         << one << QList<Layer>{} << overEditor << terminal.pid;
    QTest::newRow("on a workspace not shown") << QList<Window>{editor, elsewhere} << one << QList<Layer>{} << overEditor
                                              << editor.pid;
    // A workspace counts as shown when either monitor has it active. The frame starts at x = 1280,
    // so x = 1400 is outside the editor.
    QTest::newRow("on the other monitor's workspace")
        << QList<Window>{editor, with(elsewhere, [](Window& w) { w.frame = QRect(1280, 0, 1280, 720); })}
        << QList<Monitor>{Monitor{}, Monitor{.activeWorkspace = 2}} << QList<Layer>{} << QPoint(1400, 300) << terminal.pid;
    // The special window is tiled and still wins over a floating one, so the workspace outranks
    // floating.
    QTest::newRow("special workspace over the monitor's own")
        << QList<Window>{special, with(editor, [](Window& w) { w.floating = true; })}
        << QList<Monitor>{Monitor{.specialWorkspace = -98}} << QList<Layer>{} << overEditor << terminal.pid;
    QTest::newRow("special workspace put away")
        << QList<Window>{editor, special} << one << QList<Layer>{} << overEditor << editor.pid;
    QTest::newRow("pinned on every workspace") << QList<Window>{editor, pinned} << one << QList<Layer>{}
                                               << QPoint(100, 100) << terminal.pid;
    QTest::newRow("a panel over the windows") << sideBySide << one << QList<Layer>{panel} << QPoint(100, 10) << 0u;
    QTest::newRow("under the panel") << sideBySide << one << QList<Layer>{panel} << QPoint(100, 40) << editor.pid;
    // Level 2 covers ordinary windows but gives way to a fullscreen one; level 3, in the next row,
    // covers even that.
    QTest::newRow("a fullscreen window over the panel") << QList<Window>{fullscreen} << one << QList<Layer>{panel}
                                                        << QPoint(100, 10) << terminal.pid;
    QTest::newRow("an overlay over a fullscreen window") << QList<Window>{fullscreen} << one << QList<Layer>{overlay}
                                                         << QPoint(100, 10) << 0u;
    QTest::newRow("the wallpaper is under the windows") << sideBySide << one << QList<Layer>{wallpaper} << overEditor
                                                        << editor.pid;
}

void HyprlandWindowListTest::processAt()
{
    QFETCH(QList<Window>, windows);
    QFETCH(QList<Monitor>, monitors);
    QFETCH(QList<Layer>, layers);
    QFETCH(QPoint, point);
    QFETCH(std::uint32_t, process);

    QCOMPARE(listing(windows, monitors, layers).processAt(point), process);
}

void HyprlandWindowListTest::addressesAsTheEventsName()
{
    const HyprlandWindowList list = listing({editor});
    // Upper case on purpose: the key has to come out in the lower case of the listing. The last
    // check covers the 0x prefix, which is dropped.
    const HyprlandWindowList::Window* found = list.find(HyprlandWindowList::addressKey("55D1C0D4A8F0"));
    QVERIFY(found);
    QCOMPARE(found->pid, editor.pid);
    QCOMPARE(found->windowClass, editor.windowClass);
    QCOMPARE(HyprlandWindowList::addressKey("0x55d1c0d4a8f0"), QByteArray("55d1c0d4a8f0"));
}

void HyprlandWindowListTest::listingOlderThanEvents()
{
    // Asked for while both windows were there; before the answer came, the
    // terminal closed and a window opened where it was.
    HyprlandWindowList list = listing({editor, terminal});
    // Must be read before the two events below, or the late listing would pass as newer than they
    // are.
    const std::uint64_t askedAt = list.stamp();
    const Window newcomer{QStringLiteral("resolve"), 512, "55d1c0b0c3d0", terminal.frame};
    list.closed(terminal.address);
    list.opened(newcomer.address, newcomer.windowClass);
    // This answer still has the terminal and lacks the newcomer. The events came after askedAt, so
    // they win: the terminal must not return and the newcomer must not be dropped.
    list.takeClients(FakeHyprland::clientsJson({editor, terminal}), askedAt);

    QVERIFY(!list.find(terminal.address));
    QVERIFY(list.find(newcomer.address));
    QCOMPARE(list.find(newcomer.address)->windowClass, newcomer.windowClass);
    // Whose it is and where it stands come with a listing of its own.
    QCOMPARE(list.processAt(overTerminal), 0u);
    // The new stamp postdates both events, so this listing is taken as it stands and supplies the
    // newcomer's process and frame: the same point now gives 512.
    list.takeClients(FakeHyprland::clientsJson({editor, newcomer}), list.stamp());
    QCOMPARE(list.processAt(overTerminal), newcomer.pid);
}

// Runs with a QCoreApplication, so the test needs no display or compositor.
QTEST_GUILESS_MAIN(HyprlandWindowListTest)
#include "HyprlandWindowListTest.moc"
