#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_client;
struct wl_display;
struct wl_global;
struct wl_resource;

// A Wayland server in the test's own process, on a socket in
// $XDG_RUNTIME_DIR, that tells its windows as cosmic-comp does, from
// pop-os/cosmic-protocols' cosmic-toplevel-info-unstable-v1.xml (version 3)
// and wayland-protocols' ext-foreign-toplevel-list-v1.xml: the ext list
// announces each window with its identifier, title and app id, then `done`; a
// zcosmic_toplevel_handle_v1 asked for with get_cosmic_toplevel gets its state
// at the compositor's next refresh (after the requests of that turn are all
// answered, round trips included), each change ending in the ext handle's
// `done` and the info's `done`. The test opens, names, focuses and closes the
// windows, stops the list, and can leave the clients unanswered a while. It
// runs on the Qt event loop of the test's thread.
//
// Threading: the test's thread. Lifetime: its clients are cut off when it goes.
class FakeCosmicCompositor : public QObject {
    Q_OBJECT

public:
    using WindowId = std::size_t;

    // Listens on `socketName`, offering the ext list and, unless
    // `infoVersion` is 0, the toplevel info of that version.
    explicit FakeCosmicCompositor(const std::string& socketName, std::uint32_t infoVersion = 3);
    ~FakeCosmicCompositor() override;
    FakeCosmicCompositor(const FakeCosmicCompositor&) = delete;
    FakeCosmicCompositor& operator=(const FakeCosmicCompositor&) = delete;

    bool isListening() const { return listening; }

    WindowId open(const std::string& appId);
    // A window on the ext list that the info has not registered, as
    // cosmic-comp logs "Toplevel for foreign-toplevel-list not registered":
    // its COSMIC handles never tell a state.
    WindowId openUnregistered(const std::string& appId);
    void name(WindowId window, const std::string& appId);
    // Gives `window` the focus, taking it from the one that had it; nothing
    // leaves no window focused.
    void focus(std::optional<WindowId> window);
    // Sends `states` for `window` as they stand, whatever they mean.
    void state(WindowId window, const std::vector<std::uint32_t>& states);
    void close(WindowId window);
    // Sends `finished` on every list, as a compositor does when it stops.
    void finish();
    // Reads nothing from its clients until resume(): a compositor busy elsewhere.
    void pause();
    void resume();

private:
    // One client's view of a window: its ext handle, and the COSMIC handle
    // extending it once asked for.
    struct Handle {
        wl_resource* ext = nullptr;
        wl_resource* cosmic = nullptr;
        bool stateTold = false;
    };
    struct Window {
        std::string appId;
        bool activated = false;
        bool open = true;
        bool registered = true;
        std::vector<Handle> handles;
    };

    static void bindList(wl_client* client, void* fake, std::uint32_t version, std::uint32_t id);
    static void bindInfo(wl_client* client, void* fake, std::uint32_t version, std::uint32_t id);
    static FakeCosmicCompositor& of(wl_resource* resource);
    static void listGone(wl_resource* list);
    static void infoGone(wl_resource* info);
    static void handleGone(wl_resource* handle);
    static void cosmicGone(wl_resource* cosmic);
    static void getCosmicToplevel(wl_client* client, wl_resource* info, std::uint32_t id, wl_resource* foreign);
    void announce(Window& window, wl_resource* list);
    // Tells every COSMIC handle of `window` its state, then the ext `done`.
    void tellState(Window& window);
    void tellStates(Window& window, const std::vector<std::uint32_t>& states);
    // Each info's `done`: all changes of this turn are sent.
    void infosDone();
    // What cosmic-comp's refresh does after a turn: new COSMIC handles get
    // their state.
    void refresh();
    void dispatch();

    wl_display* display = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    bool listening = false;
    std::uint32_t identifiers = 0;
    std::vector<Window> windows;
    std::vector<wl_resource*> lists;
    std::vector<wl_resource*> infos;
};
