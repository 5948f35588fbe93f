#include "platform/linux/x11/X11Connection.h"

#include "platform/linux/x11/X11ConnectAttempt.h"
#include "platform/linux/x11/X11Question.h"
#include "platform/linux/x11/XcbReply.h"
#include "platform/linux/x11/XcbRoom.h"

#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

#include <xcb/xcbext.h>

Q_LOGGING_CATEGORY(lcDisplay, "brisko.display", QtInfoMsg)

X11Connection::X11Connection(QObject* parent, std::chrono::milliseconds openBudget)
    : QObject(parent)
    , displayName(qEnvironmentVariable("DISPLAY").toStdString())
{
    retryTimer.setInterval(retryInterval);
    connect(&retryTimer, &QTimer::timeout, this, &X11Connection::tryOpen);
    openDeadline.setSingleShot(true);
    openDeadline.setInterval(openBudget);
    connect(&openDeadline, &QTimer::timeout, this, &X11Connection::giveUpOpening);
    soon.setSingleShot(true);
    soon.setInterval(0);
    connect(&soon, &QTimer::timeout, this, &X11Connection::dispatch);
    probeLater.setSingleShot(true);
    probeLater.setInterval(replyBudget);
    connect(&probeLater, &QTimer::timeout, this, &X11Connection::probe);
    // Nothing names a display that could come later.
    if (displayName.empty()) {
        qCWarning(lcDisplay) << "Brisko: no X11 display ($DISPLAY is not set); scrubbing needs an X11 or XWayland session";
        return;
    }
    tryOpen();
    retryTimer.start();
}

X11Connection::~X11Connection()
{
    if (attempt)
        attempt->abandon();
    notifier.reset();
    if (connection)
        xcb_disconnect(connection);
}

void X11Connection::tryOpen()
{
    if (attempt || (givenUp && !givenUp->finished()))
        return;
    givenUp.reset();
    // Posted from the attempt's thread, which abandon() (at the deadline or
    // in the destructor) stops before this object could be gone.
    attempt = X11ConnectAttempt::start(displayName, [this] {
        QMetaObject::invokeMethod(this, &X11Connection::opened, Qt::QueuedConnection);
    });
    openDeadline.start();
}

void X11Connection::opened()
{
    // A try given up (or replaced) meanwhile posted this too late.
    if (!attempt || !attempt->finished())
        return;
    int screenNumber = 0;
    xcb_connection_t* opened = attempt->take(screenNumber);
    attempt.reset();
    openDeadline.stop();
    if (!opened) {
        if (!everConnected && !toldMissing)
            qCWarning(lcDisplay).noquote() << "Brisko: no X display at" << QString::fromStdString(displayName)
                                           << "yet; trying again every" << retryInterval.count() / 1000 << "s";
        toldMissing = true;
        return;
    }
    retryTimer.stop();
    if (everConnected)
        qCInfo(lcDisplay) << "Brisko: the X display is back";
    else if (toldMissing)
        qCInfo(lcDisplay) << "Brisko: the X display is up";
    everConnected = true;
    toldMissing = false;
    adopt(opened, screenNumber);
    Q_EMIT connected();
}

void X11Connection::giveUpOpening()
{
    attempt->abandon();
    givenUp = std::move(attempt);
    if (!toldMissing)
        qCWarning(lcDisplay).noquote() << "Brisko: the X display at" << QString::fromStdString(displayName)
                                       << "does not answer; trying again";
    toldMissing = true;
}

void X11Connection::adopt(xcb_connection_t* opened, int screenNumber)
{
    connection = opened;
    screen = screenNumber;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    rootWindow = screens.data->root;
    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &X11Connection::dispatch);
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
    stalled = false;
    probeRequest = 0;
    probeLater.stop();
}

bool X11Connection::mayAsk()
{
    if (!connection || stalled)
        return false;
    if (hasRoom(connection))
        return true;
    // A server that stopped reading is as stalled as one that stopped answering.
    stall();
    return false;
}

xcb_atom_t X11Connection::atom(const char* name)
{
    X11Question question(*this);
    if (!question.mayAsk())
        return XCB_ATOM_NONE;
    const XcbReply<xcb_intern_atom_reply_t> reply{static_cast<xcb_intern_atom_reply_t*>(
        question(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name).sequence))};
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool X11Connection::selectionOwned(const char* nameFormat)
{
    char name[64];
    std::snprintf(name, sizeof name, nameFormat, screen);
    const xcb_atom_t selection = atom(name);
    X11Question question(*this);
    if (selection == XCB_ATOM_NONE || !question.mayAsk())
        return false;
    const XcbReply<xcb_get_selection_owner_reply_t> reply{static_cast<xcb_get_selection_owner_reply_t*>(
        question(xcb_get_selection_owner(connection, selection).sequence))};
    return reply && reply->owner != XCB_NONE;
}

void X11Connection::stall()
{
    if (stalled)
        return;
    stalled = true;
    qCWarning(lcDisplay) << "Brisko: the X display does not answer; what it said last stands until it does";
    probe();
}

void X11Connection::probe()
{
    if (probeRequest != 0)
        return;
    // With its socket full, the server is sent nothing yet; it may owe no
    // reply that would tell when it reads again, so room is looked for.
    if (!hasRoom(connection)) {
        probeLater.start();
        return;
    }
    probeRequest = xcb_get_input_focus(connection).sequence;
    xcb_flush(connection);
}

bool X11Connection::probeAnswered()
{
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection, probeRequest, &reply, &error) == 0)
        return false;
    std::free(reply);
    std::free(error);
    probeRequest = 0;
    return true;
}

void X11Connection::dispatchSoon()
{
    soon.start();
}

void X11Connection::dispatch()
{
    if (!connection)
        return;
    // Checked first: reading the probe's reply can queue events behind it,
    // which the loop below then hands out.
    const bool woke = stalled && probeRequest != 0 && probeAnswered();
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        for (const Handler& handler : handlers)
            handler(*event);
        std::free(event);
    }
    if (xcb_connection_has_error(connection)) {
        // A broken socket stays readable for good: left watched, it would spin.
        close();
        qCWarning(lcDisplay) << "Brisko: lost the X display; nothing is scrubbed until it is back";
        Q_EMIT lost();
        retryTimer.start();
        return;
    }
    if (woke) {
        stalled = false;
        qCInfo(lcDisplay) << "Brisko: the X display answers again";
        Q_EMIT answering();
    }
}
