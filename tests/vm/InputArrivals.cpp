/*
 * Selects raw key, button and motion events on the root window, then leaves the connection to a
 * reader thread that stamps what arrives and queues it. Callers take arrivals out through next(),
 * which blocks up to a limit, or drop them with clear(). The queue is the state both sides share,
 * guarded by the mutex, with the condition variable waking waiting callers.
 */
#include "InputArrivals.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <stdexcept>

InputArrivals::InputArrivals()
    : connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(connection))
        throw std::runtime_error("cannot connect to the X display");
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        throw std::runtime_error("the X server has no XInput");
    // Generic events carry this opcode in their extension field, which is how read() tells
    // XInput's from others.
    xinput = extension->major_opcode;
    // The server expects a client to announce its XInput 2 version before it selects events.
    std::free(xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
    // On the master devices, so each event comes once, whichever device sent it.
    struct {
        // The head announces one mask word, which the server reads from directly behind it, so
        // bits must stay next.
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS
               | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Waiting for the check means the selection is in force once the constructor returns.
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_input_xi_select_events_checked(connection, root, 1, &mask.head));
    if (error) {
        std::free(error);
        throw std::runtime_error("cannot select XInput raw events");
    }
    reader = std::thread([this] { read(); });
}

InputArrivals::~InputArrivals()
{
    // The reader must have ended before its connection is closed; it sees the flag within about
    // one poll timeout.
    stop = true;
    reader.join();
    xcb_disconnect(connection);
}

std::int64_t InputArrivals::nowMicros()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

void InputArrivals::read()
{
    const int fd = xcb_get_file_descriptor(connection);
    while (true) {
        if (stop || xcb_connection_has_error(connection))
            return;
        pollfd socket{fd, POLLIN, 0};
        ::poll(&socket, 1, 100);
        // One stamp serves every event drained in this pass.
        const std::int64_t received = nowMicros();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            // The top bit only marks events sent by another client.
            if ((event->response_type & 0x7f) == XCB_GE_GENERIC && generic->extension == xinput) {
                // The three raw events share one layout.
                auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
                std::optional<Arrival> arrival;
                if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS) {
                    arrival = Arrival{Arrival::Kind::key, static_cast<int>(raw->detail), raw->time, received};
                } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                    arrival = Arrival{Arrival::Kind::button, static_cast<int>(raw->detail), raw->time, received};
                } else if (generic->event_type == XCB_INPUT_RAW_MOTION) {
                    // Scrolling comes as valuators past x and y; the desktop
                    // makes buttons 4 to 7 of it for older clients.
                    const std::uint32_t* valuators = xcb_input_raw_button_press_valuator_mask(raw);
                    // Clearing bits 0 and 1 leaves the scroll axes: a mask of 9 (x and valuator 3)
                    // gives detail 3, while 3 is plain motion and is dropped.
                    if (raw->valuators_len > 0 && (valuators[0] & ~std::uint32_t{3}) != 0) {
                        int number = 2;
                        while (!(valuators[0] & (1u << number)))
                            ++number;
                        arrival = Arrival{Arrival::Kind::scroll, number, raw->time, received};
                    }
                }
                if (arrival) {
                    const std::lock_guard guard(lock);
                    queue.push_back(*arrival);
                    arrived.notify_all();
                }
            }
            std::free(event);
        }
    }
}

std::optional<InputArrivals::Arrival> InputArrivals::next(Arrival::Kind kind, std::chrono::milliseconds limit)
{
    std::unique_lock guard(lock);
    // Fixed once, so dropped arrivals of other kinds don't extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        while (!queue.empty()) {
            const Arrival front = queue.front();
            queue.pop_front();
            if (front.kind == kind)
                return front;
        }
        // The wait releases the lock, so an arrival queued right at the timeout is still looked
        // at.
        if (arrived.wait_until(guard, deadline) == std::cv_status::timeout && queue.empty())
            return std::nullopt;
    }
}

void InputArrivals::clear()
{
    const std::lock_guard guard(lock);
    queue.clear();
}
