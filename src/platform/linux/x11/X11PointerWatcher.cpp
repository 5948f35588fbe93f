#include "platform/linux/x11/X11PointerWatcher.h"

#include "platform/linux/x11/X11ReplyDeadline.h"
#include "platform/linux/x11/X11WindowProcess.h"
#include "platform/linux/x11/XcbReply.h"
#include "platform/linux/x11/XcbRoom.h"

#include <xcb/xinput.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// What the owner and the thread share: the thread may outlive the owner when
// it is caught inside a connect to a server that never answers.
struct PointerWatcherControl {
    PointerWatcherControl()
        : wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }
    ~PointerWatcherControl() { ::close(wake); }
    PointerWatcherControl(const PointerWatcherControl&) = delete;
    PointerWatcherControl& operator=(const PointerWatcherControl&) = delete;

    bool stopping() const
    {
        const std::lock_guard guard(lock);
        return stopRequested;
    }
    void stop()
    {
        {
            const std::lock_guard guard(lock);
            stopRequested = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }
    // Whether the thread finished within `limit`.
    bool awaitFinished(std::chrono::milliseconds limit)
    {
        std::unique_lock guard(lock);
        return ended.wait_for(guard, limit, [this] { return finished; });
    }
    void markFinished()
    {
        {
            const std::lock_guard guard(lock);
            finished = true;
        }
        ended.notify_all();
    }
    // Sleeps for `duration` unless told to stop; false when told.
    bool rest(std::chrono::milliseconds duration) const
    {
        pollfd woken{wake, POLLIN, 0};
        ::poll(&woken, 1, static_cast<int>(duration.count()));
        return !stopping();
    }

    const int wake;
    mutable std::mutex lock;
    std::condition_variable ended;
    bool stopRequested = false;
    bool finished = false;
};

namespace {

using PointerReply = XcbReply<xcb_query_pointer_reply_t>;
using PropertyReply = XcbReply<xcb_get_property_reply_t>;

// Deeper than any window manager's frames; a client's own subwindows below
// that are not worth the round trips.
constexpr int deepestFrame = 6;
// Motion comes at the mouse's rate (up to 1000 Hz); looking up once per
// interval while it lasts is plenty.
constexpr std::chrono::milliseconds lookupInterval{4};
// A lookup that found no answer for another reason than time (a window gone
// on the way) is tried again after this, or at the next event.
constexpr std::chrono::milliseconds retryAfterFailure{100};

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr)};
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// One connection to the display, opened and used on the watcher's thread.
class Link {
public:
    static std::unique_ptr<Link> open(const std::string& display)
    {
        int screen = 0;
        xcb_connection_t* opened = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen);
        if (xcb_connection_has_error(opened)) {
            xcb_disconnect(opened);
            return nullptr;
        }
        return std::make_unique<Link>(opened, screen);
    }

    Link(xcb_connection_t* opened, int screen)
        : connection(opened)
        , root(rootOf(opened, screen))
        , wmState(internAtom(opened, "WM_STATE"))
        , process(opened)
    {
    }
    ~Link() { xcb_disconnect(connection); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Asks for the events that can change the answer; false without XInput 2.
    bool follow() const
    {
        const XcbReply<xcb_input_xi_query_version_reply_t> version{
            xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 0), nullptr)};
        if (!version || version->major_version < 2)
            return false;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } rawMotion{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
        xcb_input_xi_select_events(connection, root, 1, &rawMotion.head);
        const std::uint32_t substructure = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &substructure);
        if (const XcbReply<xcb_query_tree_reply_t> tree{
                xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)}) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0, count = xcb_query_tree_children_length(tree.get()); i < count; ++i)
                watchCrossings(children[i]);
        }
        xcb_flush(connection);
        return true;
    }

    // A warp (by a client, a window manager, a test) is no device motion, but
    // the pointer entering or leaving a top-level window, its frame's client
    // included, is told to whoever asks, whatever moved it.
    void noticeNewWindow(const xcb_generic_event_t& event) const
    {
        if ((event.response_type & 0x7f) == XCB_CREATE_NOTIFY)
            watchCrossings(reinterpret_cast<const xcb_create_notify_event_t&>(event).window);
    }

    // The process of the client window under the pointer; 0 over no client's
    // window; nothing when the server did not tell within `budget`.
    std::optional<std::int32_t> lookUp(std::chrono::milliseconds budget) const
    {
        if (!hasRoom(connection))
            return std::nullopt;
        X11ReplyDeadline await(connection, budget);
        const std::optional<xcb_window_t> client = clientUnderPointer(await);
        if (!client)
            return std::nullopt;
        if (*client == XCB_NONE)
            return 0;
        const std::uint32_t pid = process.of(*client, await);
        if (pid == 0 && await.expired())
            return std::nullopt;
        return static_cast<std::int32_t>(pid);
    }

    xcb_connection_t* const connection;

private:
    static xcb_window_t rootOf(xcb_connection_t* c, int screen)
    {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && screens.rem > 1; ++i)
            xcb_screen_next(&screens);
        return screens.data->root;
    }

    // Down the pointer's path from the root to the first window that a window
    // manager marked with WM_STATE, as a reparenting manager puts each client
    // inside a frame of its own. Where none is marked (no window manager, an
    // override-redirect menu) the top-level window is the client. XCB_NONE
    // over the bare root; nothing when a reply did not come.
    std::optional<xcb_window_t> clientUnderPointer(X11ReplyDeadline& await) const
    {
        xcb_connection_t* c = connection;
        const PointerReply atRoot{static_cast<xcb_query_pointer_reply_t*>(await(xcb_query_pointer(c, root).sequence))};
        if (!atRoot)
            return std::nullopt;
        if (!atRoot->same_screen || atRoot->child == XCB_NONE)
            return xcb_window_t{XCB_NONE};
        const xcb_window_t topLevel = atRoot->child;
        xcb_window_t window = topLevel;
        for (int depth = 0; depth < deepestFrame; ++depth) {
            // Both questions in one round trip: is this the client, and if
            // not, which of its children holds the pointer.
            const unsigned int marked =
                xcb_get_property(c, 0, window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0).sequence;
            const unsigned int below = xcb_query_pointer(c, window).sequence;
            const PropertyReply state{static_cast<xcb_get_property_reply_t*>(await(marked))};
            if (!state) {
                xcb_discard_reply(c, below);
                return std::nullopt;
            }
            if (state->type != XCB_NONE) {
                xcb_discard_reply(c, below);
                return window;
            }
            const PointerReply inside{static_cast<xcb_query_pointer_reply_t*>(await(below))};
            if (!inside)
                return std::nullopt;
            if (inside->child == XCB_NONE)
                break;
            window = inside->child;
        }
        return topLevel;
    }

    void watchCrossings(xcb_window_t window) const
    {
        const std::uint32_t crossings = XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
        // A window gone meanwhile answers with an error, read as any event.
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &crossings);
    }

    const xcb_window_t root;
    const xcb_atom_t wmState;
    const X11WindowProcess process;
};

// Looks up until an answer comes or the link breaks: quickly first, then,
// with the answer marked pending, patiently. False when no answer came.
bool answer(const Link& link, PointerWindow& window)
{
    std::optional<std::int32_t> found = link.lookUp(X11PointerWatcher::slowLookup);
    if (!found) {
        window.markPending();
        found = link.lookUp(X11PointerWatcher::giveUpAfter);
    }
    if (found)
        window.publish(*found);
    return found.has_value();
}

// Whether the server sent anything; reads without waiting.
bool drainEvents(const Link& link)
{
    bool any = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(link.connection)) {
        any = true;
        link.noticeNewWindow(*event);
        std::free(event);
    }
    if (any)
        xcb_flush(link.connection);
    return any;
}

// Follows the pointer until the link breaks or the watcher stops. Any event
// may mean another window under the pointer: motion, a crossing, a window
// mapped, moved or raised; the answer is looked up again, at most once per
// lookupInterval.
void watch(const Link& link, PointerWindow& window, const PointerWatcherControl& control)
{
    using Clock = std::chrono::steady_clock;
    xcb_connection_t* c = link.connection;
    bool changed = true;
    Clock::time_point nextLookup = Clock::now();
    while (!control.stopping() && !xcb_connection_has_error(c)) {
        changed = drainEvents(link) || changed;
        const Clock::time_point now = Clock::now();
        if (changed && now >= nextLookup) {
            const bool answered = answer(link, window);
            changed = !answered;
            nextLookup = Clock::now() + (answered ? lookupInterval : retryAfterFailure);
            continue;
        }
        const int timeout =
            changed ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextLookup - now).count()) : -1;
        pollfd ready[] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {control.wake, POLLIN, 0}};
        ::poll(ready, 2, timeout);
        if (ready[1].revents != 0)
            return;
    }
}

} // namespace

X11PointerWatcher::X11PointerWatcher(std::string display)
    : control(std::make_shared<PointerWatcherControl>())
{
    thread = std::thread([control = control, window = answer, display = std::move(display)] {
        while (!control->stopping()) {
            const std::unique_ptr<Link> link = Link::open(display);
            if (link && link->follow())
                watch(*link, *window, *control);
            window->forget();
            if (!control->rest(reconnectInterval))
                break;
        }
        control->markFinished();
    });
}

X11PointerWatcher::~X11PointerWatcher()
{
    control->stop();
    // A thread caught connecting to a server that never answers is let go;
    // it holds what it uses and ends when the connect does.
    if (control->awaitFinished(std::chrono::milliseconds(500)))
        thread.join();
    else
        thread.detach();
}
