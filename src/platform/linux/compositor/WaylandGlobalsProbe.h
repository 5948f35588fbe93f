#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_callback;
struct wl_display;
struct wl_registry;

// The globals a Wayland compositor offers, asked for without waiting: the
// registry's answer is read from the event loop as it comes, and a round trip
// made after asking tells when it is whole. One question a probe.
//
// Threading: main thread only. Lifetime: the answer never comes once the
// probe is gone.
class WaylandGlobalsProbe : public QObject {
    Q_OBJECT

public:
    struct Global {
        std::string interface;
        std::uint32_t version = 0;
    };
    // Every global, or nothing when no compositor answered (none listening,
    // the connection broken).
    using Answer = std::function<void(const std::optional<std::vector<Global>>& globals)>;

    // On `displayName`; empty: $WAYLAND_DISPLAY.
    explicit WaylandGlobalsProbe(std::string displayName = {}, QObject* parent = nullptr);
    ~WaylandGlobalsProbe() override;
    WaylandGlobalsProbe(const WaylandGlobalsProbe&) = delete;
    WaylandGlobalsProbe& operator=(const WaylandGlobalsProbe&) = delete;

    // `answer` is called once, on the main thread, never from within ask().
    void ask(Answer answer);

private:
    struct Events;

    void dispatch();
    void flush();
    void finish(const std::optional<std::vector<Global>>& globals);
    // Drops the connection; the notifiers go once their signal has returned.
    void close();

    std::string displayName;
    Answer answer;
    wl_display* connection = nullptr;
    wl_registry* registry = nullptr;
    wl_callback* listed = nullptr;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    std::vector<Global> globals;
};
