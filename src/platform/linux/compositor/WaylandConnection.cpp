#include "platform/linux/compositor/WaylandConnection.h"

#include <wayland-client.h>

#include <cerrno>
#include <utility>

WaylandConnection::WaylandConnection(Handlers eventHandlers, QObject* parent)
    : QObject(parent)
    , handlers(std::move(eventHandlers))
{
}

WaylandConnection::~WaylandConnection()
{
    if (connection)
        close();
}

bool WaylandConnection::open(const std::string& displayName)
{
    connection = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    if (!connection)
        return false;
    const int fd = wl_display_get_fd(connection);
    readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readable.get(), &QSocketNotifier::activated, this, &WaylandConnection::dispatch);
    writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    writable->setEnabled(false);
    connect(writable.get(), &QSocketNotifier::activated, this, &WaylandConnection::flush);
    return true;
}

void WaylandConnection::close()
{
    // Called from a notifier's own signal: both are silenced before the
    // socket closes, and deleted once that signal has returned.
    for (std::unique_ptr<QSocketNotifier>* notifier : {&readable, &writable}) {
        (*notifier)->setEnabled(false);
        notifier->release()->deleteLater();
    }
    wl_display_disconnect(std::exchange(connection, nullptr));
}

void WaylandConnection::dispatch()
{
    // Events already queued are dispatched before reading more, as libwayland
    // asks; the notifier said data is waiting, so reading it does not block.
    bool healthy = true;
    while (healthy && wl_display_prepare_read(connection) != 0)
        healthy = wl_display_dispatch_pending(connection) >= 0;
    healthy = healthy && wl_display_read_events(connection) >= 0 && wl_display_dispatch_pending(connection) >= 0;
    if (!healthy || wl_display_get_error(connection) != 0) {
        handlers.broken();
        return;
    }
    handlers.dispatched();
    // Requests made while dispatching (binding, destroying) go out now.
    if (connection)
        flush();
}

void WaylandConnection::flush()
{
    // A full socket takes the rest once it has room again.
    const bool full = wl_display_flush(connection) < 0 && errno == EAGAIN;
    writable->setEnabled(full);
}
