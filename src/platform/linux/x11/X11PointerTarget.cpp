#include "platform/linux/x11/X11PointerTarget.h"

#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11ReplyDeadline.h"
#include "platform/linux/x11/X11WindowProcess.h"
#include "platform/linux/x11/XcbReply.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>

// One connection to the display with what the lookup needs to know of it,
// learnt on the main thread when it is opened.
struct X11PointerTarget::Link {
    // Nothing when the display cannot be reached.
    static std::shared_ptr<const Link> open()
    {
        int screen = 0;
        xcb_connection_t* opened = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(opened)) {
            xcb_disconnect(opened);
            return nullptr;
        }
        return std::make_shared<const Link>(opened, screen);
    }

    Link(xcb_connection_t* opened, int screen)
        : connection(opened)
        , root(rootOf(opened, screen))
        , wmState(atom(opened, "WM_STATE"))
        , process(opened)
    {
    }
    ~Link() { xcb_disconnect(connection); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    static xcb_window_t rootOf(xcb_connection_t* c, int screen)
    {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && screens.rem > 1; ++i)
            xcb_screen_next(&screens);
        return screens.data->root;
    }
    static xcb_atom_t atom(xcb_connection_t* c, const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }

    xcb_connection_t* const connection;
    const xcb_window_t root;
    const xcb_atom_t wmState;
    const X11WindowProcess process;
};

struct X11PointerTarget::CurrentLink {
    std::shared_ptr<const Link> get()
    {
        const std::lock_guard guard(lock);
        return link;
    }
    void replace(std::shared_ptr<const Link> next)
    {
        {
            const std::lock_guard guard(lock);
            link.swap(next);
        }
        // The old connection closes here, or on the tap thread if a lookup
        // still holds it.
    }

    std::mutex lock;
    std::shared_ptr<const Link> link;
};

namespace {

using PointerReply = XcbReply<xcb_query_pointer_reply_t>;
using PropertyReply = XcbReply<xcb_get_property_reply_t>;

// Deeper than any window manager's frames; a client's own subwindows below
// that are not worth the round trips.
constexpr int deepestFrame = 6;

// Whether the server still takes requests: a socket it has stopped reading
// fills up, and xcb would then wait to write.
bool hasRoom(xcb_connection_t* connection)
{
    pollfd socket{xcb_get_file_descriptor(connection), POLLOUT, 0};
    return ::poll(&socket, 1, 0) == 1 && (socket.revents & POLLOUT) != 0;
}

// The client window under the pointer: down the pointer's path from the root
// to the first window that a window manager marked with WM_STATE, as a
// reparenting manager puts each client inside a frame of its own. Where none
// is marked (no window manager, an override-redirect menu) the top-level
// window is the client. XCB_NONE over the bare root or when out of time.
xcb_window_t clientUnderPointer(xcb_connection_t* c, xcb_window_t root, xcb_atom_t wmState,
                                X11ReplyDeadline& await)
{
    const PointerReply atRoot{static_cast<xcb_query_pointer_reply_t*>(await(xcb_query_pointer(c, root).sequence))};
    if (!atRoot || !atRoot->same_screen || atRoot->child == XCB_NONE)
        return XCB_NONE;
    const xcb_window_t topLevel = atRoot->child;
    xcb_window_t window = topLevel;
    for (int depth = 0; depth < deepestFrame; ++depth) {
        // Both questions in one round trip: is this the client, and if not,
        // which of its children holds the pointer.
        const unsigned int marked =
            xcb_get_property(c, 0, window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0).sequence;
        const unsigned int below = xcb_query_pointer(c, window).sequence;
        const PropertyReply state{static_cast<xcb_get_property_reply_t*>(await(marked))};
        if (!state) {
            xcb_discard_reply(c, below);
            return XCB_NONE;
        }
        if (state->type != XCB_NONE) {
            xcb_discard_reply(c, below);
            return window;
        }
        const PointerReply inside{static_cast<xcb_query_pointer_reply_t*>(await(below))};
        if (!inside)
            return XCB_NONE;
        if (inside->child == XCB_NONE)
            break;
        window = inside->child;
    }
    return topLevel;
}

} // namespace

X11PointerTarget::X11PointerTarget(X11Connection& display, std::chrono::microseconds lookupBudget)
    : budget(lookupBudget)
    , current(std::make_shared<CurrentLink>())
{
    if (display.isConnected())
        current->replace(Link::open());
    // The handlers hold the link's slot, not this object, which may go first.
    whenLost = QObject::connect(&display, &X11Connection::lost, [slot = current] { slot->replace(nullptr); });
    whenBack = QObject::connect(&display, &X11Connection::connected, [slot = current] { slot->replace(Link::open()); });
}

X11PointerTarget::~X11PointerTarget()
{
    QObject::disconnect(whenLost);
    QObject::disconnect(whenBack);
}

bool X11PointerTarget::isConnected() const
{
    const std::shared_ptr<const Link> link = current->get();
    return link && !xcb_connection_has_error(link->connection);
}

std::int32_t X11PointerTarget::processUnderPointer()
{
    const std::shared_ptr<const Link> link = current->get();
    // A broken connection stays broken until the main thread opens another.
    if (!link || xcb_connection_has_error(link->connection) || !hasRoom(link->connection))
        return 0;
    xcb_connection_t* c = link->connection;
    // Nothing is selected, but some events reach every client; they would
    // pile up unread.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c))
        std::free(event);

    X11ReplyDeadline await(c, budget);
    const xcb_window_t client = clientUnderPointer(c, link->root, link->wmState, await);
    if (client == XCB_NONE)
        return 0;
    return static_cast<std::int32_t>(link->process.of(client, await));
}
