#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string>

struct wl_display;

// A connection of Brisko's own to the Wayland compositor, read on the main
// thread's event loop: events are dispatched as they come, never waiting for
// the compositor (a stopped one must not stop Brisko), and requests go out as
// the socket takes them.
//
// Threading: main thread only.
class WaylandConnection : public QObject {
    Q_OBJECT

public:
    struct Handlers {
        // After each batch of events is dispatched; may close the connection.
        std::function<void()> dispatched;
        // The compositor went away or refused a request; the owner closes.
        std::function<void()> broken;
    };

    explicit WaylandConnection(Handlers handlers, QObject* parent = nullptr);
    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Connects to `displayName` (empty: $WAYLAND_DISPLAY); false when no
    // compositor listens there.
    bool open(const std::string& displayName);
    // Disconnects, once the owner has destroyed what it made through the
    // connection; may be called from a handler.
    void close();
    wl_display* display() const { return connection; }
    // Sends the requests made outside a handler.
    void flush();

private:
    void dispatch();

    Handlers handlers;
    wl_display* connection = nullptr;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
};
