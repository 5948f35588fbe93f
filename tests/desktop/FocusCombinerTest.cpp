#include "platform/linux/FocusCombiner.h"
#include "platform/linux/X11FrontPointerTarget.h"

#include <QTest>

#include <unistd.h>

namespace {

const std::string resolveBundle = "com.blackmagic-design.DaVinciResolve";
const auto resolvePid = static_cast<std::int32_t>(::getpid());
constexpr std::int32_t editorPid = 4242;

// XWayland's side, set as a test would have the active window change.
class FakeX11Front : public X11FrontSource {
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
class FakeNativeSource : public NativeFocusSource {
public:
    std::string_view name() const override { return "fake compositor"; }
    void start(Listener started) override { listener = std::move(started); }
    bool live() const override { return isLive; }

    void setLive(bool now)
    {
        isLive = now;
        listener.liveChanged(now);
    }
    void report(std::optional<NativeWindow> window) { listener.focused(window); }

private:
    Listener listener;
    bool isLive = false;
};

// XWayland's answer for the window under the pointer.
struct FixedPointerTarget : PointerTarget {
    static constexpr std::int32_t pid = 777;
    std::int32_t processUnderPointer() override { return pid; }
};

LinuxAppIdentity resolveX11() { return {.wmInstance = "resolve", .wmClass = "Resolve"}; }
LinuxAppIdentity editorX11() { return {.wmInstance = "gedit", .wmClass = "Gedit"}; }

struct Decision {
    std::optional<LinuxAppIdentity> x11Window;
    std::int32_t x11Pid = 0;
    bool nativeLive = false;
    std::optional<NativeWindow> nativeWindow;
    std::optional<RunningApplication> expected;
    // Whether the front window is XWayland's, so the window under the pointer
    // as XWayland tells it may be compared with it.
    bool frontIsX11 = true;
};

} // namespace

Q_DECLARE_METATYPE(Decision)

class FocusCombinerTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        auto nativeSource = std::make_unique<FakeNativeSource>();
        native = nativeSource.get();
        x11 = std::make_shared<FakeX11Front>();
        combiner = std::make_unique<FocusCombiner>(x11);
        combiner->follow(std::move(nativeSource));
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

private:
    bool frontIsResolve() const
    {
        const auto app = combiner->frontmostApplication();
        return app && app->bundleIdentifier == resolveBundle;
    }

    FakeNativeSource* native = nullptr;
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

    QTest::newRow("no native source: XWayland's Resolve") << Decision{resolveX11(), resolvePid, false, {}, resolve};
    QTest::newRow("no native source: XWayland's nothing") << Decision{{}, 0, false, {}, {}};
    // Mutter and KWin leave _NET_ACTIVE_WINDOW alone in some versions, and
    // Hyprland once left it stale: the compositor's word wins.
    QTest::newRow("native names a Wayland window while XWayland still names Resolve")
        << Decision{resolveX11(), resolvePid, true, NativeWindow{.appId = "org.gnome.TextEditor", .pid = editorPid},
                    editor, false};
    QTest::newRow("native names a Wayland editor by its app id")
        << Decision{resolveX11(), resolvePid, true, NativeWindow{.appId = "org.kde.kdenlive", .pid = editorPid},
                    RunningApplication{"org.kde.kdenlive", editorPid}, false};
    QTest::newRow("native names nothing while XWayland still names Resolve")
        << Decision{resolveX11(), resolvePid, true, std::nullopt, {}, false};
    QTest::newRow("native names a window without an app id while XWayland names Resolve")
        << Decision{resolveX11(), resolvePid, true, NativeWindow{.pid = editorPid}, editor, false};
    // The compositor's pid for an X11 window may be a sandbox's; XWayland's is the host's.
    QTest::newRow("native names Resolve's class: XWayland's process")
        << Decision{resolveX11(), resolvePid, true, NativeWindow{.appId = "resolve", .pid = 7}, resolve};
    QTest::newRow("native's class matches case-blind")
        << Decision{resolveX11(), resolvePid, true, NativeWindow{.appId = "RESOLVE"}, resolve};
    QTest::newRow("native names Resolve before XWayland has caught up")
        << Decision{editorX11(), editorPid, true, NativeWindow{.appId = "resolve", .pid = 99},
                    RunningApplication{resolveBundle, 99}, false};
    QTest::newRow("native names Resolve's sandbox")
        << Decision{{}, 0, true, NativeWindow{.appId = "x", .sandboxId = "com.blackmagic.ResolveStudio", .pid = 5},
                    RunningApplication{resolveBundle, 5}, false};
    QTest::newRow("native names an X11 editor: XWayland's detail")
        << Decision{editorX11(), editorPid, true, NativeWindow{.appId = "gedit"}, editor};
}

void FocusCombinerTest::whoDecides()
{
    QFETCH(Decision, decision);
    x11->activate(decision.x11Window, decision.x11Pid);
    if (decision.nativeLive) {
        native->setLive(true);
        native->report(decision.nativeWindow);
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
    X11FrontPointerTarget guard(std::make_shared<FixedPointerTarget>(), combiner->frontIsX11Window());
    QCOMPARE(guard.processUnderPointer(), decision.frontIsX11 ? FixedPointerTarget::pid : 0);
    if (!seenFrontIsX11.empty())
        QCOMPARE(seenFrontIsX11.back(), decision.frontIsX11);
}

// KWin's script hears "no window" for a moment on the way from one window to
// the next: the worker sees Resolve, then the editor, never nothing.
void FocusCombinerTest::briefNothingBetweenTwoWindowsIsNotReported()
{
    native->setLive(true);
    native->report(NativeWindow{.appId = "resolve", .pid = 10});
    QTRY_VERIFY(frontIsResolve());
    native->report(std::nullopt);
    QTest::qWait(2);
    native->report(NativeWindow{.appId = "org.kde.kdenlive", .pid = 11});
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
    native->setLive(true);
    native->report(NativeWindow{.appId = "foot", .pid = editorPid});
    QTRY_VERIFY(!frontIsResolve());

    native->setLive(false);
    QVERIFY(frontIsResolve());

    // Back, the source's first report decides again; until then XWayland does.
    native->setLive(true);
    QVERIFY(frontIsResolve());
    native->report(std::nullopt);
    QTRY_VERIFY(!combiner->frontmostApplication());
}

void FocusCombinerTest::xwaylandDetailArrivingLateRefinesTheAnswer()
{
    native->setLive(true);
    native->report(NativeWindow{.appId = "resolve"});
    QTRY_VERIFY(frontIsResolve());
    QCOMPARE(combiner->frontmostApplication()->processIdentifier, 0);
    x11->activate(resolveX11(), resolvePid);
    QCOMPARE(combiner->frontmostApplication()->processIdentifier, resolvePid);
}

QTEST_GUILESS_MAIN(FocusCombinerTest)
#include "FocusCombinerTest.moc"
