#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_client;
struct wl_display;
struct wl_global;
struct wl_resource;

// A Wayland server in the test's own process, on a socket in
// $XDG_RUNTIME_DIR, that tells its windows through
// zwlr_foreign_toplevel_manager_v1 as wlroots does: each window's app id and
// state, then `done`. The test opens, names, focuses and closes the windows,
// and can stop the manager. It runs on the Qt event loop of the test's thread,
// read through its own event loop's descriptor.
//
// Threading: the test's thread. Lifetime: its clients are cut off when it goes.
class FakeToplevelCompositor : public QObject {
    Q_OBJECT

public:
    using WindowId = std::size_t;

    // Listens on `socketName`; without `offersManager` it has no window list.
    explicit FakeToplevelCompositor(const std::string& socketName, bool offersManager = true);
    ~FakeToplevelCompositor() override;
    FakeToplevelCompositor(const FakeToplevelCompositor&) = delete;
    FakeToplevelCompositor& operator=(const FakeToplevelCompositor&) = delete;

    bool isListening() const { return listening; }

    WindowId open(const std::string& appId);
    void name(WindowId window, const std::string& appId);
    // Gives `window` the focus, taking it from the one that had it; nothing
    // leaves no window focused.
    void focus(std::optional<WindowId> window);
    void close(WindowId window);
    // Sends `finished` on every manager, as a compositor does when it stops.
    void finish();

private:
    struct Window {
        std::string appId;
        bool activated = false;
        bool open = true;
        std::vector<wl_resource*> handles;
    };

    static void bind(wl_client* client, void* fake, std::uint32_t version, std::uint32_t id);
    static void managerGone(wl_resource* manager);
    static void handleGone(wl_resource* handle);
    void announce(Window& window, wl_resource* manager);
    // Tells every client what `window` is now, then `done`.
    void describe(const Window& window);
    void dispatch();

    wl_display* display = nullptr;
    wl_global* global = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    bool listening = false;
    std::vector<Window> windows;
    std::vector<wl_resource*> managers;
};
