#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

// Brisko's own connection to the X server (X11, or XWayland on a Wayland
// desktop), read on the main thread whenever the server sends something. A
// connection that breaks (XWayland restarted by the compositor) is dropped at
// once and opened again every retryInterval until the display is back.
//
// Threading: main thread only.
class X11Connection : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const xcb_generic_event_t&)>;

    static constexpr std::chrono::milliseconds retryInterval{2000};

    // Connects to $DISPLAY; isConnected() tells whether that worked.
    explicit X11Connection(QObject* parent = nullptr);
    ~X11Connection() override;

    bool isConnected() const { return connection != nullptr; }
    xcb_connection_t* get() const { return connection; }
    xcb_window_t root() const { return rootWindow; }
    // XCB_ATOM_NONE while not connected.
    xcb_atom_t atom(const char* name) const;
    // Whether a client owns the selection of this name on Brisko's screen
    // ("_NET_SYSTEM_TRAY_S%d" is given the screen's number).
    bool selectionOwned(const char* nameFormat) const;

    void onEvent(Handler handler) { handlers.push_back(std::move(handler)); }
    // Reads and dispatches whatever the server sent already; notices a
    // connection that broke meanwhile.
    void dispatch();

Q_SIGNALS:
    // The connection broke and was dropped: get() is null until connected().
    void lost();
    // A new connection replaced a lost one; listeners subscribe again.
    void connected();

private:
    bool open();
    // Drops a broken connection.
    void close();
    void retry();

    xcb_connection_t* connection = nullptr;
    xcb_window_t rootWindow = XCB_NONE;
    int screen = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer retryTimer;
    std::vector<Handler> handlers;
};
