#include "platform/linux/x11/X11FocusTracker.h"

#include "platform/linux/x11/X11Question.h"
#include "platform/linux/x11/XcbReply.h"

#include <cstring>

namespace {

using PropertyReply = XcbReply<xcb_get_property_reply_t>;
using AtomReply = XcbReply<xcb_intern_atom_reply_t>;

PropertyReply property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom, xcb_atom_t type,
                       X11Question& question)
{
    return PropertyReply(static_cast<xcb_get_property_reply_t*>(
        question(xcb_get_property(connection, 0, window, atom, type, 0, 1024).sequence)));
}

unsigned int internAtom(xcb_connection_t* connection, const char* name)
{
    return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name).sequence;
}

} // namespace

X11FocusTracker::X11FocusTracker(X11Connection& x11)
    : connection(x11)
{
    settling.setSingleShot(true);
    settling.setInterval(settleTime);
    QObject::connect(&settling, &QTimer::timeout, [this] { refresh(); });
    connection.onEvent([this](const xcb_generic_event_t& event) { handle(event); });
    whenLost = QObject::connect(&connection, &X11Connection::lost, [this] { forget(); });
    whenBack = QObject::connect(&connection, &X11Connection::connected, [this] { subscribe(); });
    // What changed while the server kept quiet is read afresh, as on a new
    // connection.
    whenAnswering = QObject::connect(&connection, &X11Connection::answering, [this] { subscribe(); });
    if (connection.isConnected())
        subscribe();
}

X11FocusTracker::~X11FocusTracker()
{
    QObject::disconnect(whenLost);
    QObject::disconnect(whenBack);
    QObject::disconnect(whenAnswering);
}

void X11FocusTracker::subscribe()
{
    X11Question question(connection);
    if (!question.mayAsk())
        return;
    xcb_connection_t* c = connection.get();
    const unsigned int activeRequest = internAtom(c, "_NET_ACTIVE_WINDOW");
    const unsigned int checkRequest = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    X11WindowProcess learnt(c, question);
    const AtomReply activeName{static_cast<xcb_intern_atom_reply_t*>(question(activeRequest))};
    const AtomReply checkName{static_cast<xcb_intern_atom_reply_t*>(question(checkRequest))};
    // Unanswered, it is asked again when the server answers.
    if (!question.answered() || !activeName || !checkName)
        return;
    activeWindowAtom = activeName->atom;
    windowManagerCheckAtom = checkName->atom;
    process.emplace(learnt);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, connection.root(), XCB_CW_EVENT_MASK, &mask);
    windowManagerChanged = true;
    refresh(question);
}

void X11FocusTracker::forget()
{
    // The windows went with the connection: nothing is in front until the
    // display is back and names one again.
    settling.stop();
    active = XCB_NONE;
    windowManagerPid = 0;
    identity.reset();
    process.reset();
    publish(std::nullopt, false);
}

std::optional<RunningApplication> X11FocusTracker::frontmostApplication()
{
    return front;
}

void X11FocusTracker::observeActivations(Observer observer)
{
    observers.push_back(std::move(observer));
}

void X11FocusTracker::handle(const xcb_generic_event_t& event)
{
    if (!process || (event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    const bool activeChanged = notify.window == connection.root() && notify.atom == activeWindowAtom;
    // A window manager that starts, ends or is replaced says so here.
    if (notify.window == connection.root() && notify.atom == windowManagerCheckAtom)
        windowManagerChanged = true;
    const bool identityChanged = notify.window == active && active != XCB_NONE
        && (notify.atom == XCB_ATOM_WM_CLASS || notify.atom == process->wmPidAtom());
    // Timed from the first change, so a window manager that keeps changing
    // cannot hold the answer back for longer than that.
    if ((activeChanged || identityChanged || windowManagerChanged) && !settling.isActive())
        settling.start();
}

xcb_window_t X11FocusTracker::readRootWindow(xcb_atom_t atom, X11Question& question) const
{
    const PropertyReply reply = property(connection.get(), connection.root(), atom, XCB_ATOM_WINDOW, question);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

void X11FocusTracker::readWindowManager(X11Question& question)
{
    const xcb_window_t check = readRootWindow(windowManagerCheckAtom, question);
    const std::uint32_t pid = check == XCB_NONE ? 0 : process->of(check, question);
    // Left to be read again with the next answer.
    if (!question.answered())
        return;
    windowManagerChanged = false;
    windowManagerPid = pid;
}

void X11FocusTracker::follow(xcb_window_t window)
{
    if (window == active)
        return;
    // Watching the active window tells of a class or process id set after it
    // got the focus; the old one is let go (it may already be gone).
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    const std::uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (active != XCB_NONE)
        xcb_change_window_attributes(connection.get(), active, XCB_CW_EVENT_MASK, &none);
    if (window != XCB_NONE)
        xcb_change_window_attributes(connection.get(), window, XCB_CW_EVENT_MASK, &watch);
    // Sent now, in the question's room: a class set soon after must be seen.
    xcb_flush(connection.get());
    active = window;
}

X11FocusTracker::Reading X11FocusTracker::describe(xcb_window_t window, X11Question& question) const
{
    if (window == XCB_NONE)
        return {};

    // A window without WM_CLASS is still told by its process (a Resolve
    // without a class is still Resolve), unless that is the window manager's.
    // A window that went away before it could be read is nothing.
    const PropertyReply reply = property(connection.get(), window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, question);
    if (!reply)
        return {};
    LinuxAppIdentity found;
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const std::string both(text, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    const std::size_t split = both.find('\0');
    found.wmInstance = both.substr(0, split);
    if (split != std::string::npos)
        found.wmClass = std::string(both.c_str() + split + 1);
    const std::uint32_t pid = process->of(window, question);
    if (pid != 0 && pid == windowManagerPid)
        return {};
    found.readProcess(pid);
    return {RunningApplication{found.bundleIdentifier(), static_cast<std::int32_t>(pid)}, found};
}

void X11FocusTracker::refresh()
{
    X11Question question(connection);
    refresh(question);
}

void X11FocusTracker::refresh(X11Question& question)
{
    // Without an answer the last one stands: the front application a stalled
    // server last named is still the best guess, and answering() brings the
    // truth. Nothing half-read is published.
    if (!process || !question.mayAsk())
        return;
    if (windowManagerChanged)
        readWindowManager(question);
    const xcb_window_t window = readRootWindow(activeWindowAtom, question);
    const Reading now = describe(window, question);
    if (!question.answered())
        return;
    const bool switched = window != active;
    follow(window);
    identity = now.identity;
    publish(now.app, switched);
}

void X11FocusTracker::publish(std::optional<RunningApplication> now, bool switched)
{
    const bool changed = now.has_value() != front.has_value()
        || (now && (now->bundleIdentifier != front->bundleIdentifier || now->processIdentifier != front->processIdentifier));
    front = std::move(now);
    if (switched || changed) {
        for (const Observer& observer : observers)
            observer(front);
    }
}
