#include "platform/linux/x11/X11FocusTracker.h"

#include "platform/linux/x11/XcbReply.h"

#include <cstdlib>
#include <memory>

namespace {

using PropertyReply = XcbReply<xcb_get_property_reply_t>;

PropertyReply property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom, xcb_atom_t type)
{
    return PropertyReply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, atom, type, 0, 1024), nullptr));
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
    subscribe();
}

X11FocusTracker::~X11FocusTracker()
{
    QObject::disconnect(whenLost);
    QObject::disconnect(whenBack);
}

void X11FocusTracker::subscribe()
{
    activeWindowAtom = connection.atom("_NET_ACTIVE_WINDOW");
    windowManagerCheckAtom = connection.atom("_NET_SUPPORTING_WM_CHECK");
    process.emplace(connection.get());
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection.get(), connection.root(), XCB_CW_EVENT_MASK, &mask);
    windowManagerChanged = true;
    refresh();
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
    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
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

xcb_window_t X11FocusTracker::readRootWindow(xcb_atom_t atom) const
{
    const PropertyReply reply = property(connection.get(), connection.root(), atom, XCB_ATOM_WINDOW);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

void X11FocusTracker::readWindowManager()
{
    windowManagerChanged = false;
    const xcb_window_t check = readRootWindow(windowManagerCheckAtom);
    windowManagerPid = check == XCB_NONE ? 0 : process->of(check);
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
    active = window;
}

std::optional<RunningApplication> X11FocusTracker::describe(xcb_window_t window)
{
    identity.reset();
    if (window == XCB_NONE)
        return std::nullopt;

    // A window without WM_CLASS is still told by its process (a Resolve
    // without a class is still Resolve), unless that is the window manager's.
    // A window that went away before it could be read is nothing.
    const PropertyReply reply = property(connection.get(), window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!reply)
        return std::nullopt;
    LinuxAppIdentity found;
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const std::string both(text, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    const std::size_t split = both.find('\0');
    found.wmInstance = both.substr(0, split);
    if (split != std::string::npos)
        found.wmClass = std::string(both.c_str() + split + 1);
    const std::uint32_t pid = process->of(window);
    if (pid != 0 && pid == windowManagerPid)
        return std::nullopt;
    found.readProcess(pid);
    identity = found;
    return RunningApplication{found.bundleIdentifier(), static_cast<std::int32_t>(pid)};
}

void X11FocusTracker::refresh()
{
    if (windowManagerChanged)
        readWindowManager();
    const xcb_window_t window = readRootWindow(activeWindowAtom);
    const bool switched = window != active;
    follow(window);
    publish(describe(window), switched);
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
