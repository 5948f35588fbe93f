#include "platform/linux/compositor/WindowListFocusSource.h"

#include "platform/linux/compositor/CompositorLog.h"
#include "platform/linux/compositor/CosmicToplevelFocusSource.h"
#include "platform/linux/compositor/WlrootsToplevelFocusSource.h"

#include <algorithm>
#include <utility>

WindowListFocusSource::List WindowListFocusSource::choose(const std::vector<WaylandGlobalsProbe::Global>& globals)
{
    const auto offers = [&](auto isInterface, std::uint32_t oldest) {
        return std::ranges::any_of(globals, [&](const WaylandGlobalsProbe::Global& global) {
            return isInterface(global.interface.c_str()) && global.version >= oldest;
        });
    };
    if (offers(CosmicToplevelFocusSource::isInfo, CosmicToplevelFocusSource::oldestInfoVersion)
        && offers(CosmicToplevelFocusSource::isList, 1))
        return List::Cosmic;
    if (offers(WlrootsToplevelFocusSource::isManager, 1))
        return List::Wlroots;
    return List::None;
}

WindowListFocusSource::WindowListFocusSource(std::string display, QObject* parent)
    : QObject(parent)
    , displayName(std::move(display))
{
    retryTimer.setInterval(retryInterval);
    retryTimer.setSingleShot(true);
    connect(&retryTimer, &QTimer::timeout, this, &WindowListFocusSource::ask);
}

WindowListFocusSource::~WindowListFocusSource() = default;

void WindowListFocusSource::start(Listener focusListener)
{
    listener = std::move(focusListener);
    ask();
}

void WindowListFocusSource::ask()
{
    probe = std::make_unique<WaylandGlobalsProbe>(displayName);
    probe->ask([this](const std::optional<std::vector<WaylandGlobalsProbe::Global>>& globals) { answered(globals); });
}

void WindowListFocusSource::answered(const std::optional<std::vector<WaylandGlobalsProbe::Global>>& globals)
{
    // Called from the probe's own reading: it goes once that has returned.
    probe.release()->deleteLater();
    if (!globals) {
        // The compositor is not there yet: a session starting Brisko early.
        retryTimer.start();
        return;
    }
    switch (choose(*globals)) {
    case List::Cosmic: chosen = std::make_unique<CosmicToplevelFocusSource>(displayName); break;
    case List::Wlroots: chosen = std::make_unique<WlrootsToplevelFocusSource>(displayName); break;
    case List::None:
        qCInfo(lcCompositor) << "Brisko: the Wayland compositor offers no window list; XWayland alone tells";
        return;
    }
    chosen->start(listener);
}
