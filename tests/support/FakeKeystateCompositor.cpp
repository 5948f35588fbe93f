/*
 * Offers the keystate global from a libwayland display driven by Qt's event loop. A notifier on
 * libwayland's own descriptor leads to dispatch(), which handles the waiting requests and flushes
 * what they queued. Bound resources are kept in one list, which set() walks to tell a change and
 * from which a destroyed resource removes itself. Clients are counted apart from that, by
 * listeners on their creation and destruction, so one that never binds the global counts too.
 */
#include "FakeKeystateCompositor.h"

#include "keystate-server-protocol.h"

#include <wayland-server.h>

#include <algorithm>

struct FakeKeystateCompositor::ClientWatch {
    // First, so that libwayland's pointer to it is one to the watch.
    wl_listener listener{};
    FakeKeystateCompositor* fake = nullptr;

    static ClientWatch& of(wl_listener* listener) { return *reinterpret_cast<ClientWatch*>(listener); }
};

namespace {

void destroyRequest(wl_client*, wl_resource* keystate)
{
    // Ends in resourceGone(), which takes it off the list.
    wl_resource_destroy(keystate);
}

} // namespace

FakeKeystateCompositor::FakeKeystateCompositor(const std::string& socketName, std::uint32_t version)
    : display(wl_display_create())
    , creations(std::make_unique<ClientWatch>())
{
    listening = wl_display_add_socket(display, socketName.c_str()) == 0;
    creations->fake = this;
    creations->listener.notify = [](wl_listener* listener, void* client) {
        clientCreated(ClientWatch::of(listener), static_cast<wl_client*>(client));
    };
    wl_display_add_client_created_listener(display, &creations->listener);
    // Version 0 leaves the global out, yet clients can still connect and be counted.
    if (version > 0)
        wl_global_create(display, &org_kde_kwin_keystate_interface, static_cast<int>(version), this, bind);
    wl_event_loop* loop = wl_display_get_event_loop(display);
    // This one descriptor turns readable when any source inside libwayland's loop is ready, the
    // listening socket and the clients' connections included.
    notifier = std::make_unique<QSocketNotifier>(wl_event_loop_get_fd(loop), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &FakeKeystateCompositor::dispatch);
}

FakeKeystateCompositor::~FakeKeystateCompositor()
{
    // The notifier goes before the descriptor it watches is closed. Clients go before the display,
    // which doesn't destroy them itself; their listeners still write to gone and resources, alive
    // until this body ends.
    notifier.reset();
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
}

void FakeKeystateCompositor::clientCreated(ClientWatch& watch, wl_client* client)
{
    FakeKeystateCompositor& self = *watch.fake;
    ++self.come;
    // A wl_listener can sit in one list only, so each client gets its own. Held by pointer, it
    // keeps its address when the vector grows.
    auto& departure = self.departures.emplace_back(std::make_unique<ClientWatch>());
    departure->fake = &self;
    departure->listener.notify = [](wl_listener* listener, void*) { ++ClientWatch::of(listener).fake->gone; };
    wl_client_add_destroy_listener(client, &departure->listener);
}

void FakeKeystateCompositor::dispatch()
{
    // A timeout of 0 never blocks Qt's loop.
    wl_event_loop_dispatch(wl_display_get_event_loop(display), 0);
    wl_display_flush_clients(display);
}

void FakeKeystateCompositor::bind(wl_client* client, void* fake, std::uint32_t version, std::uint32_t id)
{
    // Static because libwayland keeps the pointer, not a copy.
    static const struct org_kde_kwin_keystate_interface requests{fetchStates, destroyRequest};
    auto& self = *static_cast<FakeKeystateCompositor*>(fake);
    wl_resource* keystate = wl_resource_create(client, &org_kde_kwin_keystate_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(keystate, &requests, &self, resourceGone);
    self.resources.push_back(keystate);
}

void FakeKeystateCompositor::resourceGone(wl_resource* keystate)
{
    auto& self = *static_cast<FakeKeystateCompositor*>(wl_resource_get_user_data(keystate));
    std::erase(self.resources, keystate);
}

void FakeKeystateCompositor::fetchStates(wl_client*, wl_resource* keystate)
{
    static_cast<const FakeKeystateCompositor*>(wl_resource_get_user_data(keystate))->tellAll(keystate);
}

void FakeKeystateCompositor::tellAll(wl_resource* keystate) const
{
    // As KWin: every key the client's version knows, each time anything changes.
    const bool namesModifiers = wl_resource_get_version(keystate) >= ORG_KDE_KWIN_KEYSTATE_KEY_ALT_SINCE_VERSION;
    // Lock keys come first, so an older client's round can stop at the first modifier. A key never
    // set is told as unlocked.
    for (std::uint32_t key = ORG_KDE_KWIN_KEYSTATE_KEY_CAPSLOCK; key <= ORG_KDE_KWIN_KEYSTATE_KEY_ALTGR; ++key) {
        if (key >= ORG_KDE_KWIN_KEYSTATE_KEY_ALT && !namesModifiers)
            break;
        const auto known = states.find(key);
        const std::uint32_t state = known == states.end() ? std::uint32_t{ORG_KDE_KWIN_KEYSTATE_STATE_UNLOCKED}
                                                          : known->second;
        org_kde_kwin_keystate_send_stateChanged(keystate, key, state);
    }
}

void FakeKeystateCompositor::set(std::uint32_t key, std::uint32_t state)
{
    states[key] = state;
    for (wl_resource* keystate : resources)
        tellAll(keystate);
    // Called outside dispatch(), so without this the events would sit in the buffers until a
    // client next sent something.
    wl_display_flush_clients(display);
}
