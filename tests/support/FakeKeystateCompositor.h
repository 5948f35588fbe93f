#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct wl_client;
struct wl_display;
struct wl_resource;

// A Wayland server in the test's own process, on a socket in
// $XDG_RUNTIME_DIR, that tells its keyboard's state through
// org_kde_kwin_keystate as KWin does: every key's state in answer to
// fetchStates and again on each change, the modifiers only to clients of
// version 5 and later. It runs on the Qt event loop of the test's thread.
//
// Threading: the test's thread. Lifetime: its clients are cut off when it goes.
class FakeKeystateCompositor : public QObject {
    Q_OBJECT

public:
    // Listens on `socketName`, offering the keystate at `version` (0: none).
    FakeKeystateCompositor(const std::string& socketName, std::uint32_t version);
    ~FakeKeystateCompositor() override;
    FakeKeystateCompositor(const FakeKeystateCompositor&) = delete;
    FakeKeystateCompositor& operator=(const FakeKeystateCompositor&) = delete;

    bool isListening() const { return listening; }
    // How many clients connected so far, and how many of them have left.
    int clientsCome() const { return come; }
    int clientsGone() const { return gone; }

    // Sets a key's state (the protocol's numbers) and tells every client.
    void set(std::uint32_t key, std::uint32_t state);

private:
    static void bind(wl_client* client, void* fake, std::uint32_t version, std::uint32_t id);
    static void resourceGone(wl_resource* keystate);
    static void fetchStates(wl_client* client, wl_resource* keystate);
    // libwayland's listener for a client's coming or going, and the fake it
    // counts for.
    struct ClientWatch;
    static void clientCreated(ClientWatch& watch, wl_client* client);
    void tellAll(wl_resource* keystate) const;
    void dispatch();

    wl_display* display = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<ClientWatch> creations;
    std::vector<std::unique_ptr<ClientWatch>> departures;
    bool listening = false;
    int come = 0;
    int gone = 0;
    std::map<std::uint32_t, std::uint32_t> states;
    std::vector<wl_resource*> resources;
};
