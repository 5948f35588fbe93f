#include "platform/linux/focus/FocusCombiner.h"

#include "platform/linux/focus/FocusLog.h"

namespace {

// An empty name says nothing, so it matches nothing.
bool sameName(std::string_view a, std::string_view b)
{
    return !a.empty() && sameNameIgnoringCase(a, b);
}

// Whether the compositor's window is the one XWayland has active: compositors
// name an X11 window by its class (some lower-case it) or its process.
bool sameWindow(const CompositorWindow& window, const LinuxAppIdentity& x11, const RunningApplication& x11App)
{
    return sameName(window.appId, x11.wmClass) || sameName(window.appId, x11.wmInstance)
        || (window.pid != 0 && static_cast<std::int32_t>(window.pid) == x11App.processIdentifier);
}

bool sameApplication(const std::optional<RunningApplication>& a, const std::optional<RunningApplication>& b)
{
    return a.has_value() == b.has_value()
        && (!a || (a->bundleIdentifier == b->bundleIdentifier && a->processIdentifier == b->processIdentifier));
}

} // namespace

FocusCombiner::FocusCombiner(std::shared_ptr<X11FocusSource> x11Source)
    : x11(std::move(x11Source))
{
    settling.setSingleShot(true);
    settling.setInterval(settleTime);
    QObject::connect(&settling, &QTimer::timeout, [this] { decide(); });
    if (x11) {
        x11->observeActivations([this](const std::optional<RunningApplication>&) {
            // A compositor change waiting to settle is decided with this one.
            if (!settling.isActive())
                decide();
        });
    }
    front = x11Front();
}

void FocusCombiner::follow(std::unique_ptr<CompositorFocusSource> source)
{
    compositor = std::move(source);
    compositor->start({.focused = [this](const std::optional<CompositorWindow>& window) { compositorFocused(window); },
                       .liveChanged = [this](bool live) { compositorLiveChanged(live); },
                       .pointerOver = [this](std::uint32_t process) {
                           if (!compositor->live() || !compositor->tellsPointerWindow())
                               return;
                           qCDebug(lcFocus) << "the compositor reports the pointer over pid" << process;
                           compositorPointer->publish(static_cast<std::int32_t>(process));
                       },
                       .modifiersHeld = [this](bool held) {
                           if (!compositor->live())
                               return;
                           qCInfo(lcFocus) << "the compositor says modifiers held:" << held;
                           compositorModifiers->tell(held);
                       }});
}

void FocusCombiner::observeActivations(Observer observer)
{
    observers.push_back(std::move(observer));
}

std::string_view FocusCombiner::compositorSourceName() const
{
    return compositor ? compositor->name() : std::string_view();
}

void FocusCombiner::compositorFocused(const std::optional<CompositorWindow>& window)
{
    if (window)
        qCDebug(lcFocus).noquote() << "the compositor reports" << QString::fromStdString(window->appId)
                                   << QString::fromStdString(window->instance) << "pid" << window->pid;
    else
        qCDebug(lcFocus) << "the compositor reports nothing in front";
    reported = window;
    if (!settling.isActive())
        settling.start();
}

void FocusCombiner::compositorLiveChanged(bool live)
{
    // Going live, the source reports the current focus; until then, and from
    // the moment it is lost, XWayland's word is all there is.
    reported.reset();
    // A source going live tells the pointer's window with its first report;
    // until then nobody knows it, and a lost one knows nothing any more.
    compositorPointer->forget();
    compositorModifiers->forget();
    qCInfo(lcFocus).noquote() << "the compositor's focus reports" << (live ? "are live" : "stopped: XWayland alone tells");
    if (const std::string why = live ? std::string() : compositor->whyNotLive(); !why.empty())
        qCInfo(lcFocus).noquote() << "the compositor's source says:" << QString::fromStdString(why);
    if (!live) {
        settling.stop();
        decide();
    }
}

std::optional<RunningApplication> FocusCombiner::x11Front() const
{
    return x11 ? x11->frontmostApplication() : std::nullopt;
}

std::pair<std::optional<RunningApplication>, bool> FocusCombiner::combined() const
{
    if (!compositorLive() || !reported)
        return {x11Front(), true};
    const std::optional<CompositorWindow>& window = *reported;
    if (!window)
        return {std::nullopt, false};
    const std::optional<RunningApplication> x11App = x11Front();
    const std::optional<LinuxAppIdentity> x11Identity = x11 ? x11->activeIdentity() : std::nullopt;
    if (x11App && x11Identity && sameWindow(*window, *x11Identity, *x11App))
        return {x11App, true};
    LinuxAppIdentity identity{.wmInstance = window->instance, .flatpakId = window->sandboxId, .appId = window->appId};
    identity.readProcess(window->pid);
    return {RunningApplication{identity.bundleIdentifier(), static_cast<std::int32_t>(window->pid)}, false};
}

void FocusCombiner::decide()
{
    auto [now, isX11] = combined();
    // Before the observers hear of the change: the worker may admit a gesture
    // as soon as it knows the new front application.
    frontIsX11->store(isX11, std::memory_order_relaxed);
    if (sameApplication(now, front))
        return;
    front = std::move(now);
    for (const Observer& observer : observers)
        observer(front);
}
