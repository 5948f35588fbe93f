#include "FakeToplevelCompositor.h"

#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"

#include <wayland-server.h>

#include <algorithm>

namespace {

constexpr int managerVersion = 3;

void stop(wl_client*, wl_resource* manager)
{
    zwlr_foreign_toplevel_manager_v1_send_finished(manager);
    wl_resource_destroy(manager);
}
const struct zwlr_foreign_toplevel_manager_v1_interface managerRequests{stop};

// What a taskbar asks of a window is of no interest here.
void noRequest(wl_client*, wl_resource*) {}
void activateRequest(wl_client*, wl_resource*, wl_resource*) {}
void rectangleRequest(wl_client*, wl_resource*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void fullscreenRequest(wl_client*, wl_resource*, wl_resource*) {}
void destroyRequest(wl_client*, wl_resource* handle)
{
    wl_resource_destroy(handle);
}
const struct zwlr_foreign_toplevel_handle_v1_interface handleRequests{
    noRequest, noRequest, noRequest, noRequest, activateRequest, noRequest, rectangleRequest, destroyRequest,
    fullscreenRequest, noRequest};

} // namespace

FakeToplevelCompositor::FakeToplevelCompositor(const std::string& socketName, bool offersManager)
    : display(wl_display_create())
{
    listening = wl_display_add_socket(display, socketName.c_str()) == 0;
    if (offersManager)
        global = wl_global_create(display, &zwlr_foreign_toplevel_manager_v1_interface, managerVersion, this, bind);
    wl_event_loop* loop = wl_display_get_event_loop(display);
    notifier = std::make_unique<QSocketNotifier>(wl_event_loop_get_fd(loop), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &FakeToplevelCompositor::dispatch);
}

FakeToplevelCompositor::~FakeToplevelCompositor()
{
    notifier.reset();
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
}

void FakeToplevelCompositor::dispatch()
{
    wl_event_loop_dispatch(wl_display_get_event_loop(display), 0);
    wl_display_flush_clients(display);
}

void FakeToplevelCompositor::bind(wl_client* client, void* fake, std::uint32_t version, std::uint32_t id)
{
    auto& self = *static_cast<FakeToplevelCompositor*>(fake);
    wl_resource* manager = wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface,
                                              static_cast<int>(version), id);
    wl_resource_set_implementation(manager, &managerRequests, &self, managerGone);
    self.managers.push_back(manager);
    for (Window& window : self.windows) {
        if (window.open)
            self.announce(window, manager);
    }
}

void FakeToplevelCompositor::managerGone(wl_resource* manager)
{
    auto& self = *static_cast<FakeToplevelCompositor*>(wl_resource_get_user_data(manager));
    std::erase(self.managers, manager);
}

void FakeToplevelCompositor::handleGone(wl_resource* handle)
{
    auto& self = *static_cast<FakeToplevelCompositor*>(wl_resource_get_user_data(handle));
    for (Window& window : self.windows)
        std::erase(window.handles, handle);
}

void FakeToplevelCompositor::announce(Window& window, wl_resource* manager)
{
    wl_resource* handle = wl_resource_create(wl_resource_get_client(manager), &zwlr_foreign_toplevel_handle_v1_interface,
                                             wl_resource_get_version(manager), 0);
    wl_resource_set_implementation(handle, &handleRequests, this, handleGone);
    zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
    window.handles.push_back(handle);
    describe(window);
}

void FakeToplevelCompositor::describe(const Window& window)
{
    wl_array states;
    wl_array_init(&states);
    if (window.activated) {
        auto* state = static_cast<std::uint32_t*>(wl_array_add(&states, sizeof(std::uint32_t)));
        *state = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    }
    for (wl_resource* handle : window.handles) {
        // wlroots leaves the app id out until the client sets one.
        if (!window.appId.empty())
            zwlr_foreign_toplevel_handle_v1_send_app_id(handle, window.appId.c_str());
        zwlr_foreign_toplevel_handle_v1_send_state(handle, &states);
        zwlr_foreign_toplevel_handle_v1_send_done(handle);
    }
    wl_array_release(&states);
}

FakeToplevelCompositor::WindowId FakeToplevelCompositor::open(const std::string& appId)
{
    windows.push_back(Window{.appId = appId});
    for (wl_resource* manager : managers)
        announce(windows.back(), manager);
    wl_display_flush_clients(display);
    return windows.size() - 1;
}

void FakeToplevelCompositor::name(WindowId window, const std::string& appId)
{
    windows.at(window).appId = appId;
    describe(windows.at(window));
    wl_display_flush_clients(display);
}

void FakeToplevelCompositor::focus(std::optional<WindowId> focused)
{
    for (WindowId each = 0; each < windows.size(); ++each) {
        Window& window = windows[each];
        const bool activated = each == focused;
        if (window.open && window.activated != activated) {
            window.activated = activated;
            describe(window);
        }
    }
    // Sent together, as a compositor sends what changed in one turn of its loop.
    wl_display_flush_clients(display);
}

void FakeToplevelCompositor::close(WindowId id)
{
    Window& window = windows.at(id);
    window.open = false;
    window.activated = false;
    // The client destroys the handle in answer; until then it stays.
    for (wl_resource* handle : window.handles)
        zwlr_foreign_toplevel_handle_v1_send_closed(handle);
    wl_display_flush_clients(display);
}

void FakeToplevelCompositor::finish()
{
    for (wl_resource* manager : std::vector(managers))
        stop(wl_resource_get_client(manager), manager);
    wl_display_flush_clients(display);
}
