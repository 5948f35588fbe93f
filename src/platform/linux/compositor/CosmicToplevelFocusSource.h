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

struct ext_foreign_toplevel_handle_v1;
struct ext_foreign_toplevel_list_v1;
struct wl_callback;
struct wl_display;
struct wl_registry;
struct zcosmic_toplevel_handle_v1;
struct zcosmic_toplevel_info_v1;

// The focus as COSMIC's compositor tells its panel and dock:
// ext_foreign_toplevel_list_v1 announces every window with its app id, and
// zcosmic_toplevel_info_v1 (version 2 on) gives each of them a handle whose
// state carries `activated` while it has the focus; the window's `done` on
// the ext list commits both. The process is not told. COSMIC serves this only
// to clients outside a sandbox. Brisko keeps a connection of its own to the
// compositor for it, read from the event loop and never waited for. Live once
// the windows that existed when it bound the globals are all described, so
// the first report is the focus of that moment; when the compositor stops the
// list or the connection breaks, it is opened again every retryInterval.
//
// Threading: main thread only.
class CosmicToplevelFocusSource : public QObject, public CompositorFocusSource {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryInterval{2000};

    // The interfaces a compositor must offer for this source; version 1 of
    // the info, from before the ext list, is not read.
    static constexpr std::uint32_t oldestInfoVersion = 2;
    static bool isInfo(const char* interface);
    static bool isList(const char* interface);

    // On `displayName`; empty: $WAYLAND_DISPLAY.
    explicit CosmicToplevelFocusSource(std::string displayName = {}, QObject* parent = nullptr);
    ~CosmicToplevelFocusSource() override;
    CosmicToplevelFocusSource(const CosmicToplevelFocusSource&) = delete;
    CosmicToplevelFocusSource& operator=(const CosmicToplevelFocusSource&) = delete;

    std::string_view name() const override { return "COSMIC window list"; }
    void start(Listener listener) override;
    bool live() const override { return isLive; }

private:
    // libwayland's listeners, which call back into the source.
    struct Events;

    // A window as the compositor last described it: what `done` committed,
    // and what has come since.
    struct Toplevel {
        CosmicToplevelFocusSource* source = nullptr;
        ext_foreign_toplevel_handle_v1* handle = nullptr;
        zcosmic_toplevel_handle_v1* cosmic = nullptr;
        std::string appId;
        bool activated = false;
        // Its state has been told and committed at least once.
        bool described = false;
        // A round trip made after its state was asked for is back.
        bool roundTripped = false;
        // The compositor said all was sent after that, and sent it no state.
        bool givenUp = false;
        std::string pendingAppId;
        bool pendingActivated = false;
        bool pendingDescribed = false;
    };

    bool open();
    // Drops the connection and everything learnt through it.
    void close();
    void lose(const char* why);
    void retry();
    void dispatched();
    void bind(wl_registry* globals, std::uint32_t name, const char* interface, std::uint32_t version);
    // Asks the compositor to answer once all it was asked so far is answered.
    void settle();
    void settled();
    void infoDone();
    // Some window's state was asked for and may still come.
    bool awaitingState() const;
    void toplevelAnnounced(ext_foreign_toplevel_handle_v1* handle);
    // Asks for the COSMIC handle that tells the window's state.
    void askState(Toplevel& toplevel);
    void toplevelDone(Toplevel& toplevel);
    void toplevelClosed(Toplevel& toplevel);
    void goLiveWhenKnown();
    void report();

    std::string displayName;
    Listener listener;
    WaylandConnection connection;
    wl_registry* registry = nullptr;
    ext_foreign_toplevel_list_v1* list = nullptr;
    zcosmic_toplevel_info_v1* info = nullptr;
    wl_callback* settling = nullptr;
    std::vector<std::unique_ptr<Toplevel>> toplevels;
    QTimer retryTimer;
    // Windows were announced after the pending round trip was asked for: their
    // handles' requests went after it, so another is needed.
    bool askedSinceSettling = false;
    // The round trips after binding are back: every window of that moment
    // has been announced and its state asked for.
    bool windowsListed = false;
    bool isLive = false;
    // The compositor sent `finished`: the connection is let go once the
    // events already read are dispatched.
    bool stopped = false;
    // What the listener last heard since going live; nothing before the first.
    std::optional<std::optional<CompositorWindow>> reported;
};
