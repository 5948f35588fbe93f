#include "platform/linux/compositor/WlrootsToplevelFocusSource.h"

#include "platform/linux/compositor/CompositorLog.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

namespace {

// The newest version whose events the source handles.
constexpr std::uint32_t managerVersion = 3;

} // namespace

bool WlrootsToplevelFocusSource::isManager(const char* interface)
{
    return std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0;
}

struct WlrootsToplevelFocusSource::Events {
    static void global(void* source, wl_registry* globals, std::uint32_t name, const char* interface,
                       std::uint32_t version)
    {
        if (WlrootsToplevelFocusSource::isManager(interface))
            static_cast<WlrootsToplevelFocusSource*>(source)->bindManager(globals, name, version);
    }
    // A compositor withdrawing the manager sends `finished` as well.
    static void globalRemoved(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener registryListener{global, globalRemoved};

    static void windowsListed(void* source, wl_callback*, std::uint32_t)
    {
        static_cast<WlrootsToplevelFocusSource*>(source)->windowsKnown();
    }
    static constexpr wl_callback_listener syncListener{windowsListed};

    static void toplevel(void* source, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle)
    {
        static_cast<WlrootsToplevelFocusSource*>(source)->toplevelAnnounced(handle);
    }
    static void finished(void* source, zwlr_foreign_toplevel_manager_v1*)
    {
        static_cast<WlrootsToplevelFocusSource*>(source)->stopped = true;
    }
    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener{toplevel, finished};

    static Toplevel& of(void* toplevel) { return *static_cast<Toplevel*>(toplevel); }
    static void title(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void appId(void* toplevel, zwlr_foreign_toplevel_handle_v1*, const char* id)
    {
        of(toplevel).pendingAppId = id;
    }
    static void output(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void state(void* toplevel, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
    {
        const std::span<const std::uint32_t> all(static_cast<const std::uint32_t*>(states->data),
                                                 states->size / sizeof(std::uint32_t));
        of(toplevel).pendingActivated = std::ranges::find(all, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
            != all.end();
    }
    static void done(void* toplevel, zwlr_foreign_toplevel_handle_v1*)
    {
        Toplevel& window = of(toplevel);
        window.source->toplevelDone(window);
    }
    static void closed(void* toplevel, zwlr_foreign_toplevel_handle_v1*)
    {
        Toplevel& window = of(toplevel);
        window.source->toplevelClosed(window);
    }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
    static constexpr zwlr_foreign_toplevel_handle_v1_listener toplevelListener{
        title, appId, output, output, state, done, closed, parent};
};

WlrootsToplevelFocusSource::WlrootsToplevelFocusSource(std::string display, QObject* parent)
    : QObject(parent)
    , displayName(std::move(display))
    , connection({.dispatched = [this] { dispatched(); },
                  .broken = [this] { lose("the connection to the Wayland compositor broke"); }})
{
    retryTimer.setInterval(retryInterval);
    connect(&retryTimer, &QTimer::timeout, this, &WlrootsToplevelFocusSource::retry);
}

WlrootsToplevelFocusSource::~WlrootsToplevelFocusSource()
{
    if (connection.display())
        close();
}

void WlrootsToplevelFocusSource::start(Listener focusListener)
{
    listener = std::move(focusListener);
    if (!open())
        retryTimer.start();
}

bool WlrootsToplevelFocusSource::open()
{
    if (!connection.open(displayName))
        return false;
    registry = wl_display_get_registry(connection.display());
    wl_registry_add_listener(registry, &Events::registryListener, this);
    connection.flush();
    return true;
}

void WlrootsToplevelFocusSource::close()
{
    for (const std::unique_ptr<Toplevel>& toplevel : toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    toplevels.clear();
    if (windowsListed)
        wl_callback_destroy(std::exchange(windowsListed, nullptr));
    if (manager)
        zwlr_foreign_toplevel_manager_v1_destroy(std::exchange(manager, nullptr));
    wl_registry_destroy(std::exchange(registry, nullptr));
    connection.close();
    isLive = false;
    stopped = false;
}

void WlrootsToplevelFocusSource::lose(const char* why)
{
    const bool wasLive = isLive;
    close();
    qCWarning(lcCompositor).nospace() << "Brisko: " << why << "; asking again every " << retryInterval.count()
                                       << " ms";
    if (wasLive && listener.liveChanged)
        listener.liveChanged(false);
    retryTimer.start();
}

void WlrootsToplevelFocusSource::retry()
{
    if (open())
        retryTimer.stop();
}

void WlrootsToplevelFocusSource::dispatched()
{
    if (stopped) {
        lose("the Wayland compositor stopped telling its windows");
        return;
    }
    // The focus is read after each batch of events rather than at each
    // `done`: when it moves, the old window's `done` and the new one's come
    // together, and between them no window has it. Every batch, as an app id
    // may come after the focus.
    report();
}

void WlrootsToplevelFocusSource::bindManager(wl_registry* globals, std::uint32_t name, std::uint32_t version)
{
    if (manager)
        return;
    manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        globals, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, managerVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(manager, &Events::managerListener, this);
    // The compositor announces the windows it has as soon as the manager is
    // bound: once this round trip is back they are all known.
    windowsListed = wl_display_sync(connection.display());
    wl_callback_add_listener(windowsListed, &Events::syncListener, this);
}

void WlrootsToplevelFocusSource::toplevelAnnounced(zwlr_foreign_toplevel_handle_v1* handle)
{
    auto& toplevel = toplevels.emplace_back(std::make_unique<Toplevel>(Toplevel{.source = this, .handle = handle}));
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &Events::toplevelListener, toplevel.get());
}

void WlrootsToplevelFocusSource::toplevelDone(Toplevel& toplevel)
{
    toplevel.appId = toplevel.pendingAppId;
    toplevel.activated = toplevel.pendingActivated;
}

void WlrootsToplevelFocusSource::toplevelClosed(Toplevel& toplevel)
{
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    std::erase_if(toplevels, [&](const std::unique_ptr<Toplevel>& each) { return each.get() == &toplevel; });
}

void WlrootsToplevelFocusSource::windowsKnown()
{
    wl_callback_destroy(std::exchange(windowsListed, nullptr));
    isLive = true;
    qCInfo(lcCompositor) << "Brisko: following the focus through the compositor's window list";
    if (listener.liveChanged)
        listener.liveChanged(true);
    reported.reset();
}

void WlrootsToplevelFocusSource::report()
{
    if (!isLive)
        return;
    const auto active = std::ranges::find_if(toplevels, [](const auto& toplevel) { return toplevel->activated; });
    const std::optional<CompositorWindow> focus = active == toplevels.end()
        ? std::nullopt
        : std::optional<CompositorWindow>(CompositorWindow{.appId = (*active)->appId});
    // `done` comes for a title's change as well: only changes are told.
    if (reported && *reported == focus)
        return;
    reported = focus;
    if (listener.focused)
        listener.focused(focus);
}
