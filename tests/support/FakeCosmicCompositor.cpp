#include "FakeCosmicCompositor.h"

#include "cosmic-toplevel-info-unstable-v1-server-protocol.h"
#include "ext-foreign-toplevel-list-v1-server-protocol.h"

#include <wayland-server.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr int listVersion = 1;

void destroyRequest(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}

void stopList(wl_client*, wl_resource* list)
{
    ext_foreign_toplevel_list_v1_send_finished(list);
}
const struct ext_foreign_toplevel_list_v1_interface listRequests{stopList, destroyRequest};
const struct ext_foreign_toplevel_handle_v1_interface handleRequests{destroyRequest};
const struct zcosmic_toplevel_handle_v1_interface cosmicRequests{destroyRequest};

// Ignored from version 2 on, as cosmic-comp ignores it.
void stopInfo(wl_client*, wl_resource*) {}

} // namespace

FakeCosmicCompositor::FakeCosmicCompositor(const std::string& socketName, std::uint32_t infoVersion)
    : display(wl_display_create())
{
    listening = wl_display_add_socket(display, socketName.c_str()) == 0;
    wl_global_create(display, &ext_foreign_toplevel_list_v1_interface, listVersion, this, bindList);
    if (infoVersion > 0)
        wl_global_create(display, &zcosmic_toplevel_info_v1_interface, static_cast<int>(infoVersion), this, bindInfo);
    wl_event_loop* loop = wl_display_get_event_loop(display);
    notifier = std::make_unique<QSocketNotifier>(wl_event_loop_get_fd(loop), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &FakeCosmicCompositor::dispatch);
}

FakeCosmicCompositor::~FakeCosmicCompositor()
{
    notifier.reset();
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
}

void FakeCosmicCompositor::dispatch()
{
    wl_event_loop_dispatch(wl_display_get_event_loop(display), 0);
    refresh();
    wl_display_flush_clients(display);
}

void FakeCosmicCompositor::pause()
{
    notifier->setEnabled(false);
}

void FakeCosmicCompositor::resume()
{
    notifier->setEnabled(true);
    dispatch();
}

FakeCosmicCompositor& FakeCosmicCompositor::of(wl_resource* resource)
{
    return *static_cast<FakeCosmicCompositor*>(wl_resource_get_user_data(resource));
}

void FakeCosmicCompositor::bindList(wl_client* client, void* fake, std::uint32_t version, std::uint32_t id)
{
    auto& self = *static_cast<FakeCosmicCompositor*>(fake);
    wl_resource* list = wl_resource_create(client, &ext_foreign_toplevel_list_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(list, &listRequests, &self, listGone);
    self.lists.push_back(list);
    for (Window& window : self.windows) {
        if (window.open)
            self.announce(window, list);
    }
}

void FakeCosmicCompositor::bindInfo(wl_client* client, void* fake, std::uint32_t version, std::uint32_t id)
{
    static const struct zcosmic_toplevel_info_v1_interface infoRequests{stopInfo, getCosmicToplevel};
    auto& self = *static_cast<FakeCosmicCompositor*>(fake);
    wl_resource* info = wl_resource_create(client, &zcosmic_toplevel_info_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(info, &infoRequests, &self, infoGone);
    self.infos.push_back(info);
}

void FakeCosmicCompositor::listGone(wl_resource* list)
{
    std::erase(of(list).lists, list);
}

void FakeCosmicCompositor::infoGone(wl_resource* info)
{
    std::erase(of(info).infos, info);
}

void FakeCosmicCompositor::handleGone(wl_resource* handle)
{
    for (Window& window : of(handle).windows)
        std::erase_if(window.handles, [handle](const Handle& each) { return each.ext == handle; });
}

void FakeCosmicCompositor::cosmicGone(wl_resource* cosmic)
{
    for (Window& window : of(cosmic).windows) {
        for (Handle& handle : window.handles) {
            if (handle.cosmic == cosmic)
                handle.cosmic = nullptr;
        }
    }
}

void FakeCosmicCompositor::getCosmicToplevel(wl_client* client, wl_resource* info, std::uint32_t id,
                                             wl_resource* foreign)
{
    FakeCosmicCompositor& self = of(info);
    wl_resource* cosmic = wl_resource_create(client, &zcosmic_toplevel_handle_v1_interface,
                                             wl_resource_get_version(info), id);
    wl_resource_set_implementation(cosmic, &cosmicRequests, &self, cosmicGone);
    // A handle of a window already closed stays inert, as cosmic-comp's does.
    for (Window& window : self.windows) {
        for (Handle& handle : window.handles) {
            if (handle.ext == foreign && window.registered)
                handle.cosmic = cosmic;
        }
    }
}

void FakeCosmicCompositor::announce(Window& window, wl_resource* list)
{
    wl_resource* handle = wl_resource_create(wl_resource_get_client(list), &ext_foreign_toplevel_handle_v1_interface,
                                             wl_resource_get_version(list), 0);
    wl_resource_set_implementation(handle, &handleRequests, this, handleGone);
    ext_foreign_toplevel_list_v1_send_toplevel(list, handle);
    ext_foreign_toplevel_handle_v1_send_identifier(handle, ("cosmic-" + std::to_string(++identifiers)).c_str());
    ext_foreign_toplevel_handle_v1_send_title(handle, "a title");
    // A client that has set no app id yet has none to tell.
    if (!window.appId.empty())
        ext_foreign_toplevel_handle_v1_send_app_id(handle, window.appId.c_str());
    ext_foreign_toplevel_handle_v1_send_done(handle);
    window.handles.push_back(Handle{.ext = handle});
}

void FakeCosmicCompositor::tellState(Window& window)
{
    // The order cosmic-comp lists them in; a window with the focus is also maximized here.
    tellStates(window, window.activated ? std::vector<std::uint32_t>{ZCOSMIC_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED,
                                                                     ZCOSMIC_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED}
                                        : std::vector<std::uint32_t>{});
}

void FakeCosmicCompositor::tellStates(Window& window, const std::vector<std::uint32_t>& values)
{
    wl_array states;
    wl_array_init(&states);
    for (const std::uint32_t state : values)
        *static_cast<std::uint32_t*>(wl_array_add(&states, sizeof(std::uint32_t))) = state;
    for (Handle& handle : window.handles) {
        if (!handle.cosmic)
            continue;
        zcosmic_toplevel_handle_v1_send_state(handle.cosmic, &states);
        ext_foreign_toplevel_handle_v1_send_done(handle.ext);
        handle.stateTold = true;
    }
    wl_array_release(&states);
}

void FakeCosmicCompositor::infosDone()
{
    for (wl_resource* info : infos)
        zcosmic_toplevel_info_v1_send_done(info);
}

void FakeCosmicCompositor::refresh()
{
    bool told = false;
    for (Window& window : windows) {
        if (!window.open)
            continue;
        const bool untold = std::ranges::any_of(window.handles, [](const Handle& handle) {
            return handle.cosmic && !handle.stateTold;
        });
        if (untold) {
            tellState(window);
            told = true;
        }
    }
    if (told)
        infosDone();
}

FakeCosmicCompositor::WindowId FakeCosmicCompositor::open(const std::string& appId)
{
    windows.push_back(Window{.appId = appId});
    for (wl_resource* list : lists)
        announce(windows.back(), list);
    wl_display_flush_clients(display);
    return windows.size() - 1;
}

FakeCosmicCompositor::WindowId FakeCosmicCompositor::openUnregistered(const std::string& appId)
{
    const WindowId id = open(appId);
    windows.back().registered = false;
    return id;
}

void FakeCosmicCompositor::name(WindowId id, const std::string& appId)
{
    Window& window = windows.at(id);
    window.appId = appId;
    for (const Handle& handle : window.handles) {
        ext_foreign_toplevel_handle_v1_send_app_id(handle.ext, appId.c_str());
        ext_foreign_toplevel_handle_v1_send_done(handle.ext);
    }
    infosDone();
    wl_display_flush_clients(display);
}

void FakeCosmicCompositor::focus(std::optional<WindowId> focused)
{
    for (WindowId each = 0; each < windows.size(); ++each) {
        Window& window = windows[each];
        const bool activated = each == focused;
        if (window.open && window.activated != activated) {
            window.activated = activated;
            tellState(window);
        }
    }
    // Sent together, as a compositor sends what changed in one refresh.
    infosDone();
    wl_display_flush_clients(display);
}

void FakeCosmicCompositor::state(WindowId id, const std::vector<std::uint32_t>& states)
{
    tellStates(windows.at(id), states);
    infosDone();
    wl_display_flush_clients(display);
}

void FakeCosmicCompositor::close(WindowId id)
{
    Window& window = windows.at(id);
    window.open = false;
    window.activated = false;
    // From version 2 only the ext handle says so; the client destroys both
    // handles in answer, and until then they stay.
    for (const Handle& handle : window.handles)
        ext_foreign_toplevel_handle_v1_send_closed(handle.ext);
    infosDone();
    wl_display_flush_clients(display);
}

void FakeCosmicCompositor::finish()
{
    for (wl_resource* list : std::exchange(lists, {}))
        ext_foreign_toplevel_list_v1_send_finished(list);
    wl_display_flush_clients(display);
}
