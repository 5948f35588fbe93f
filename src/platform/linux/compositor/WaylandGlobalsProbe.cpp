#include "platform/linux/compositor/WaylandGlobalsProbe.h"

#include <wayland-client.h>

#include <QMetaObject>

#include <cerrno>
#include <utility>

struct WaylandGlobalsProbe::Events {
    static void global(void* probe, wl_registry*, std::uint32_t, const char* interface, std::uint32_t version)
    {
        static_cast<WaylandGlobalsProbe*>(probe)->globals.push_back(Global{interface, version});
    }
    static void globalRemoved(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener registryListener{global, globalRemoved};

    static void listed(void* data, wl_callback* callback, std::uint32_t)
    {
        auto& probe = *static_cast<WaylandGlobalsProbe*>(data);
        wl_callback_destroy(callback);
        probe.listed = nullptr;
    }
    static constexpr wl_callback_listener syncListener{listed};
};

WaylandGlobalsProbe::WaylandGlobalsProbe(std::string display, QObject* parent)
    : QObject(parent)
    , displayName(std::move(display))
{
}

WaylandGlobalsProbe::~WaylandGlobalsProbe()
{
    if (connection)
        close();
}

void WaylandGlobalsProbe::ask(Answer whenAnswered)
{
    answer = std::move(whenAnswered);
    // Connecting to a local socket does not wait for the compositor.
    connection = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    if (!connection) {
        QMetaObject::invokeMethod(this, [this] { finish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    registry = wl_display_get_registry(connection);
    wl_registry_add_listener(registry, &Events::registryListener, this);
    // The compositor lists its globals in answer to the registry's request:
    // once this round trip is back they are all here.
    listed = wl_display_sync(connection);
    wl_callback_add_listener(listed, &Events::syncListener, this);
    const int fd = wl_display_get_fd(connection);
    readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(readable.get(), &QSocketNotifier::activated, this, &WaylandGlobalsProbe::dispatch);
    writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    writable->setEnabled(false);
    connect(writable.get(), &QSocketNotifier::activated, this, &WaylandGlobalsProbe::flush);
    flush();
}

void WaylandGlobalsProbe::dispatch()
{
    // As the sources read theirs: queued events first, then what the
    // notifier said is waiting, so reading does not block.
    bool healthy = true;
    while (healthy && wl_display_prepare_read(connection) != 0)
        healthy = wl_display_dispatch_pending(connection) >= 0;
    healthy = healthy && wl_display_read_events(connection) >= 0 && wl_display_dispatch_pending(connection) >= 0;
    if (!healthy || wl_display_get_error(connection) != 0)
        finish(std::nullopt);
    else if (!listed)
        finish(std::exchange(globals, {})); // after libwayland's dispatch, which the close would cut short
}

void WaylandGlobalsProbe::flush()
{
    // A full socket takes the rest once it has room again.
    const bool full = wl_display_flush(connection) < 0 && errno == EAGAIN;
    writable->setEnabled(full);
}

void WaylandGlobalsProbe::finish(const std::optional<std::vector<Global>>& found)
{
    if (connection)
        close();
    if (Answer told = std::exchange(answer, {}))
        told(found);
}

void WaylandGlobalsProbe::close()
{
    for (std::unique_ptr<QSocketNotifier>* notifier : {&readable, &writable}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
    if (listed)
        wl_callback_destroy(std::exchange(listed, nullptr));
    wl_registry_destroy(std::exchange(registry, nullptr));
    wl_display_disconnect(std::exchange(connection, nullptr));
}
