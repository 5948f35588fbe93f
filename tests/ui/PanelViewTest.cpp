/*
 * Checks the panel widget and its parts against a real controller whose event source, front
 * application and input access are test doubles. Before a case runs, init() builds a Rig in a new
 * temporary folder, so settings written by one case cannot reach the next. A case then works from
 * one end and checks the other: it clicks a widget and reads the controller, or calls a controller
 * setter and reads the widget. State held by a double is changed first and taken up by refresh()
 * or by the next showing of the panel. Cases that need a prepared settings file or other
 * constructor arguments drop the rig and build another on the same folder.
 */
#include "CommaLocale.h"
#include "ControllerDoubles.h"
#include "FeedServer.h"
#include "ScriptedEventServices.h"

#include "controller/ScrubController.h"
#include "platform/FileRevealer.h"
#include "platform/linux/session/XdgAutostart.h"
#include "ui/AccessBanner.h"
#include "ui/AppRow.h"
#include "ui/Banner.h"
#include "ui/Docs.h"
#include "ui/LiveLine.h"
#include "ui/MenuBarIcon.h"
#include "ui/PanelSection.h"
#include "ui/PanelView.h"
#include "ui/SpeedRow.h"
#include "ui/SwitchControl.h"
#include "ui/UpdateBanner.h"
#include "updates/Updates.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// Lets a HostAppSet travel through QtTest's data table, where addColumn() and QFETCH store values
// as meta types. The macro has to stand outside any namespace, hence its place above the anonymous
// one.
Q_DECLARE_METATYPE(HostAppSet)

namespace {

// The files the panel asked to show, in order.
struct RecordingRevealer : FileRevealer {
    void reveal(const QString& path) override { revealed.append(path); }
    QStringList revealed;
};

// A panel on a controller over the scripted backend, with its own settings and
// XDG config home.
struct Rig {
    // The defaults give the real documents folder and an empty notice; a case passes its own
    // functions to steer either. The settings file is placed under `home`, so a file written there
    // beforehand is what the controller starts from. The lambda for installed editors captures
    // `this` and reads `installed` when called, which lets a case change the set after the panel
    // exists.
    explicit Rig(const QString& home, std::function<std::optional<QString>()> documentsFolder = Docs::folder,
                 std::function<QString()> frontNotice = [] { return QString(); })
        : controller(ControllerPlatform{services, nullptr, front, access}, home + QStringLiteral("/Brisko/Brisko.conf"))
        , updates(server.url(), QUrl(QStringLiteral("https://brisko.example/apps/brisko/")), 2s)
        , panel(controller, updates,
                {.loginItem = loginItem,
                 .revealer = revealer,
                 .frontApplicationNotice = std::move(frontNotice),
                 .documentsFolder = std::move(documentsFolder),
                 .installedHostApps = [this] { return installed; }})
    {
    }
    // Runs before any member is destroyed, so the controller and the doubles are still whole while
    // the worker winds down.
    ~Rig()
    {
        // Stop first, then wait: the wait is for as many ended loops as taps were created, and a
        // loop still running would hold it up.
        controller.worker()->stop();
        services->waitForLoopsEnded(services->tapsCreated());
    }

    // Serves `feed`, checks for updates and returns once the check has reported. QVERIFY returns
    // from this helper alone: after a timeout the test counts as failed, but the calling case runs
    // on.
    void announce(const QByteArray& feed)
    {
        server.respond(200, feed);
        // The spy is connected before check() so that a result cannot arrive unheard.
        QSignalSpy checked(&updates, &Updates::checked);
        updates.check();
        QVERIFY(checked.wait(10'000));
    }

    // The doubles are shared with the controller: a case keeps its own handle and can change
    // `trusted`, or read the counters, after the controller was built. They stand above
    // `controller` because members are built in order of declaration and its initializer uses
    // them.
    std::shared_ptr<ScriptedEventServices> services = std::make_shared<ScriptedEventServices>();
    std::shared_ptr<FakeFrontApplications> front = std::make_shared<FakeFrontApplications>();
    std::shared_ptr<FakeInputAccess> access = std::make_shared<FakeInputAccess>();
    // Built before `updates`, which is given this server's address.
    FeedServer server;
    ScrubController controller;
    Updates updates;
    XdgAutostart loginItem;
    RecordingRevealer revealer;
    // The editors the panel is told are installed, each time it shows.
    HostAppSet installed;
    // Declared last: its constructor is handed members from above, which must exist by then, and
    // it is destroyed before them.
    PanelView panel;
};

ScrubReadout readout(InputDevice device, HostApp app, std::int64_t frames, std::chrono::system_clock::time_point at)
{
    return {.device = device, .app = app, .frames = frames, .at = at};
}

// A checkbox takes clicks on its box and label, not on the rest of its row.
void clickBox(QCheckBox* box)
{
    // Without a position QTest clicks the widget's centre, which in a wide row can lie beyond the
    // label and do nothing. Eight pixels from the left edge, at half height, hits the box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// The strongest alpha anywhere in the image, 0 to 255; 0 too for an image without pixels.
int maximumAlpha(const QImage& image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    return most;
}

} // namespace

// QtTest runs the private slots in the order declared here. A slot with a `_data` partner runs
// once per row of that table, and init() runs before each row as well, so rows do not share a rig
// either.
class PanelViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void everyControlWritesItsSetting();
    void settingsChangedElsewhereShowInThePanel();
    void sectionOffDimsAndDisablesWithoutChangingValues();
    void sliderWrites_data();
    void sliderWrites();
    void speedText_data();
    void speedText();
    void storedSpeedOffTheStepsIsShownAsItIs();
    void liveLineMessage_data();
    void liveLineMessage();
    void liveLineTicksOnlyWhileShown();
    void iconAlphaAndDescription();
    void escapePutsThePanelAway();
    void iconInkContrastsWithItsBar_data();
    void iconInkContrastsWithItsBar();
    void headerIconAndTooltipFollowTheState();
    void bannersComeAndGo();
    void bannerContentIsInsetByTenAndTheUpdateTitleKeepsToOneLine();
    void launchAtLoginShowsTheRealRegistration();
    void documentsRowFollowsTheFolderAndThePanelRefits();
    void frontApplicationNoticeIsReadEachShowing();
    void appsSectionListsTheInstalledEditors_data();
    void appsSectionListsTheInstalledEditors();
    void docsFind_data();
    void docsFind();
    void screenshots();

private:
    // Declared before `rig`, so at the end the rig goes first and its folder is removed after it.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<Rig> rig;
};

// Runs once before the cases. Many of them compare text widths and heights, which mean nothing
// without a usable font, so a failure here stops the run with a message that names the package.
void PanelViewTest::initTestCase()
{
    QVERIFY2(QFontMetrics(QFont()).inFont(QLatin1Char('A')), "no font renders: install fonts-dejavu-core");
}

void PanelViewTest::init()
{
    // The old rig goes before its folder: replacing `home` deletes the directory, and the
    // controller and panel of the previous case should no longer be using it.
    rig.reset();
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    // Set before the rig is built, so that the login item's autostart entry lands in this case's
    // folder and not in the user's own configuration.
    qputenv("XDG_CONFIG_HOME", home->path().toUtf8());
    rig = std::make_unique<Rig>(home->path());
}

// Works through the controls in one sitting, so the order matters: a control must still be enabled
// when its turn comes. The master switch goes off first, and the later clicks show that the other
// controls keep working with scrubbing off.
void PanelViewTest::everyControlWritesItsSetting()
{
    ScrubController& c = rig->controller;
    PanelView& p = rig->panel;
    // Set before show(), since the panel asks for the installed editors when it shows; a row that
    // is not shown could not be clicked.
    rig->installed = HostAppSet::all();
    p.show();

    QTest::mouseClick(p.masterSwitch(), Qt::LeftButton);
    QCOMPARE(c.enabled(), false);
    clickBox(p.appRow(HostApp::resolve)->checkBox());
    QCOMPARE(c.resolveOn(), false);
    clickBox(p.appRow(HostApp::afterEffects)->checkBox());
    QCOMPARE(c.afterEffectsOn(), false);
    for (HostApp app : allHostApps) {
        // Resolve and After Effects were switched off above, and a second click would switch them
        // on again.
        if (!c.appOn(app))
            continue;
        clickBox(p.appRow(app)->checkBox());
        QVERIFY2(!c.appOn(app), rawValue(app).data());
    }
    clickBox(p.trackpadReverse());
    QCOMPARE(c.trackpadReverse(), true);
    clickBox(p.momentum());
    QCOMPARE(c.momentum(), true);
    clickBox(p.mouseReverse());
    QCOMPARE(c.mouseReverse(), true);
    // The slider counts thousandths of an octave: 1000 is 2^1 = 2.0, and -2000 below is 2^-2 =
    // 0.25, the slow end.
    p.trackpadSpeed()->slider()->setValue(1000);
    QCOMPARE(c.trackpadSpeed(), 2.0);
    p.mouseSpeed()->slider()->setValue(-2000);
    QCOMPARE(c.mouseSpeed(), 0.25);
    // The section switches come last because a section that is off disables its content, and the
    // checkboxes inside would ignore clicks.
    QTest::mouseClick(p.trackpadSection()->toggle(), Qt::LeftButton);
    QCOMPARE(c.trackpadOn(), false);
    QTest::mouseClick(p.mouseSection()->toggle(), Qt::LeftButton);
    QCOMPARE(c.mouseOn(), false);

    // Every write went to the worker too.
    const ScrubConfig pushed = c.worker()->currentConfig();
    // Looks at the worker's copy of the configuration, not the controller's getters: a setting
    // that was stored but not passed on would get through the checks above and fail here.
    QVERIFY(!pushed.enabled && pushed.apps.empty() && !pushed.tuning.trackpad.enabled && !pushed.tuning.mouse.enabled);
    QCOMPARE(pushed.tuning.mouse.speed, 0.25);
}

// The opposite direction to the clicks: the controller's setters are called and the widgets have
// to follow, though the panel is not shown. Speed 4.0 is 2^2, so the knob belongs at 2000.
void PanelViewTest::settingsChangedElsewhereShowInThePanel()
{
    rig->controller.setMouseReverse(true);
    rig->controller.setMouseSpeed(4.0);
    rig->controller.setEnabled(false);
    QVERIFY(rig->panel.mouseReverse()->isChecked());
    QCOMPARE(rig->panel.mouseSpeed()->valueLabel()->text(), QStringLiteral("4×"));
    QCOMPARE(rig->panel.mouseSpeed()->slider()->value(), 2000);
    QVERIFY(!rig->panel.masterSwitch()->isChecked());
}

// Switching a section off must look and act disabled without losing what was set. Momentum is
// turned on first so that there is a value to lose: afterwards its box is disabled but still
// checked, and the controller still holds true. The mouse section checks that the effect stays
// within one section.
void PanelViewTest::sectionOffDimsAndDisablesWithoutChangingValues()
{
    PanelView& p = rig->panel;
    rig->controller.setMomentum(true);
    rig->controller.setTrackpadOn(false);
    QCOMPARE(p.trackpadSection()->contentOpacity(), 0.45);
    QVERIFY(!p.trackpadSection()->content()->isEnabled());
    QVERIFY(!p.momentum()->isEnabled());
    QVERIFY(p.momentum()->isChecked());
    QVERIFY(rig->controller.momentum());
    QVERIFY(p.mouseSection()->content()->isEnabled());

    rig->controller.setTrackpadOn(true);
    QCOMPARE(p.trackpadSection()->contentOpacity(), 1.0);
    QVERIFY(p.momentum()->isEnabled());
}

void PanelViewTest::sliderWrites_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("speed");
    QTest::newRow("centre") << 0.0 << 1.0;
    QTest::newRow("left end") << -2.0 << 0.25;
    QTest::newRow("right end") << 2.0 << 4.0;
    QTest::newRow("half up goes away from zero") << 0.125 << std::exp2(0.25);
    QTest::newRow("half down goes away from zero") << -0.125 << std::exp2(-0.25);
    QTest::newRow("just below a half") << 0.124 << 1.0;
    QTest::newRow("one octave") << 1.0 << 2.0;
    QTest::newRow("three quarters") << -0.76 << std::exp2(-0.75);
}

// Checks the same row twice: the pure function, then the path from slider through panel to
// controller. QCOMPARE on doubles allows a small relative difference.
void PanelViewTest::sliderWrites()
{
    QFETCH(double, position);
    QFETCH(double, speed);
    QCOMPARE(SpeedRow::speedFor(position), speed);
    // Through the real slider, in its thousandths.
    rig->panel.mouseSpeed()->slider()->setValue(static_cast<int>(std::lround(position * SpeedRow::sliderScale)));
    QCOMPARE(rig->controller.mouseSpeed(), speed);
}

// The 17 steps from a quarter to four times the speed. Below 1 the text has up to two decimals,
// from 1 on up to one, and trailing zeros go: 2^-1.25 = 0.4204 reads 0.42, 2^-1.75 = 0.297 reads
// 0.3, 2^1.25 = 2.378 reads 2.4.
void PanelViewTest::speedText_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("text");
    const char* shown[] = {"0.25×", "0.3×", "0.35×", "0.42×", "0.5×", "0.59×", "0.71×", "0.84×", "1×",
                           "1.2×",  "1.4×", "1.7×",  "2×",    "2.4×", "2.8×",  "3.4×",  "4×"};
    // `k` counts quarter octaves from the centre, so `k + 8` runs from 0 to 16 and the texts must
    // stay in rising order.
    for (int k = -8; k <= 8; ++k)
        QTest::newRow(qPrintable(QString::number(k))) << k << QString::fromUtf8(shown[k + 8]);
}

void PanelViewTest::speedText()
{
    QFETCH(int, k);
    QFETCH(QString, text);
    // A user whose desktop writes a decimal comma still reads the design's texts.
    const CommaLocale german;
    // Without the locale installed the comma would not be in force and the case would pass without
    // testing anything, so its absence is a failure.
    QVERIFY2(german.active(), "de_DE.UTF-8 is missing: run scripts/install-deps.sh");

    const double speed = std::exp2(k / 4.0);
    QCOMPARE(SpeedRow::text(speed), text);
    rig->controller.setMouseSpeed(speed);
    rig->panel.show();
    const QLabel* label = rig->panel.mouseSpeed()->valueLabel();
    QCOMPARE(label->text(), text);
    // Shown whole in the label's own font, in a frame no narrower than 38.
    const int advance = label->fontMetrics().horizontalAdvance(text);
    QVERIFY2(label->width() >= advance, qPrintable(QStringLiteral("%1 wide for %2").arg(label->width()).arg(advance)));
    QVERIFY(label->width() >= 38);
}

// A settings file may hold a speed between two steps. It has to be shown and kept exactly until
// the user moves the knob, so building the panel must not write a snapped value back.
void PanelViewTest::storedSpeedOffTheStepsIsShownAsItIs()
{
    // The rig from init() has already opened its settings, so it is dropped, the file is written,
    // and a new rig starts from it.
    rig.reset();
    QVERIFY(QDir().mkpath(home->filePath(QStringLiteral("Brisko"))));
    QFile file(home->filePath(QStringLiteral("Brisko/Brisko.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nmouse.speed=1.1\n");
    file.close();
    rig = std::make_unique<Rig>(home->path());

    SpeedRow* row = rig->panel.mouseSpeed();
    QCOMPARE(row->valueLabel()->text(), QStringLiteral("1.1×"));
    // log2(1.1) = 0.1375, so the knob stands at 138. One further is 139, and 0.139 / 0.25 = 0.556
    // rounds to one step, 2^0.25, which reads 1.2.
    QCOMPARE(row->slider()->value(), static_cast<int>(std::lround(std::log2(1.1) * 1000)));
    QCOMPARE(rig->controller.mouseSpeed(), 1.1);
    // The first move snaps to the step nearest the knob.
    row->slider()->setValue(row->slider()->value() + 1);
    QCOMPARE(rig->controller.mouseSpeed(), std::exp2(0.25));
    QCOMPARE(row->valueLabel()->text(), QStringLiteral("1.2×"));
    // The other device was not in the file and stays at the centre, speed 1.
    QCOMPARE(rig->panel.trackpadSpeed()->slider()->value(), 0);
}

// The table fixes the wording: under 2 seconds, or with a time in the future, the age is "now";
// under 60 it is whole seconds, then whole minutes with no larger unit. Ages are cut, not rounded:
// 59.99 gives 59s, 119 gives 1m, and 7250 / 60 = 120.8 gives 120m. Frames carry a sign except for
// 0, and "frame" is singular for 1 and -1.
void PanelViewTest::liveLineMessage_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("hasReadout");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("app");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<double>("age");
    QTest::addColumn<QString>("text");

    // The columns are plain ints that liveLineMessage() casts to InputDevice and HostApp, so these
    // numbers must match the values of those enums.
    const int trackpad = 0, mouse = 1, resolve = 0, afterEffects = 1;
    // Being off wins over a readout that exists.
    QTest::newRow("off, with a readout") << false << true << mouse << resolve << qint64(3) << 1.0 << "Scrubbing is off";
    QTest::newRow("ready") << true << false << mouse << resolve << qint64(0) << 0.0
                           << "Ready. Waiting for a sideways swipe.";
    QTest::newRow("example 1") << true << true << trackpad << resolve << qint64(12) << 0.4
                               << "Last scrub: Trackpad in DaVinci Resolve, +12 frames, now";
    QTest::newRow("example 2") << true << true << mouse << afterEffects << qint64(-1) << 5.0
                               << "Last scrub: Mouse in After Effects, -1 frame, 5s ago";
    QTest::newRow("example 3") << true << true << trackpad << afterEffects << qint64(0) << 59.9
                               << "Last scrub: Trackpad in After Effects, 0 frames, 59s ago";
    QTest::newRow("example 4") << true << true << mouse << resolve << qint64(3) << 7250.0
                               << "Last scrub: Mouse in DaVinci Resolve, +3 frames, 120m ago";
    QTest::newRow("1.99 s") << true << true << mouse << resolve << qint64(1) << 1.99
                            << "Last scrub: Mouse in DaVinci Resolve, +1 frame, now";
    QTest::newRow("2 s") << true << true << mouse << resolve << qint64(2) << 2.0
                         << "Last scrub: Mouse in DaVinci Resolve, +2 frames, 2s ago";
    QTest::newRow("59.99 s") << true << true << mouse << resolve << qint64(2) << 59.99
                             << "Last scrub: Mouse in DaVinci Resolve, +2 frames, 59s ago";
    QTest::newRow("60 s") << true << true << mouse << resolve << qint64(2) << 60.0
                          << "Last scrub: Mouse in DaVinci Resolve, +2 frames, 1m ago";
    QTest::newRow("119 s") << true << true << mouse << resolve << qint64(2) << 119.0
                           << "Last scrub: Mouse in DaVinci Resolve, +2 frames, 1m ago";
    QTest::newRow("clock set back") << true << true << mouse << resolve << qint64(-7) << -30.0
                                    << "Last scrub: Mouse in DaVinci Resolve, -7 frames, now";
}

void PanelViewTest::liveLineMessage()
{
    QFETCH(bool, active);
    QFETCH(bool, hasReadout);
    QFETCH(int, device);
    QFETCH(int, app);
    QFETCH(qint64, frames);
    QFETCH(double, age);
    QFETCH(QString, text);

    // One `now` serves both to place the readout and to word its age. A second reading of the
    // clock would add the time between them and push rows such as 1.99 s over their limit.
    const auto now = std::chrono::system_clock::now();
    const auto at = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(age));
    const std::optional<ScrubReadout> last =
        hasReadout ? std::optional(readout(static_cast<InputDevice>(device), static_cast<HostApp>(app), frames, at))
                   : std::nullopt;
    QCOMPARE(LiveLine::message(active, last, now), text);
}

// The line needs its timer to keep the age current, and a hidden panel should not wake up for
// that. The text is there after hiding as well; it says off because the rig starts without input
// access.
void PanelViewTest::liveLineTicksOnlyWhileShown()
{
    LiveLine* line = rig->panel.liveLine();
    QVERIFY(!line->isTicking());
    rig->panel.show();
    QVERIFY(line->isTicking());
    rig->panel.hide();
    QVERIFY(!line->isTicking());
    QCOMPARE(line->text(), QStringLiteral("Scrubbing is off"));
}

// On and off differ in strength, not in shape: off is painted at 102 of 255, which is 0.4.
void PanelViewTest::iconAlphaAndDescription()
{
    const QImage on = MenuBarIcon::image(true, Qt::black, 2.0);
    const QImage off = MenuBarIcon::image(false, Qt::black, 2.0);
    // At scale 2 the 20 by 16 icon has 40 by 32 pixels, so pixel (19, 5) lies at about (9.5, 2.5)
    // in icon units. The white image below has scale 1 and is therefore read at (10, 3), close to
    // the same spot.
    QCOMPARE(on.size(), QSize(40, 32));
    // Inside the playhead's head only its fill is painted.
    QCOMPARE(qAlpha(on.pixel(19, 5)), 255);
    QCOMPARE(qAlpha(off.pixel(19, 5)), 102);
    QCOMPARE(maximumAlpha(on), 255);
    QCOMPARE(MenuBarIcon::description(true), QStringLiteral("Brisko on"));
    QCOMPARE(MenuBarIcon::description(false), QStringLiteral("Brisko off"));
    // The colour is the caller's: only alpha carries meaning.
    const QImage white = MenuBarIcon::image(true, Qt::white, 1.0);
    QCOMPARE(qRed(white.pixel(10, 3)), 255);
    QVERIFY(!MenuBarIcon::icon(true, Qt::black).availableSizes().isEmpty());
}

// The key is sent once the window is exposed, so that it reaches a panel that is really on screen.
void PanelViewTest::escapePutsThePanelAway()
{
    PanelView& p = rig->panel;
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QTest::keyClick(&p, Qt::Key_Escape);
    QVERIFY(!p.isVisible());
}

// The two greys show that the choice is made by brightness and not by comparing with pure black
// and white.
void PanelViewTest::iconInkContrastsWithItsBar_data()
{
    QTest::addColumn<QColor>("bar");
    QTest::addColumn<QColor>("ink");
    QTest::newRow("black bar") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("dark grey bar") << QColor(0x33, 0x33, 0x33) << QColor(Qt::white);
    QTest::newRow("light grey bar") << QColor(0xee, 0xee, 0xee) << QColor(Qt::black);
    QTest::newRow("white bar") << QColor(Qt::white) << QColor(Qt::black);
    // Half lightness both, but yellow looks bright and blue dark.
    QTest::newRow("yellow bar") << QColor(Qt::yellow) << QColor(Qt::black);
    QTest::newRow("blue bar") << QColor(Qt::blue) << QColor(Qt::white);
}

void PanelViewTest::iconInkContrastsWithItsBar()
{
    QFETCH(QColor, bar);
    QFETCH(QColor, ink);
    QCOMPARE(MenuBarIcon::inkFor(bar), ink);
}

// Icon and tooltip follow different things. The icon says whether scrubbing is working, which
// needs both the setting and a running tap; the tooltip says what a click on the switch would do,
// which depends on the setting alone. That is why an enabled panel without access shows "off"
// beside "Turn scrubbing off".
void PanelViewTest::headerIconAndTooltipFollowTheState()
{
    PanelView& p = rig->panel;
    QVERIFY(!p.iconActive()); // enabled, but the tap is not running yet
    QCOMPARE(p.headerIcon()->accessibleName(), QStringLiteral("Brisko off"));
    QCOMPARE(p.masterSwitch()->toolTip(), QStringLiteral("Turn scrubbing off"));

    // Changing the double is not noticed by itself; refresh() makes the controller look again.
    rig->access->trusted = true;
    rig->controller.refresh();
    QVERIFY(p.iconActive());
    QCOMPARE(p.headerIcon()->accessibleName(), QStringLiteral("Brisko on"));
    QVERIFY(p.liveLine()->isActive());

    rig->controller.setEnabled(false);
    QCOMPARE(p.headerIcon()->accessibleName(), QStringLiteral("Brisko off"));
    QCOMPARE(p.masterSwitch()->toolTip(), QStringLiteral("Turn scrubbing on"));
    QVERIFY(!p.liveLine()->isActive());
}

// Takes both banners through their combinations: access alone, both, update alone, both again.
// Access stands above update, and the panel grows when the second one appears.
void PanelViewTest::bannersComeAndGo()
{
    PanelView& p = rig->panel;
    p.show();
    QVERIFY(p.accessBanner()->isVisible());
    QVERIFY(!p.updateBanner()->isVisible());
    // The reason names both inputs Brisko reads, and the panel's width shows all of it.
    const QLabel* reason = p.accessBanner()->reason();
    QCOMPARE(reason->text(), QStringLiteral("Brisko reads the touchpad and the mouse's side wheel and presses the "
                                            "frame step keys, which Linux only allows with input access."));
    QVERIFY(reason->isVisible());
    // A wrapped label that is lower than heightForWidth() would have its last lines cut off.
    QVERIFY(reason->height() >= reason->heightForWidth(reason->width()));
    QVERIFY(reason->geometry().right() < p.accessBanner()->width());
    // The height with one banner, to compare with the height once the update banner has joined it.
    const int tall = p.height();

    rig->announce(R"j({"version":"99.0 beta","url":"https://example.org/brisko"})j");
    QVERIFY(p.updateBanner()->isVisible());
    QCOMPARE(p.updateBanner()->title(), QStringLiteral("Brisko 99.0 beta is available"));
    QCOMPARE(p.updateBanner()->url(), QUrl(QStringLiteral("https://example.org/brisko")));
    QVERIFY(p.accessBanner()->y() < p.updateBanner()->y());
    QVERIFY(p.height() > tall);

    rig->access->trusted = true;
    rig->controller.refresh();
    QVERIFY(!p.accessBanner()->isVisible());
    QVERIFY(p.updateBanner()->isVisible());

    rig->access->trusted = false;
    rig->controller.refresh();
    QVERIFY(p.accessBanner()->isVisible());
    QTest::mouseClick(p.accessBanner()->allowButton(), Qt::LeftButton);
    QTest::mouseClick(p.accessBanner()->settingsButton(), Qt::LeftButton);
    // Exactly one: showing the banner and refreshing must not ask for access on their own, just
    // the click does.
    QCOMPARE(rig->access->requests, 1);
    QCOMPARE(rig->access->settingsOpened, 1);
}

// The feed here has no address, and the banner still appears.
void PanelViewTest::bannerContentIsInsetByTenAndTheUpdateTitleKeepsToOneLine()
{
    PanelView& p = rig->panel;
    rig->announce(R"j({"version":"2.0"})j");
    p.show();
    QCoreApplication::processEvents();
    // The two banners have different types, so the list names their common base explicitly.
    for (Banner* banner : std::initializer_list<Banner*>{p.accessBanner(), p.updateBanner()}) {
        QVERIFY(banner->isVisible());
        const QRect content = banner->rect().marginsRemoved(QMargins(10, 10, 10, 10));
        QCOMPARE(banner->layout()->contentsRect(), content);
    }
    const QLabel* title = p.updateBanner()->titleLabel();
    // A label that wraps has a height for its width of one line height per line, so equality below
    // means a single line.
    QCOMPARE(title->text(), QStringLiteral("Brisko 2.0 is available"));
    // It fits beside "Get It" at the panel's width, so it takes one line there.
    QCOMPARE(title->heightForWidth(title->width()), title->fontMetrics().height());
    QVERIFY(title->height() >= title->fontMetrics().height());
}

// The box reports what is registered on disk, not what was last clicked. The first part checks a
// change that works, the second one that cannot.
void PanelViewTest::launchAtLoginShowsTheRealRegistration()
{
    PanelView& p = rig->panel;
    p.show();
    QVERIFY(!p.launchAtLogin()->isChecked());
    clickBox(p.launchAtLogin());
    QVERIFY(p.launchAtLogin()->isChecked());
    QVERIFY(QFile::exists(home->filePath(QStringLiteral("autostart/brisko.desktop"))));

    clickBox(p.launchAtLogin());
    QVERIFY(!p.launchAtLogin()->isChecked());

    // A registration that fails falls back to unchecked right after the click.
    QFile blocker(home->filePath(QStringLiteral("autostart")));
    // With the folder gone, a plain file takes its name, so the autostart folder cannot be made
    // and the registration fails even for a user with full rights.
    QDir(home->filePath(QStringLiteral("autostart"))).removeRecursively();
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Has to come before the click that logs the warning. It also demands the warning: QtTest
    // fails the case if the message does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Brisko: login item change failed: ")));
    clickBox(p.launchAtLogin());
    QVERIFY(!p.launchAtLogin()->isChecked());
}

// Runs the row of document buttons through its states on one panel. The order of the steps
// matters, since they build on the files left by the step before, and "none again" shows that the
// row also goes away after having been filled.
void PanelViewTest::documentsRowFollowsTheFolderAndThePanelRefits()
{
    QTemporaryDir docs;
    rig.reset();
    // The lambda keeps its own copy of the path, because the rig outlives `docs` and is not taken
    // down until the next init() or the end.
    rig = std::make_unique<Rig>(home->path(), [folder = docs.path()]() -> std::optional<QString> { return folder; });
    PanelView& p = rig->panel;

    const QString manual = docs.filePath(QStringLiteral("Brisko Manual.html"));
    const QString guide = docs.filePath(QStringLiteral("Brisko AI Guide.md"));
    // Each step changes the folder while the panel is hidden, then shows it again.
    const struct {
        const char* name;
        bool manual;
        bool guide;
        QStringList buttons;
    } steps[] = {
        {"none", false, false, {}},
        {"both", true, true, {"Manual", "Guide for Your AI"}},
        {"guide", false, true, {"Guide for Your AI"}},
        {"manual", true, false, {"Manual"}},
        {"none again", false, false, {}},
    };
    for (const auto& step : steps) {
        p.hide();
        for (const auto& [path, present] : {std::pair{manual, step.manual}, std::pair{guide, step.guide}}) {
            QFile file(path);
            // A present document just has to exist, so opening it for writing is enough and leaves
            // an empty file. An absent one passes if it is already gone, or else must be
            // removable.
            QVERIFY(present ? file.open(QIODevice::WriteOnly) : !file.exists() || file.remove());
        }
        p.show();
        QCoreApplication::processEvents();

        QStringList shown;
        // findChildren() returns hidden buttons too, so a button for a missing document must be
        // gone and not just out of sight.
        for (const QPushButton* button : p.documentsRow()->findChildren<QPushButton*>())
            shown.append(button->text());
        QVERIFY2(shown == step.buttons, step.name);
        QVERIFY2(p.documentsRow()->isVisible() == !step.buttons.isEmpty(), step.name);
        // Wrapping texts make the height depend on the width: the layout's hint at the panel's width.
        const int fitted = p.layout()->totalHeightForWidth(p.width());
        QVERIFY2(p.height() == fitted, qPrintable(QStringLiteral("%1: %2 high, the layout asks for %3")
                                                      .arg(QLatin1String(step.name)).arg(p.height()).arg(fitted)));
    }
}

// A compositor's focus source may go live, or be lost, while the panel is
// put away: the notice says what is true when the panel is shown.
void PanelViewTest::frontApplicationNoticeIsReadEachShowing()
{
    // Held jointly by the case and the function given to the panel, so the text can be changed
    // after the panel has been built.
    auto notice = std::make_shared<QString>();
    rig.reset();
    rig = std::make_unique<Rig>(home->path(), Docs::folder, [notice] { return *notice; });
    PanelView& p = rig->panel;
    const QString onlyX11 = QStringLiteral("Brisko sees only X11 windows on this Wayland desktop (Resolve is one); "
                                           "the manual says how to let it see the rest.");
    // Empty, set, empty: the notice must appear and also disappear again, with the height
    // following both ways.
    for (const QString& now : {QString(), onlyX11, QString()}) {
        p.hide();
        *notice = now;
        p.show();
        QCoreApplication::processEvents();
        QCOMPARE(p.frontApplicationNotice()->isVisible(), !now.isEmpty());
        QCOMPARE(p.frontApplicationNotice()->text(), now);
        QCOMPARE(p.height(), p.layout()->totalHeightForWidth(p.width()));
    }
}

// The Apps section lists Resolve and After Effects always, then the editors
// installed here when the panel shows, in a fixed order, each with its keys;
// the panel's height follows.
void PanelViewTest::appsSectionListsTheInstalledEditors_data()
{
    QTest::addColumn<HostAppSet>("installed");
    QTest::addColumn<QStringList>("rows");
    const QString arrows = QStringLiteral("Left / Right Arrow");
    const QString pages = QStringLiteral("Page Up / Page Down");
    QTest::newRow("none") << HostAppSet{}
                          << QStringList{"DaVinci Resolve|" + arrows, "After Effects|" + pages};
    // The set names Shotcut before Blender while the rows expect Blender first: the order belongs
    // to the section, not to the caller.
    QTest::newRow("some") << HostAppSet{HostApp::shotcut, HostApp::blender}
                          << QStringList{"DaVinci Resolve|" + arrows, "After Effects|" + pages, "Blender|" + arrows,
                                         "Shotcut|" + arrows};
    QTest::newRow("all") << HostAppSet::all()
                         << QStringList{"DaVinci Resolve|" + arrows, "After Effects|" + pages, "Blender|" + arrows,
                                        "Flowblade|" + arrows, "Kdenlive|" + arrows, "Natron|" + arrows,
                                        "Olive|" + arrows, "Shotcut|" + arrows};
}

// Compares what is visible with the expected rows, then leaves a picture of the panel for each
// data row.
void PanelViewTest::appsSectionListsTheInstalledEditors()
{
    QFETCH(HostAppSet, installed);
    QFETCH(QStringList, rows);
    PanelView& p = rig->panel;
    // Shown once with nothing installed, so the second showing proves the
    // list is read again.
    p.show();
    p.hide();
    rig->installed = installed;
    // The tray places the panel by the height it has once refitted, still
    // hidden: the height it then shows with.
    p.refit();
    // Taken while the panel is still hidden. If showing it changed the height again, a panel
    // placed by this value would end up in the wrong spot.
    const int placedBy = p.height();
    p.show();
    QCoreApplication::processEvents();
    QCOMPARE(p.height(), placedBy);

    // Top to bottom as the user sees them.
    std::vector<AppRow*> visible;
    // Rows of editors that are not installed may exist without being shown, so visibility decides.
    for (HostApp app : allHostApps) {
        if (p.appRow(app)->isVisible())
            visible.push_back(p.appRow(app));
    }
    // Sorted by height in the panel's own coordinates, as y() alone is relative to the parent and
    // would not compare across different parents. This tests the order on screen instead of the
    // order of the enum.
    std::sort(visible.begin(), visible.end(),
              [&p](AppRow* a, AppRow* b) { return a->mapTo(&p, QPoint()).y() < b->mapTo(&p, QPoint()).y(); });
    QStringList shown;
    for (AppRow* row : visible)
        shown.append(row->checkBox()->text() + QLatin1Char('|') + row->findChild<QLabel*>()->text());
    QCOMPARE(shown, rows);
    QCOMPARE(p.height(), p.layout()->totalHeightForWidth(p.width()));

    const QString folder = QStringLiteral(BRISKO_ARTIFACTS);
    QVERIFY(QDir().mkpath(folder));
    // The data tag is part of the name, as in panel-apps-some.png, so that the rows do not
    // overwrite each other's pictures.
    QVERIFY(p.grab().save(folder + QStringLiteral("/panel-apps-%1.png").arg(QLatin1String(QTest::currentDataTag()))));
}

// The rule in these rows: among entries ending in the suffix, with case respected, the first in
// character order wins. "Z" is 0x5A and "a" is 0x61, so "Z Manual.html" comes before "a
// Manual.html". Hidden files and folders count like other entries.
void PanelViewTest::docsFind_data()
{
    QTest::addColumn<QStringList>("entries"); // a trailing "/" makes a folder
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("found");       // empty: nothing

    const QString manual = QStringLiteral("Manual.html");
    const QString guide = QStringLiteral("AI Guide.md");
    QTest::newRow("exact name") << QStringList{"Manual.html"} << manual << "Manual.html";
    QTest::newRow("sorted first wins") << QStringList{"Manual.html", "A Manual.html"} << manual << "A Manual.html";
    QTest::newRow("lower-case m does not match") << QStringList{"Brisko manual.html"} << manual << "";
    QTest::newRow("upper case sorts first") << QStringList{"a Manual.html", "Z Manual.html"} << manual << "Z Manual.html";
    QTest::newRow("hidden entry") << QStringList{".Manual.html"} << manual << ".Manual.html";
    QTest::newRow("folder entry") << QStringList{"Old Manual.html/"} << manual << "Old Manual.html";
    QTest::newRow("only the guide") << QStringList{"Brisko AI Guide.md"} << manual << "";
    QTest::newRow("guide") << QStringList{"Brisko AI Guide.md", "Brisko Manual.html"} << guide << "Brisko AI Guide.md";
    // E followed by a combining accent composes to U+00C9, which sorts after F (U+0046). Compared
    // uncomposed, the plain E (U+0045) would come first and the other file would win.
    QTest::newRow("composed before compared") << QStringList{QString::fromUtf8("E\u0301 Manual.html"), "F Manual.html"}
                                              << manual << "F Manual.html";
}

// Builds the listed entries in an empty folder and searches it. The files stay empty, since the
// search goes by name.
void PanelViewTest::docsFind()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, suffix);
    QFETCH(QString, found);

    QTemporaryDir folder;
    for (const QString& entry : entries) {
        if (entry.endsWith(u'/')) {
            // Cuts the "/" that marks a folder in the table before creating it.
            QVERIFY(QDir(folder.path()).mkdir(entry.chopped(1)));
        } else {
            QFile file(folder.filePath(entry));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    // The result is a full path, hence the comparison with folder.filePath(). value_or() turns a
    // missing result into an empty string, so it fails the comparison and prints both values.
    const std::optional<QString> result = Docs::find(suffix, folder.path());
    if (found.isEmpty())
        QVERIFY(!result);
    else
        QCOMPARE(result.value_or(QString()), folder.filePath(found));
}

// Checks the search at its edges, then the panel with the documents found in the real folder, and
// saves pictures of two states: without access, and with access and an update.
void PanelViewTest::screenshots()
{
    // No folder at all and a folder that does not exist both count as nothing found, not as an
    // error.
    QVERIFY(!Docs::find(QStringLiteral("x"), std::nullopt));
    QVERIFY(!Docs::find(QStringLiteral("Manual.html"), QStringLiteral("/nonexistent/Docs")));
    // The default folder has to hold both documents, or the row checked below would not be
    // complete.
    QVERIFY(Docs::find(QStringLiteral("Manual.html"), Docs::folder()));
    QVERIFY(Docs::find(QStringLiteral("AI Guide.md"), Docs::folder()));

    PanelView& p = rig->panel;
    p.show();
    QVERIFY(p.documentsRow()->isVisible());
    QCOMPARE(p.width(), 320);
    const QString folder = QStringLiteral(BRISKO_ARTIFACTS);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(p.grab().save(folder + QStringLiteral("/panel-needs-access.png")));

    rig->announce(R"j({"version":"2.0"})j");
    rig->access->trusted = true;
    rig->controller.refresh();
    QVERIFY(p.grab().save(folder + QStringLiteral("/panel-update-available.png")));

    // Something was really painted: the grab holds more than the background.
    const QImage shot = p.grab().toImage();
    // Every third pixel both ways is enough: a blank grab gives one colour, while icons, text and
    // its smoothed edges give many.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    QVERIFY(colours.size() > 20);
}

// Supplies main(), with the application object widgets need, and runs the slots. The .moc include
// after it is required because a Q_OBJECT class declared in a .cpp has its generated code compiled
// in here.
QTEST_MAIN(PanelViewTest)
#include "PanelViewTest.moc"
