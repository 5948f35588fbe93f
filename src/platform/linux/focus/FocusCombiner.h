#pragma once

#include "controller/FrontApplicationSource.h"
#include "platform/linux/compositor/CompositorFocusSource.h"
#include "platform/linux/focus/CompositorModifiers.h"
#include "platform/linux/input/PointerWindow.h"
#include "platform/linux/x11/X11FocusSource.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The front application on a Wayland desktop, from two witnesses: the
// compositor's own report (a compositor source), which sees every window, and
// XWayland's _NET_ACTIVE_WINDOW, which sees only X11 windows but knows their
// class and host process exactly. While the compositor source is live it alone
// decides; XWayland only fills in the detail when the compositor source names an
// X11 window XWayland also has active. When the compositor source is absent or
// lost, XWayland alone answers, as on an X11 desktop.
//
// A compositor may report nothing for a moment between two windows (KWin does,
// ~2 ms), so the compositor side's changes are read once they have settled for
// `settleTime`, timed from the first one.
//
// Whether the front window is one XWayland has active is published for the
// tap thread: only then can the window under the pointer, which XWayland
// tells, be compared with it. Over a compositor Wayland window XWayland's pointer
// stays where it last left an X11 window.
//
// Threading: main thread only, but for the published flag, which the tap
// thread reads.
class FocusCombiner : public FrontApplicationSource {
public:
    static constexpr std::chrono::milliseconds settleTime{30};

    // `x11` may be null (a Wayland session without XWayland).
    explicit FocusCombiner(std::shared_ptr<X11FocusSource> x11);
    FocusCombiner(const FocusCombiner&) = delete;
    FocusCombiner& operator=(const FocusCombiner&) = delete;

    // Starts the compositor's source, once. Not done at construction: a source
    // may load code into the compositor that reports to this process, which
    // only the one Brisko of the session may do.
    void follow(std::unique_ptr<CompositorFocusSource> source);

    std::optional<RunningApplication> frontmostApplication() override { return front; }
    void observeActivations(Observer observer) override;

    // True while the front window, if any, is the one XWayland has active;
    // false while the compositor names another (or nothing).
    std::shared_ptr<const std::atomic<bool>> frontIsX11Window() const { return frontIsX11; }
    // The window under the pointer as the compositor's source tells it:
    // unknown while the source is not live or does not tell.
    std::shared_ptr<const PointerWindow> compositorPointerWindow() const { return compositorPointer; }
    // The modifiers held as the compositor's source tells them: not telling
    // while the source is not live or says nothing of them.
    std::shared_ptr<HeldModifiers> compositorHeldModifiers() const { return compositorModifiers; }

    // Whether the compositor's own report decides now.
    bool compositorLive() const { return compositor && compositor->live(); }
    bool compositorTellsPointerWindow() const { return compositorLive() && compositor->tellsPointerWindow(); }
    // The compositor source's name; empty when there is none.
    std::string_view compositorSourceName() const;
    // Why the compositor source is not live, as it says it; empty when it
    // says nothing, is live, or there is none.
    std::string compositorWhyNotLive() const { return compositor ? compositor->whyNotLive() : std::string(); }

private:
    void compositorFocused(const std::optional<CompositorWindow>& window);
    void compositorLiveChanged(bool live);
    void decide();
    // The front application, and whether XWayland has its window active.
    std::pair<std::optional<RunningApplication>, bool> combined() const;
    std::optional<RunningApplication> x11Front() const;

    std::shared_ptr<X11FocusSource> x11;
    std::unique_ptr<CompositorFocusSource> compositor;
    // The compositor source's latest report, once it has made one since going live.
    std::optional<std::optional<CompositorWindow>> reported;
    std::optional<RunningApplication> front;
    const std::shared_ptr<std::atomic<bool>> frontIsX11 = std::make_shared<std::atomic<bool>>(true);
    const std::shared_ptr<PointerWindow> compositorPointer = std::make_shared<PointerWindow>();
    const std::shared_ptr<CompositorModifiers> compositorModifiers = std::make_shared<CompositorModifiers>();
    std::vector<Observer> observers;
    QTimer settling;
};
