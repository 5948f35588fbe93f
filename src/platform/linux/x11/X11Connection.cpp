#include "platform/linux/x11/X11Connection.h"

#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <cstring>

Q_LOGGING_CATEGORY(lcDisplay, "brisko.display", QtInfoMsg)

X11Connection::X11Connection(QObject* parent)
    : QObject(parent)
{
    retryTimer.setInterval(retryInterval);
    connect(&retryTimer, &QTimer::timeout, this, &X11Connection::retry);
    open();
}

X11Connection::~X11Connection()
{
    notifier.reset();
    if (connection)
        xcb_disconnect(connection);
}

bool X11Connection::open()
{
    int screenNumber = 0;
    xcb_connection_t* opened = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(opened)) {
        xcb_disconnect(opened);
        return false;
    }
    connection = opened;
    screen = screenNumber;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    rootWindow = screens.data->root;
    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &X11Connection::dispatch);
    // Replies waited for during set-up can leave events in xcb's queue, where
    // the socket no longer announces them.
    QTimer::singleShot(0, this, &X11Connection::dispatch);
    return true;
}

void X11Connection::close()
{
    // Called from the notifier's own signal: it is silenced at once, before
    // the socket closes, and deleted once that signal has returned.
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
    xcb_disconnect(connection);
    connection = nullptr;
    rootWindow = XCB_NONE;
}

void X11Connection::retry()
{
    if (!open())
        return;
    retryTimer.stop();
    qCInfo(lcDisplay) << "Brisko: the X display is back";
    Q_EMIT connected();
}

xcb_atom_t X11Connection::atom(const char* name) const
{
    if (!connection)
        return XCB_ATOM_NONE;
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

bool X11Connection::selectionOwned(const char* nameFormat) const
{
    if (!connection)
        return false;
    char name[64];
    std::snprintf(name, sizeof name, nameFormat, screen);
    auto* reply = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom(name)), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

void X11Connection::dispatch()
{
    if (!connection)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        for (const Handler& handler : handlers)
            handler(*event);
        std::free(event);
    }
    if (!xcb_connection_has_error(connection))
        return;
    // A broken socket stays readable for good: left watched, it would spin.
    close();
    qCWarning(lcDisplay) << "Brisko: lost the X display; nothing is scrubbed until it is back";
    Q_EMIT lost();
    retryTimer.start();
}
