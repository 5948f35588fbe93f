#include "platform/linux/focus/FocusCombiner.h"
#include "platform/linux/focus/FrontPointerTarget.h"

#include <QTest>

#include <unistd.h>

namespace {

const std::string resolveBundle = "com.blackmagic-design.DaVinciResolve";
const auto resolvePid = static_cast<std::int32_t>(::getpid());
constexpr std::int32_t editorPid = 4242;

// XWayland's side, set as a test would have the active window change.
class FakeX11Front : public X11FocusSource {
public:
    std::optional<RunningApplication> frontmostApplication() override { return front; }
    void observeActivations(Observer observer) override { observers.push_back(std::move(observer)); }
    std::optional<LinuxAppIdentity> activeIdentity() const override { return identity; }

    void activate(std::optional<LinuxAppIdentity> window, std::int32_t pid)
    {
        identity = std::move(window);
        front = identity ? std::optional(RunningApplication{identity->bundleIdentifier(), pid}) : std::nullopt;
        for (const Observer& observer : observers)
            observer(front);
    }

private:
    std::optional<RunningApplication> front;
    std::optional<LinuxAppIdentity> identity;
    std::vector<Observer> observers;
};

// The compositor's side.
class FakeCompositorSource : public CompositorFocusSource {
public:
    std::string_view name() const override { return "fake compositor"; }
    void start(Listener started) override { listener = std::move(started); }
    bool live() const override { return isLive; }
    bool tellsPointerWindow() const override { return tellsPointer; }

    void setLive(bool now)
    {
        isLive = now;
        listener.liveChanged(now);
    }
    void report(std::optional<CompositorWindow> window) { listener.focused(window); }
    void pointerOver(std::uint32_t process) { listener.pointerOver(process); }
    void modifiersHeld(bool held) { listener.modifiersHeld(held); }

    bool tellsPointer = false;

private:
    Listener listener;
    bool isLive = false;
};

// XWayland's answer for the window under the pointer.
constexpr std::int32_t x11PointerPid = 777;

std::shared_ptr<const PointerWindow> x11PointerOver(std::int32_t pid)
{
    auto window = std::make_shared<PointerWindow>();
    window->publish(pid);
    return window;
}

LinuxAppIdentity resolveX11() { return {.wmInstance = "resolve", .wmClass = "Resolve"}; }
LinuxAppIdentity editorX11() { return {.wmInstance = "gedit", .wmClass = "Gedit"}; }

struct Decision {
    std::optional<LinuxAppIdentity> x11Window;
    std::int32_t x11Pid = 0;
    bool compositorLive = false;
    std::optional<CompositorWindow> compositorWindow;
    std::optional<RunningApplication> expected;
    // Whether the front window is XWayland's, so the window under the pointer
    // as XWayland tells it may be compared with it.
    bool frontIsX11 = true;
};

} // namespace

Q_DECLARE_METATYPE(Decision)
Q_DECLARE_METATYPE(PointerWindow::Answer)

class FocusCombinerTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        auto compositorSource = std::make_unique<FakeCompositorSource>();
        compositor = compositorSource.get();
        x11 = std::make_shared<FakeX11Front>();
        combiner = std::make_unique<FocusCombiner>(x11);
        combiner->follow(std::move(compositorSource));
        seen.clear();
        seenFrontIsX11.clear();
        combiner->observeActivations([this](const std::optional<RunningApplication>& app) {
            seen.push_back(app);
            seenFrontIsX11.push_back(combiner->frontIsX11Window()->load());
        });
    }

    void whoDecides_data();
    void whoDecides();
    void briefNothingBetweenTwoWindowsIsNotReported();
    void lostSourceHandsBackToXWaylandUntilItReportsAgain();
    void xwaylandDetailArrivingLateRefinesTheAnswer();
    void compositorsPointerReportsDecideWhileLive();
    void compositorsModifiersTellOnlyWhileLive();
    void witnessesOfThePointer_data();
    void witnessesOfThePointer();

private:
    bool frontIsResolve() const
    {
        const auto app = combiner->frontmostApplication();
        return app && app->bundleIdentifier == resolveBundle;
    }

    FakeCompositorSource* compositor = nullptr;
    std::shared_ptr<FakeX11Front> x11;
    std::unique_ptr<FocusCombiner> combiner;
    std::vector<std::optional<RunningApplication>> seen;
    std::vector<bool> seenFrontIsX11;
};

void FocusCombinerTest::whoDecides_data()
{
    QTest::addColumn<Decision>("decision");
    const RunningApplication resolve{resolveBundle, resolvePid};
    const RunningApplication editor{std::nullopt, editorPid};

    QTest::newRow("no compositor source: XWayland's Resolve") << Decision{resolveX11(), resolvePid, false, {}, resolve};
    QTest::newRow("no compositor source: XWayland's nothing") << Decision{{}, 0, false, {}, {}};
    // Mutter and KWin leave _NET_ACTIVE_WINDOW alone in some versions, and
    // Hyprland once left it stale: the compositor's word wins.
    QTest::newRow("compositor names a Wayland window while XWayland still names Resolve")
        << Decision{resolveX11(), resolvePid, true, CompositorWindow{.appId = "org.gnome.TextEditor", .pid = editorPid},
                    editor, false};
    QTest::newRow("compositor names a Wayland editor by its app id")
        << Decision{resolveX11(), resolvePid, true, CompositorWindow{.appId = "org.kde.kdenlive", .pid = editorPid},
                    RunningApplication{"org.kde.kdenlive", editorPid}, false};
    QTest::newRow("compositor names nothing while XWayland still names Resolve")
        << Decision{resolveX11(), resolvePid, true, std::nullopt, {}, false};
    QTest::newRow("compositor names a window without an app id while XWayland names Resolve")
        << Decision{resolveX11(), resolvePid, true, CompositorWindow{.pid = editorPid}, editor, false};
    // The compositor's pid for an X11 window may be a sandbox's; XWayland's is the host's.
    QTest::newRow("compositor names Resolve's class: XWayland's process")
        << Decision{resolveX11(), resolvePid, true, CompositorWindow{.appId = "resolve", .pid = 7}, resolve};
    QTest::newRow("compositor's class matches case-blind")
        << Decision{resolveX11(), resolvePid, true, CompositorWindow{.appId = "RESOLVE"}, resolve};
    QTest::newRow("compositor names Resolve before XWayland has caught up")
        << Decision{editorX11(), editorPid, true, CompositorWindow{.appId = "resolve", .pid = 99},
                    RunningApplication{resolveBundle, 99}, false};
    QTest::newRow("compositor names Resolve's sandbox")
        << Decision{{}, 0, true, CompositorWindow{.appId = "x", .sandboxId = "com.blackmagic.ResolveStudio", .pid = 5},
                    RunningApplication{resolveBundle, 5}, false};
    QTest::newRow("compositor names an X11 editor: XWayland's detail")
        << Decision{editorX11(), editorPid, true, CompositorWindow{.appId = "gedit"}, editor};
}

void FocusCombinerTest::whoDecides()
{
    QFETCH(Decision, decision);
    x11->activate(decision.x11Window, decision.x11Pid);
    if (decision.compositorLive) {
        compositor->setLive(true);
        compositor->report(decision.compositorWindow);
    }
    QTRY_VERIFY(!seen.empty() || !decision.expected);
    QTest::qWait(2 * static_cast<int>(FocusCombiner::settleTime.count()));
    const auto front = combiner->frontmostApplication();
    QCOMPARE(front.has_value(), decision.expected.has_value());
    if (front) {
        QCOMPARE(front->bundleIdentifier, decision.expected->bundleIdentifier);
        QCOMPARE(front->processIdentifier, decision.expected->processIdentifier);
    }
    // The window under the pointer is asked of XWayland only for its own
    // window in front, and the worker hearing of the change finds it so.
    FrontPointerTarget guard(combiner->compositorPointerWindow(), x11PointerOver(x11PointerPid),
                             combiner->frontIsX11Window());
    QCOMPARE(guard.processUnderPointer(), decision.frontIsX11 ? x11PointerPid : 0);
    if (!seenFrontIsX11.empty())
        QCOMPARE(seenFrontIsX11.back(), decision.frontIsX11);
}

// KWin's script hears "no window" for a moment on the way from one window to
// the next: the worker sees Resolve, then the editor, never nothing.
void FocusCombinerTest::briefNothingBetweenTwoWindowsIsNotReported()
{
    compositor->setLive(true);
    compositor->report(CompositorWindow{.appId = "resolve", .pid = 10});
    QTRY_VERIFY(frontIsResolve());
    compositor->report(std::nullopt);
    QTest::qWait(2);
    compositor->report(CompositorWindow{.appId = "org.kde.kdenlive", .pid = 11});
    QTRY_COMPARE(seen.size(), std::size_t(2));
    QTest::qWait(3 * static_cast<int>(FocusCombiner::settleTime.count()));
    QCOMPARE(seen.size(), std::size_t(2));
    QVERIFY(seen.back().has_value());
    QCOMPARE(seen.back()->processIdentifier, 11);
}

void FocusCombinerTest::lostSourceHandsBackToXWaylandUntilItReportsAgain()
{
    x11->activate(resolveX11(), resolvePid);
    QVERIFY(frontIsResolve());
    compositor->setLive(true);
    compositor->report(CompositorWindow{.appId = "foot", .pid = editorPid});
    QTRY_VERIFY(!frontIsResolve());

    compositor->setLive(false);
    QVERIFY(frontIsResolve());

    // Back, the source's first report decides again; until then XWayland does.
    compositor->setLive(true);
    QVERIFY(frontIsResolve());
    compositor->report(std::nullopt);
    QTRY_VERIFY(!combiner->frontmostApplication());
}

void FocusCombinerTest::xwaylandDetailArrivingLateRefinesTheAnswer()
{
    compositor->setLive(true);
    compositor->report(CompositorWindow{.appId = "resolve"});
    QTRY_VERIFY(frontIsResolve());
    QCOMPARE(combiner->frontmostApplication()->processIdentifier, 0);
    x11->activate(resolveX11(), resolvePid);
    QCOMPARE(combiner->frontmostApplication()->processIdentifier, resolvePid);
}

// A native editor in front, the pointer over a native browser: only the
// compositor can tell, and while its source is live its word decides.
void FocusCombinerTest::compositorsPointerReportsDecideWhileLive()
{
    compositor->tellsPointer = true;
    FrontPointerTarget guard(combiner->compositorPointerWindow(), x11PointerOver(x11PointerPid),
                             combiner->frontIsX11Window());
    compositor->setLive(true);
    compositor->report(CompositorWindow{.appId = "org.kde.kdenlive", .pid = editorPid});
    QTRY_VERIFY(combiner->frontmostApplication().has_value());
    QCOMPARE(guard.processUnderPointer(), 0);

    compositor->pointerOver(4343);
    QCOMPARE(guard.processUnderPointer(), 4343);
    compositor->pointerOver(static_cast<std::uint32_t>(editorPid));
    QCOMPARE(guard.processUnderPointer(), editorPid);
    compositor->pointerOver(0);
    QCOMPARE(guard.processUnderPointer(), PointerTarget::notAnyProcess);

    // Stopped, the source's last word no longer counts: XWayland tells, as
    // for an X11 window in front.
    compositor->setLive(false);
    QCOMPARE(guard.processUnderPointer(), x11PointerPid);
    compositor->setLive(true);
    QCOMPARE(guard.processUnderPointer(), x11PointerPid);
}

// From the source's first word on them until it is lost, the compositor's
// keyboard state tells the modifiers.
void FocusCombinerTest::compositorsModifiersTellOnlyWhileLive()
{
    const std::shared_ptr<HeldModifiers> modifiers = combiner->compositorHeldModifiers();
    QVERIFY(!modifiers->tells());
    compositor->setLive(true);
    QVERIFY(!modifiers->tells());
    compositor->modifiersHeld(true);
    QVERIFY(modifiers->tells());
    QVERIFY(modifiers->held());
    compositor->modifiersHeld(false);
    QVERIFY(modifiers->tells());
    QVERIFY(!modifiers->held());
    compositor->modifiersHeld(true);
    compositor->setLive(false);
    QVERIFY(!modifiers->tells());
    QVERIFY(!modifiers->held());
    compositor->setLive(true);
    QVERIFY(!modifiers->tells());
}

void FocusCombinerTest::witnessesOfThePointer_data()
{
    using State = PointerWindow::State;
    QTest::addColumn<PointerWindow::Answer>("toldByCompositor");
    QTest::addColumn<PointerWindow::Answer>("seenByDisplay");
    QTest::addColumn<bool>("frontIsX11");
    QTest::addColumn<std::int32_t>("target");

    const PointerWindow::Answer unknown{};
    const PointerWindow::Answer pending{State::pending, 10};
    const PointerWindow::Answer overTen{State::known, 10};
    const PointerWindow::Answer overTwenty{State::known, 20};
    const PointerWindow::Answer overNothing{State::known, 0};
    constexpr std::int32_t notAny = PointerTarget::notAnyProcess;
    QTest::newRow("nobody can tell") << unknown << unknown << true << 0;
    QTest::newRow("the display tells for its own window in front") << unknown << overTwenty << true << 20;
    QTest::newRow("the display is not asked for a native window in front") << unknown << overTwenty << false << 0;
    QTest::newRow("the compositor's word outranks the display's") << overTen << overTwenty << true << 10;
    QTest::newRow("the compositor tells for a native window in front") << overTen << unknown << false << 10;
    QTest::newRow("an answer not in yet is no front application's") << pending << overTwenty << true << notAny;
    QTest::newRow("the display's answer not in yet") << unknown << pending << true << notAny;
    QTest::newRow("over no client's window") << overNothing << unknown << false << notAny;
    QTest::newRow("the display finds the bare root") << unknown << overNothing << true << notAny;
}

void FocusCombinerTest::witnessesOfThePointer()
{
    QFETCH(PointerWindow::Answer, toldByCompositor);
    QFETCH(PointerWindow::Answer, seenByDisplay);
    QFETCH(bool, frontIsX11);
    QFETCH(std::int32_t, target);
    const auto set = [](PointerWindow& window, PointerWindow::Answer answer) {
        if (answer.state == PointerWindow::State::known)
            window.publish(answer.process);
        else if (answer.state == PointerWindow::State::pending)
            window.markPending();
    };
    auto fromCompositor = std::make_shared<PointerWindow>();
    auto fromDisplay = std::make_shared<PointerWindow>();
    set(*fromCompositor, toldByCompositor);
    set(*fromDisplay, seenByDisplay);
    FrontPointerTarget guard(fromCompositor, fromDisplay, std::make_shared<std::atomic<bool>>(frontIsX11));
    QCOMPARE(guard.processUnderPointer(), target);
}

QTEST_GUILESS_MAIN(FocusCombinerTest)
#include "FocusCombinerTest.moc"
