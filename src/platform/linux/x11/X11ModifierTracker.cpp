#include "platform/linux/x11/X11ModifierTracker.h"

// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QLoggingCategory>

#include <cstdlib>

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
    subscribe();
}

X11ModifierTracker::~X11ModifierTracker()
{
    QObject::disconnect(whenLost);
    QObject::disconnect(whenBack);
}

void X11ModifierTracker::subscribe()
{
    xcb_connection_t* c = connection.get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!extension || !extension->present)
        return;
    auto* version = xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = version && version->supported;
    std::free(version);
    if (!supported)
        return;
    xkbEvent = extension->first_event;
    modifiers->setTracking(true);

    const std::uint16_t parts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH;
    xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0,
                          XCB_XKB_EVENT_TYPE_STATE_NOTIFY, parts, parts, nullptr);
    if (auto* state = xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr)) {
        publish(*modifiers, counts(static_cast<std::uint32_t>(state->baseMods | state->latchedMods)));
        std::free(state);
    }
    xcb_flush(c);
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
