#pragma once

#include "platform/linux/compositor/CompositorFocusSource.h"
#include "platform/linux/compositor/WaylandConnection.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_callback;
struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

// The focus as wlroots compositors (sway, labwc, Wayfire…) tell taskbars:
// zwlr_foreign_toplevel_manager_v1 announces every window, and each window's
// state carries ACTIVATED while it has the focus. Brisko keeps a connection of
// its own to the compositor for it. Live once the manager is bound and the
// windows that existed then are all known, so the first report is the focus of
// that moment; when the compositor stops the manager or the connection breaks,
// it is opened again every retryInterval.
//
// Threading: main thread only.
class WlrootsToplevelFocusSource : public QObject, public CompositorFocusSource {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryInterval{2000};

    // Whether a global of that interface is the manager.
    static bool isManager(const char* interface);

    // On `displayName`; empty: $WAYLAND_DISPLAY.
    explicit WlrootsToplevelFocusSource(std::string displayName = {}, QObject* parent = nullptr);
    ~WlrootsToplevelFocusSource() override;
    WlrootsToplevelFocusSource(const WlrootsToplevelFocusSource&) = delete;
    WlrootsToplevelFocusSource& operator=(const WlrootsToplevelFocusSource&) = delete;

    std::string_view name() const override { return "wlroots window list"; }
    void start(Listener listener) override;
    bool live() const override { return isLive; }

private:
    // libwayland's listeners, which call back into the source.
    struct Events;

    // A window as the compositor last described it: what `done` committed,
    // and what has come since.
    struct Toplevel {
        WlrootsToplevelFocusSource* source = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        std::string appId;
        bool activated = false;
        std::string pendingAppId;
        bool pendingActivated = false;
    };

    bool open();
    // Drops the connection and everything learnt through it.
    void close();
    void lose(const char* why);
    void retry();
    void dispatched();
    void bindManager(wl_registry* globals, std::uint32_t name, std::uint32_t version);
    void toplevelAnnounced(zwlr_foreign_toplevel_handle_v1* handle);
    void toplevelDone(Toplevel& toplevel);
    void toplevelClosed(Toplevel& toplevel);
    void windowsKnown();
    void report();

    std::string displayName;
    Listener listener;
    WaylandConnection connection;
    wl_registry* registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    wl_callback* windowsListed = nullptr;
    std::vector<std::unique_ptr<Toplevel>> toplevels;
    QTimer retryTimer;
    bool isLive = false;
    // The compositor sent `finished`: the connection is let go once the
    // events already read are dispatched.
    bool stopped = false;
    // What the listener last heard since going live; nothing before the first.
    std::optional<std::optional<CompositorWindow>> reported;
};
