#include "platform/linux/compositor/CosmicToplevelFocusSource.h"

#include "platform/linux/compositor/CompositorLog.h"

#include "cosmic-toplevel-info-unstable-v1-client-protocol.h"
#include "ext-foreign-toplevel-list-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

namespace {

// The newest version whose events the source handles.
constexpr std::uint32_t infoVersion = 3;
constexpr std::uint32_t listVersion = 1;

} // namespace

bool CosmicToplevelFocusSource::isInfo(const char* interface)
{
    return std::strcmp(interface, zcosmic_toplevel_info_v1_interface.name) == 0;
}

bool CosmicToplevelFocusSource::isList(const char* interface)
{
    return std::strcmp(interface, ext_foreign_toplevel_list_v1_interface.name) == 0;
}

struct CosmicToplevelFocusSource::Events {
    static CosmicToplevelFocusSource& source(void* data) { return *static_cast<CosmicToplevelFocusSource*>(data); }
    static Toplevel& of(void* toplevel) { return *static_cast<Toplevel*>(toplevel); }

    static void global(void* data, wl_registry* globals, std::uint32_t name, const char* interface,
                       std::uint32_t version)
    {
        source(data).bind(globals, name, interface, version);
    }
    // A compositor withdrawing the list sends `finished` as well.
    static void globalRemoved(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener registryListener{global, globalRemoved};

    static void settled(void* data, wl_callback*, std::uint32_t) { source(data).settled(); }
    static constexpr wl_callback_listener syncListener{settled};

    static void toplevel(void* data, ext_foreign_toplevel_list_v1*, ext_foreign_toplevel_handle_v1* handle)
    {
        source(data).toplevelAnnounced(handle);
    }
    static void listFinished(void* data, ext_foreign_toplevel_list_v1*) { source(data).stopped = true; }
    static constexpr ext_foreign_toplevel_list_v1_listener listListener{toplevel, listFinished};

    // Sent only to clients of version 1, which asks for no handles this way.
    static void oldToplevel(void*, zcosmic_toplevel_info_v1*, zcosmic_toplevel_handle_v1* handle)
    {
        zcosmic_toplevel_handle_v1_destroy(handle);
    }
    static void infoFinished(void* data, zcosmic_toplevel_info_v1*) { source(data).stopped = true; }
    static void infoDone(void* data, zcosmic_toplevel_info_v1*) { source(data).infoDone(); }
    static constexpr zcosmic_toplevel_info_v1_listener infoListener{oldToplevel, infoFinished, infoDone};

    static void closed(void* toplevel, ext_foreign_toplevel_handle_v1*)
    {
        Toplevel& window = of(toplevel);
        window.source->toplevelClosed(window);
    }
    static void done(void* toplevel, ext_foreign_toplevel_handle_v1*)
    {
        Toplevel& window = of(toplevel);
        window.source->toplevelDone(window);
    }
    static void title(void*, ext_foreign_toplevel_handle_v1*, const char*) {}
    static void appId(void* toplevel, ext_foreign_toplevel_handle_v1*, const char* id)
    {
        of(toplevel).pendingAppId = id;
    }
    static void identifier(void*, ext_foreign_toplevel_handle_v1*, const char*) {}
    static constexpr ext_foreign_toplevel_handle_v1_listener handleListener{closed, done, title, appId, identifier};

    // From version 2 the ext handle tells what these did; the compositor
    // sends none of them, nor the workspaces' events.
    static void cosmicNothing(void*, zcosmic_toplevel_handle_v1*) {}
    static void cosmicText(void*, zcosmic_toplevel_handle_v1*, const char*) {}
    static void cosmicOutput(void*, zcosmic_toplevel_handle_v1*, wl_output*) {}
    static void cosmicWorkspace(void*, zcosmic_toplevel_handle_v1*, zcosmic_workspace_handle_v1*) {}
    static void cosmicExtWorkspace(void*, zcosmic_toplevel_handle_v1*, ext_workspace_handle_v1*) {}
    static void geometry(void*, zcosmic_toplevel_handle_v1*, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t)
    {
    }
    static void state(void* toplevel, zcosmic_toplevel_handle_v1*, wl_array* states)
    {
        const std::span<const std::uint32_t> all(static_cast<const std::uint32_t*>(states->data),
                                                 states->size / sizeof(std::uint32_t));
        Toplevel& window = of(toplevel);
        window.pendingActivated = std::ranges::find(all, ZCOSMIC_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) != all.end();
        window.pendingDescribed = true;
    }
    static constexpr zcosmic_toplevel_handle_v1_listener cosmicListener{
        cosmicNothing, cosmicNothing, cosmicText, cosmicText, cosmicOutput, cosmicOutput, cosmicWorkspace,
        cosmicWorkspace, state, geometry, cosmicExtWorkspace, cosmicExtWorkspace};
};

CosmicToplevelFocusSource::CosmicToplevelFocusSource(std::string display, QObject* parent)
    : QObject(parent)
    , displayName(std::move(display))
    , connection({.dispatched = [this] { dispatched(); },
                  .broken = [this] { lose("the connection to the COSMIC compositor broke"); }})
{
    retryTimer.setInterval(retryInterval);
    connect(&retryTimer, &QTimer::timeout, this, &CosmicToplevelFocusSource::retry);
}

CosmicToplevelFocusSource::~CosmicToplevelFocusSource()
{
    if (connection.display())
        close();
}

void CosmicToplevelFocusSource::start(Listener focusListener)
{
    listener = std::move(focusListener);
    if (!open())
        retryTimer.start();
}

bool CosmicToplevelFocusSource::open()
{
    // Connecting to a local socket does not wait for the compositor; all
    // that follows is read as it comes.
    if (!connection.open(displayName))
        return false;
    registry = wl_display_get_registry(connection.display());
    wl_registry_add_listener(registry, &Events::registryListener, this);
    settle();
    connection.flush();
    return true;
}

void CosmicToplevelFocusSource::close()
{
    // The extension's handles go before the ones they extend.
    for (const std::unique_ptr<Toplevel>& toplevel : toplevels) {
        if (toplevel->cosmic)
            zcosmic_toplevel_handle_v1_destroy(toplevel->cosmic);
        ext_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    }
    toplevels.clear();
    if (settling)
        wl_callback_destroy(std::exchange(settling, nullptr));
    if (info)
        zcosmic_toplevel_info_v1_destroy(std::exchange(info, nullptr));
    if (list)
        ext_foreign_toplevel_list_v1_destroy(std::exchange(list, nullptr));
    wl_registry_destroy(std::exchange(registry, nullptr));
    connection.close();
    askedSinceSettling = false;
    windowsListed = false;
    isLive = false;
    stopped = false;
}

void CosmicToplevelFocusSource::lose(const char* why)
{
    const bool wasLive = isLive;
    close();
    qCWarning(lcCompositor).nospace() << "Brisko: " << why << "; asking again every " << retryInterval.count()
                                       << " ms";
    if (wasLive && listener.liveChanged)
        listener.liveChanged(false);
    retryTimer.start();
}

void CosmicToplevelFocusSource::retry()
{
    if (open())
        retryTimer.stop();
}

void CosmicToplevelFocusSource::dispatched()
{
    if (stopped) {
        lose("the COSMIC compositor stopped telling its windows");
        return;
    }
    // The focus is read after each batch of events rather than at each
    // `done`: when it moves, the old window's `done` and the new one's come
    // together, and between them no window has it.
    report();
}

void CosmicToplevelFocusSource::bind(wl_registry* globals, std::uint32_t name, const char* interface,
                                     std::uint32_t version)
{
    if (!list && isList(interface)) {
        list = static_cast<ext_foreign_toplevel_list_v1*>(
            wl_registry_bind(globals, name, &ext_foreign_toplevel_list_v1_interface, std::min(version, listVersion)));
        ext_foreign_toplevel_list_v1_add_listener(list, &Events::listListener, this);
    } else if (!info && isInfo(interface) && version >= oldestInfoVersion) {
        info = static_cast<zcosmic_toplevel_info_v1*>(
            wl_registry_bind(globals, name, &zcosmic_toplevel_info_v1_interface, std::min(version, infoVersion)));
        zcosmic_toplevel_info_v1_add_listener(info, &Events::infoListener, this);
        for (const std::unique_ptr<Toplevel>& toplevel : toplevels)
            askState(*toplevel);
    } else {
        return;
    }
    // The compositor announces the windows it has as soon as the list is
    // bound: once a round trip after it is back they are all known.
    settle();
}

void CosmicToplevelFocusSource::settle()
{
    if (settling) {
        askedSinceSettling = true;
        return;
    }
    askedSinceSettling = false;
    settling = wl_display_sync(connection.display());
    wl_callback_add_listener(settling, &Events::syncListener, this);
}

void CosmicToplevelFocusSource::settled()
{
    wl_callback_destroy(std::exchange(settling, nullptr));
    if (askedSinceSettling) {
        settle();
        return;
    }
    for (const std::unique_ptr<Toplevel>& toplevel : toplevels)
        toplevel->roundTripped = toplevel->cosmic != nullptr;
    // Without both globals nothing is known yet; they may still come.
    if (list && info)
        windowsListed = true;
    goLiveWhenKnown();
}

void CosmicToplevelFocusSource::infoDone()
{
    // All changes are sent: a handle asked for before the last round trip
    // that has had no state yet will get none (COSMIC found no such window).
    for (const std::unique_ptr<Toplevel>& toplevel : toplevels)
        toplevel->givenUp = toplevel->roundTripped;
    goLiveWhenKnown();
}

bool CosmicToplevelFocusSource::awaitingState() const
{
    return std::ranges::any_of(toplevels, [](const auto& toplevel) {
        return toplevel->cosmic && !toplevel->described && !toplevel->givenUp;
    });
}

void CosmicToplevelFocusSource::toplevelAnnounced(ext_foreign_toplevel_handle_v1* handle)
{
    auto& toplevel = toplevels.emplace_back(std::make_unique<Toplevel>(Toplevel{.source = this, .handle = handle}));
    ext_foreign_toplevel_handle_v1_add_listener(handle, &Events::handleListener, toplevel.get());
    // Without the info the window's focus cannot be told; the info bound
    // later asks for its state then.
    if (info)
        askState(*toplevel);
}

void CosmicToplevelFocusSource::askState(Toplevel& toplevel)
{
    toplevel.cosmic = zcosmic_toplevel_info_v1_get_cosmic_toplevel(info, toplevel.handle);
    zcosmic_toplevel_handle_v1_add_listener(toplevel.cosmic, &Events::cosmicListener, &toplevel);
    settle();
}

void CosmicToplevelFocusSource::toplevelDone(Toplevel& toplevel)
{
    toplevel.appId = toplevel.pendingAppId;
    toplevel.activated = toplevel.pendingActivated;
    toplevel.described = toplevel.pendingDescribed;
    goLiveWhenKnown();
}

void CosmicToplevelFocusSource::toplevelClosed(Toplevel& toplevel)
{
    if (toplevel.cosmic)
        zcosmic_toplevel_handle_v1_destroy(toplevel.cosmic);
    ext_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    std::erase_if(toplevels, [&](const std::unique_ptr<Toplevel>& each) { return each.get() == &toplevel; });
    goLiveWhenKnown();
}

void CosmicToplevelFocusSource::goLiveWhenKnown()
{
    // COSMIC tells a handle's state at its next turn rather than at once:
    // the round trip can be back before it.
    if (isLive || !windowsListed || awaitingState())
        return;
    isLive = true;
    qCInfo(lcCompositor) << "Brisko: following the focus through COSMIC's window list";
    if (listener.liveChanged)
        listener.liveChanged(true);
    reported.reset();
}

void CosmicToplevelFocusSource::report()
{
    // A new window whose state is not told yet may be the one with the
    // focus: the old window's loss of it comes first, and is no moment
    // without a focused window.
    if (!isLive || awaitingState())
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
