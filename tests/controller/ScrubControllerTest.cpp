#include "ControllerDoubles.h"
#include "ScriptedEventServices.h"

#include "controller/ScrubController.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const RunningApplication resolve{"com.blackmagic-design.DaVinciResolve", 4100};

// A controller on the scripted backend with its own settings file.
struct Rig {
    explicit Rig(const QString& settingsPath)
        : controller(ControllerPlatform{services, nullptr, front, access}, settingsPath)
    {
    }
    ~Rig()
    {
        controller.worker()->stop();
        services->waitForLoopsEnded(services->tapsCreated());
    }

    std::shared_ptr<ScriptedEventServices> services = std::make_shared<ScriptedEventServices>();
    std::shared_ptr<FakeFrontApplications> front = std::make_shared<FakeFrontApplications>();
    std::shared_ptr<FakeInputAccess> access = std::make_shared<FakeInputAccess>();
    ScrubController controller;
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class ScrubControllerTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
    }

    void firstRunGivesTheDefaultsAndPushesThemAtStart();
    void everySettingSurvivesARoundTrip();
    void aChangeNotifiesAndAnEqualValueOnlyWritesAndPushes();
    void everyAppOffPushesAnEmptySet();
    void eachEditorsSwitchSurvivesARoundTripAlone_data();
    void eachEditorsSwitchSurvivesARoundTripAlone();
    void aFileFromBeforeTheEditorsIsReadAsItWas();
    void anAppsSwitchNotifiesForThatAppOnly();
    void storedValuesThatAreNotValuesReadAsDefaults_data();
    void storedValuesThatAreNotValuesReadAsDefaults();
    void refreshFollowsInputAccess_data();
    void refreshFollowsInputAccess();
    void grantingAndWithdrawingTakeOneTickEach();
    void refusedTapIsTriedAgainAtEveryTick();
    void startSchedulesTheTwoSecondCheck();
    void activationReachesTheWorkerAtOnce();
    void switchingOffKeepsTheTapRunning();

private:
    QString settingsPath() const { return home->filePath(QStringLiteral("Brisko/Brisko.conf")); }

    std::unique_ptr<QTemporaryDir> home;
};

void ScrubControllerTest::firstRunGivesTheDefaultsAndPushesThemAtStart()
{
    Rig rig(settingsPath());
    ScrubController& c = rig.controller;
    QVERIFY(c.enabled() && c.resolveOn() && c.afterEffectsOn() && c.trackpadOn() && c.mouseOn());
    QVERIFY(!c.trackpadReverse() && !c.momentum() && !c.mouseReverse());
    QCOMPARE(c.trackpadSpeed(), 1.0);
    QCOMPARE(c.mouseSpeed(), 1.0);
    QVERIFY(!c.trusted() && !c.running());
    QVERIFY(!QFile::exists(settingsPath()));

    ScrubConfig stale;
    stale.enabled = false;
    c.worker()->setConfig(stale);
    c.start();
    QVERIFY(c.worker()->currentConfig() == ScrubConfig{});
    QVERIFY(!QFile::exists(settingsPath()));
}

void ScrubControllerTest::everySettingSurvivesARoundTrip()
{
    {
        Rig first(settingsPath());
        ScrubController& c = first.controller;
        c.setEnabled(false);
        c.setResolveOn(false);
        c.setAfterEffectsOn(false);
        c.setTrackpadOn(false);
        c.setTrackpadSpeed(1.189207115002721);
        c.setTrackpadReverse(true);
        c.setMomentum(true);
        c.setMouseOn(false);
        c.setMouseSpeed(0.25);
        c.setMouseReverse(true);
    }
    Rig second(settingsPath());
    ScrubController& c = second.controller;
    QVERIFY(!c.enabled() && !c.resolveOn() && !c.afterEffectsOn() && !c.trackpadOn() && !c.mouseOn());
    QVERIFY(c.trackpadReverse() && c.momentum() && c.mouseReverse());
    QCOMPARE(c.trackpadSpeed(), 1.189207115002721);
    QCOMPARE(c.mouseSpeed(), 0.25);
}

void ScrubControllerTest::aChangeNotifiesAndAnEqualValueOnlyWritesAndPushes()
{
    Rig rig(settingsPath());
    ScrubController& c = rig.controller;
    QSignalSpy speedChanged(&c, &ScrubController::mouseSpeedChanged);
    QSignalSpy reverseChanged(&c, &ScrubController::mouseReverseChanged);

    c.setMouseSpeed(2.0);
    QCOMPARE(speedChanged.size(), 1);
    QCOMPARE(c.worker()->currentConfig().tuning.mouse.speed, 2.0);

    c.worker()->setConfig(ScrubConfig{});
    c.setMouseSpeed(2.0);
    QCOMPARE(speedChanged.size(), 1);
    QCOMPARE(c.worker()->currentConfig().tuning.mouse.speed, 2.0);

    c.setMouseReverse(false);
    QCOMPARE(reverseChanged.size(), 0);
    QVERIFY(contents(settingsPath()).contains("mouse.reverse=false"));
    QVERIFY(!contents(settingsPath()).contains("trackpad.reverse"));
}

void ScrubControllerTest::everyAppOffPushesAnEmptySet()
{
    Rig rig(settingsPath());
    QVERIFY(rig.controller.worker()->currentConfig().apps == HostAppSet::all());
    HostAppSet expected = HostAppSet::all();
    for (HostApp app : allHostApps) {
        rig.controller.setAppOn(app, false);
        expected.erase(app);
        QVERIFY2(rig.controller.worker()->currentConfig().apps == expected, rawValue(app).data());
    }
    QVERIFY(expected.empty());
}

void ScrubControllerTest::eachEditorsSwitchSurvivesARoundTripAlone_data()
{
    QTest::addColumn<HostApp>("app");
    QTest::addColumn<QByteArray>("line");
    for (HostApp app : allHostApps)
        QTest::newRow(rawValue(app).data()) << app << QByteArray("app.") + rawValue(app).data() + "=false";
}

void ScrubControllerTest::eachEditorsSwitchSurvivesARoundTripAlone()
{
    QFETCH(HostApp, app);
    QFETCH(QByteArray, line);
    {
        Rig first(settingsPath());
        first.controller.setAppOn(app, false);
    }
    QVERIFY2(contents(settingsPath()).contains(line), contents(settingsPath()).constData());
    Rig second(settingsPath());
    HostAppSet expected = HostAppSet::all();
    expected.erase(app);
    for (HostApp other : allHostApps)
        QCOMPARE(second.controller.appOn(other), expected.contains(other));
    second.controller.start();
    QVERIFY(second.controller.worker()->currentConfig().apps == expected);
}

// Written before there were more than two hosts: what it says still holds,
// and the editors it does not name are on.
void ScrubControllerTest::aFileFromBeforeTheEditorsIsReadAsItWas()
{
    const QByteArray file("[General]\napp.afterEffects=false\napp.resolve=true\nenabled=true\nmouse.speed=2\n");
    QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).absolutePath()));
    writeFile(settingsPath(), file);
    Rig rig(settingsPath());
    ScrubController& c = rig.controller;
    HostAppSet expected = HostAppSet::all();
    expected.erase(HostApp::afterEffects);
    c.start();
    QVERIFY(c.resolveOn() && !c.afterEffectsOn() && c.appOn(HostApp::kdenlive));
    QVERIFY(c.worker()->currentConfig().apps == expected);
    QCOMPARE(c.mouseSpeed(), 2.0);
    QCOMPARE(contents(settingsPath()), file);
}

void ScrubControllerTest::anAppsSwitchNotifiesForThatAppOnly()
{
    Rig rig(settingsPath());
    ScrubController& c = rig.controller;
    QSignalSpy appChanged(&c, &ScrubController::appOnChanged);
    QSignalSpy resolveChanged(&c, &ScrubController::resolveOnChanged);
    QSignalSpy afterEffectsChanged(&c, &ScrubController::afterEffectsOnChanged);

    c.setAppOn(HostApp::kdenlive, false);
    c.setAppOn(HostApp::kdenlive, false);
    c.setResolveOn(false);
    QCOMPARE(appChanged.size(), 2);
    QCOMPARE(appChanged.at(0).at(0).value<HostApp>(), HostApp::kdenlive);
    QCOMPARE(appChanged.at(1).at(0).value<HostApp>(), HostApp::resolve);
    QCOMPARE(resolveChanged.size(), 1);
    QCOMPARE(afterEffectsChanged.size(), 0);
}

void ScrubControllerTest::storedValuesThatAreNotValuesReadAsDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("trackpadSpeed");
    QTest::addColumn<double>("mouseSpeed");
    QTest::addColumn<bool>("mouseReverse");

    QTest::newRow("words for numbers") << QByteArray("[General]\ntrackpad.speed=fast\nmouse.speed=\n") << true << 1.0 << 1.0 << false;
    QTest::newRow("not finite") << QByteArray("[General]\ntrackpad.speed=nan\nmouse.speed=inf\n") << true << 1.0 << 1.0 << false;
    QTest::newRow("out of the slider's range") << QByteArray("[General]\ntrackpad.speed=9.5\nmouse.speed=-3\n") << true
                                               << 9.5 << -3.0 << false;
    QTest::newRow("flags not booleans") << QByteArray("[General]\nenabled=maybe\nmouse.reverse=2\n") << true << 1.0 << 1.0
                                        << false;
    QTest::newRow("flags as words and digits") << QByteArray("[General]\nenabled=FALSE\nmouse.reverse=1\n") << false << 1.0
                                               << 1.0 << true;
    QTest::newRow("list value") << QByteArray("[General]\nmouse.speed=1, 2\nenabled=true, false\n") << true << 1.0 << 1.0
                                << false;
}

void ScrubControllerTest::storedValuesThatAreNotValuesReadAsDefaults()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, enabled);
    QFETCH(double, trackpadSpeed);
    QFETCH(double, mouseSpeed);
    QFETCH(bool, mouseReverse);

    QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).absolutePath()));
    writeFile(settingsPath(), file);
    Rig rig(settingsPath());
    ScrubController& c = rig.controller;
    QCOMPARE(c.enabled(), enabled);
    QCOMPARE(c.trackpadSpeed(), trackpadSpeed);
    QCOMPARE(c.mouseSpeed(), mouseSpeed);
    QCOMPARE(c.mouseReverse(), mouseReverse);
    c.start();
    QCOMPARE(c.worker()->currentConfig().tuning.trackpad.speed, trackpadSpeed);
    QCOMPARE(contents(settingsPath()), file);
}

void ScrubControllerTest::refreshFollowsInputAccess_data()
{
    QTest::addColumn<bool>("trustedNow");
    QTest::addColumn<bool>("runningBefore");
    QTest::addColumn<bool>("runningAfter");

    QTest::newRow("granted, idle: starts") << true << false << true;
    QTest::newRow("granted, running: stays") << true << true << true;
    QTest::newRow("withdrawn, running: stops") << false << true << false;
    QTest::newRow("withdrawn, idle: nothing") << false << false << false;
}

void ScrubControllerTest::refreshFollowsInputAccess()
{
    QFETCH(bool, trustedNow);
    QFETCH(bool, runningBefore);
    QFETCH(bool, runningAfter);

    Rig rig(settingsPath());
    ScrubController& c = rig.controller;
    rig.access->trusted = runningBefore;
    c.refresh();
    QCOMPARE(c.running(), runningBefore);
    const auto tapBefore = rig.services->latestTap();
    if (tapBefore)
        tapBefore->enabled = false; // the system switched it off meanwhile

    QSignalSpy trustedChanged(&c, &ScrubController::trustedChanged);
    QSignalSpy runningChanged(&c, &ScrubController::runningChanged);
    rig.access->trusted = trustedNow;
    c.refresh();
    QCOMPARE(c.trusted(), trustedNow);
    QCOMPARE(c.running(), runningAfter);
    QCOMPARE(c.worker()->isRunning(), runningAfter);
    QCOMPARE(trustedChanged.size(), trustedNow != runningBefore ? 1 : 0);
    QCOMPARE(runningChanged.size(), runningAfter != runningBefore ? 1 : 0);
    if (runningAfter)
        QVERIFY(rig.services->latestTap()->isEnabled());
    QCOMPARE(rig.services->tapsCreated(), (runningBefore || runningAfter) ? 1 : 0);
}

void ScrubControllerTest::grantingAndWithdrawingTakeOneTickEach()
{
    Rig rig(settingsPath());
    ScrubController& c = rig.controller;
    QSignalSpy trustedChanged(&c, &ScrubController::trustedChanged);
    QSignalSpy runningChanged(&c, &ScrubController::runningChanged);

    rig.access->trusted = true;
    c.refresh();
    QVERIFY(c.trusted() && c.running());
    c.refresh();
    QCOMPARE(trustedChanged.size(), 1);
    QCOMPARE(runningChanged.size(), 1);

    rig.access->trusted = false;
    c.refresh();
    QVERIFY(!c.trusted() && !c.running());
    QVERIFY(rig.services->waitForLoopsEnded(1));
    c.refresh();
    QCOMPARE(trustedChanged.size(), 2);
    QCOMPARE(runningChanged.size(), 2);
}

void ScrubControllerTest::refusedTapIsTriedAgainAtEveryTick()
{
    Rig rig(settingsPath());
    rig.services->permission = false;
    rig.access->trusted = true;
    rig.controller.refresh();
    QVERIFY(rig.controller.trusted());
    QVERIFY(!rig.controller.running());

    rig.services->permission = true;
    rig.controller.refresh();
    QVERIFY(rig.controller.running());
}

void ScrubControllerTest::startSchedulesTheTwoSecondCheck()
{
    Rig rig(settingsPath());
    rig.access->trusted = true;
    rig.controller.start();
    QVERIFY(rig.controller.running());

    rig.access->trusted = false;
    QSignalSpy runningChanged(&rig.controller, &ScrubController::runningChanged);
    QVERIFY(runningChanged.wait(3000));
    QVERIFY(!rig.controller.running());

    rig.controller.openAccessibilitySettings();
    QCOMPARE(rig.access->settingsOpened, 1);
}

void ScrubControllerTest::activationReachesTheWorkerAtOnce()
{
    Rig rig(settingsPath());
    rig.access->trusted = true;
    rig.controller.start();

    TapEvent roll{.dx = -2, .continuous = false};
    rig.services->now = 10;
    rig.services->deliver(TapEventType::scrollWheel, roll);
    QVERIFY(rig.services->postedKeys().empty());

    rig.front->activate(resolve);
    rig.services->now = 20;
    rig.services->deliver(TapEventType::scrollWheel, roll);
    QCOMPARE(rig.services->postedKeys().size(), 4u);

    rig.front->activate(std::nullopt);
    rig.services->now = 30;
    rig.services->deliver(TapEventType::scrollWheel, roll);
    QCOMPARE(rig.services->postedKeys().size(), 4u);
}

void ScrubControllerTest::switchingOffKeepsTheTapRunning()
{
    Rig rig(settingsPath());
    rig.access->trusted = true;
    rig.front->front = resolve;
    rig.controller.start();
    rig.controller.setEnabled(false);
    rig.controller.refresh();
    QVERIFY(rig.controller.running());

    TapEvent roll{.dx = -2, .continuous = false};
    QVERIFY(rig.services->deliver(TapEventType::scrollWheel, roll) == std::optional<TapEvent*>(&roll));
    QVERIFY(rig.services->postedKeys().empty());
}

QTEST_GUILESS_MAIN(ScrubControllerTest)
#include "ScrubControllerTest.moc"
