#include "platform/linux/x11/X11ModifierTracker.h"

#include "platform/linux/x11/X11Question.h"
#include "platform/linux/x11/XcbReply.h"

// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcKeyboard, "brisko.keyboard", QtWarningMsg)

namespace {

void publish(ModifierSource& modifiers, bool held)
{
    if (held != modifiers.held())
        qCInfo(lcKeyboard) << "modifiers held:" << held;
    modifiers.setHeld(held);
}

} // namespace

bool X11ModifierTracker::counts(std::uint32_t mods)
{
    constexpr std::uint32_t held = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    return (mods & held) != 0;
}

X11ModifierTracker::X11ModifierTracker(X11Connection& x11, std::shared_ptr<ModifierSource> source)
    : connection(x11)
    , modifiers(std::move(source))
{
    connection.onEvent([this](const xcb_generic_event_t& event) { handle(event); });
    whenLost = QObject::connect(&connection, &X11Connection::lost, [this] { forget(); });
    whenBack = QObject::connect(&connection, &X11Connection::connected, [this] { subscribe(); });
    // Keys pressed or let go while the server kept quiet are read afresh.
    whenAnswering = QObject::connect(&connection, &X11Connection::answering, [this] { subscribe(); });
    if (connection.isConnected())
        subscribe();
}

X11ModifierTracker::~X11ModifierTracker()
{
    QObject::disconnect(whenLost);
    QObject::disconnect(whenBack);
    QObject::disconnect(whenAnswering);
}

void X11ModifierTracker::subscribe()
{
    X11Question question(connection);
    if (!question.mayAsk())
        return;
    xcb_connection_t* c = connection.get();
    // Known without a round trip on a connection opened by X11ConnectAttempt.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!extension || !extension->present)
        return;
    // All in one round trip: the server takes them in order, and state
    // notifications only count once the version is known to be supported.
    const unsigned int versionRequest = xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION).sequence;
    const std::uint16_t parts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH;
    xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0,
                          XCB_XKB_EVENT_TYPE_STATE_NOTIFY, parts, parts, nullptr);
    const unsigned int stateRequest = xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD).sequence;
    const XcbReply<xcb_xkb_use_extension_reply_t> version{
        static_cast<xcb_xkb_use_extension_reply_t*>(question(versionRequest))};
    const XcbReply<xcb_xkb_get_state_reply_t> state{static_cast<xcb_xkb_get_state_reply_t*>(question(stateRequest))};
    // Unanswered, the modifiers stay as last known: a stalled server tells
    // of no key, and answering() asks again.
    if (!question.answered())
        return;
    if (!version || !version->supported) {
        xkbEvent = 0;
        modifiers->setTracking(false);
        return;
    }
    xkbEvent = extension->first_event;
    modifiers->setTracking(true);
    if (state)
        publish(*modifiers, counts(static_cast<std::uint32_t>(state->baseMods | state->latchedMods)));
}

void X11ModifierTracker::forget()
{
    // Keys released while the display was away are never reported: a
    // modifier left "held" would stop every scrub until pressed again.
    xkbEvent = 0;
    modifiers->setTracking(false);
    publish(*modifiers, false);
}

void X11ModifierTracker::handle(const xcb_generic_event_t& event)
{
    if (xkbEvent == 0 || (event.response_type & 0x7f) != xkbEvent)
        return;
    // Every XKB event shares the extension's event number; the next byte tells which.
    if (event.pad0 != XCB_XKB_STATE_NOTIFY)
        return;
    const auto& notify = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
    publish(*modifiers, counts(static_cast<std::uint32_t>(notify.baseMods | notify.latchedMods)));
}
