/*
 * Follows which shortcut modifiers are held by listening to KWin's keystate global over Wayland.
 * Opening a connection asks for the registry, binding the global asks for the current key states,
 * and a sync callback after each request marks the end of its answers. Key events only fill an
 * array of states; the held flag is worked out from it once the first listing is complete, then
 * again after each dispatch. A broken connection is closed, its states are cleared, and a timer
 * tries again until one opens.
 */
#include "platform/linux/compositor/KWinKeystateModifiers.h"

#include "platform/linux/compositor/CompositorLog.h"

#include "keystate-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// Every change of the held modifiers, as X11's witness logs them: off unless
// asked for, a user's shortcuts are none of the journal's business.
Q_LOGGING_CATEGORY(lcHeldKeys, "brisko.keyboard", QtWarningMsg)

// Where a key's state is kept, for the keys that count.
std::optional<std::size_t> slotOf(std::uint32_t key)
{
    // The results index the states array, so each must stay below countedKeys. Other keys get no
    // slot, and stateChanged() drops their events.
    switch (key) {
    case ORG_KDE_KWIN_KEYSTATE_KEY_SHIFT: return 0;
    case ORG_KDE_KWIN_KEYSTATE_KEY_CONTROL: return 1;
    case ORG_KDE_KWIN_KEYSTATE_KEY_ALT: return 2;
    case ORG_KDE_KWIN_KEYSTATE_KEY_META: return 3;
    default: return std::nullopt;
    }
}

bool counts(std::uint32_t state)
{
    return state == ORG_KDE_KWIN_KEYSTATE_STATE_PRESSED || state == ORG_KDE_KWIN_KEYSTATE_STATE_LATCHED;
}

} // namespace

// The void pointer handed to each callback is the object given when the listener was added. Being
// nested, the struct can reach the private methods.
struct KWinKeystateModifiers::Events {
    static KWinKeystateModifiers& of(void* witness) { return *static_cast<KWinKeystateModifiers*>(witness); }

    static void global(void* witness, wl_registry* globals, std::uint32_t name, const char* interface,
                       std::uint32_t version)
    {
        if (std::strcmp(interface, org_kde_kwin_keystate_interface.name) == 0)
            of(witness).bindKeystate(globals, name, version);
    }
    static void globalRemoved(void*, wl_registry*, std::uint32_t) {}
    // libwayland keeps the pointer to a listener table and does not copy it, so the tables are
    // static and outlive the proxies.
    static constexpr wl_registry_listener registryListener{global, globalRemoved};

    static void globalsListed(void* witness, wl_callback*, std::uint32_t) { of(witness).globalsListed(); }
    static constexpr wl_callback_listener globalsSyncListener{globalsListed};

    static void statesListed(void* witness, wl_callback*, std::uint32_t) { of(witness).statesListed(); }
    static constexpr wl_callback_listener statesSyncListener{statesListed};

    static void stateChanged(void* witness, org_kde_kwin_keystate*, std::uint32_t key, std::uint32_t state)
    {
        of(witness).stateChanged(key, state);
    }
    static constexpr org_kde_kwin_keystate_listener keystateListener{stateChanged};
};

KWinKeystateModifiers::KWinKeystateModifiers(std::string display, QObject* parent)
    : QObject(parent)
    , displayName(std::move(display))
    , connection({.dispatched = [this] { dispatched(); },
                  .broken = [this] { lose("the connection to KWin's keyboard state broke"); }})
{
    retryTimer.setInterval(retryInterval);
    connect(&retryTimer, &QTimer::timeout, this, &KWinKeystateModifiers::retry);
    if (!open())
        retryTimer.start();
}

KWinKeystateModifiers::~KWinKeystateModifiers()
{
    // close() destroys the registry without a null check, so it may run only while a connection is
    // open.
    if (connection.display())
        close();
}

bool KWinKeystateModifiers::open()
{
    if (!connection.open(displayName))
        return false;
    registry = wl_display_get_registry(connection.display());
    wl_registry_add_listener(registry, &Events::registryListener, this);
    // Every global is announced before this comes back.
    globalsSync = wl_display_sync(connection.display());
    wl_callback_add_listener(globalsSync, &Events::globalsSyncListener, this);
    connection.flush();
    return true;
}

void KWinKeystateModifiers::close()
{
    // The proxies belong to the connection, so they go before it is closed. Each pointer is nulled
    // as well: a keystate left set would make bindKeystate() skip the global on the next
    // connection.
    for (wl_callback** sync : {&globalsSync, &statesSync}) {
        if (*sync)
            wl_callback_destroy(std::exchange(*sync, nullptr));
    }
    if (keystate)
        org_kde_kwin_keystate_destroy(std::exchange(keystate, nullptr));
    wl_registry_destroy(std::exchange(registry, nullptr));
    connection.close();
    offeredVersion = 0;
    unusable = false;
    // Keys released while the connection was away are never told: a
    // modifier left "held" would stop every scrub until pressed again.
    states.fill(ORG_KDE_KWIN_KEYSTATE_STATE_UNLOCKED);
    telling.store(false, std::memory_order_relaxed);
    publish(false);
}

void KWinKeystateModifiers::lose(const char* why)
{
    close();
    qCWarning(lcCompositor).nospace() << "Brisko: " << why << "; held modifiers over Wayland windows are unseen, "
                                       << "asking again every " << retryInterval.count() << " ms";
    retryTimer.start();
}

void KWinKeystateModifiers::retry()
{
    if (open())
        retryTimer.stop();
}

void KWinKeystateModifiers::dispatched()
{
    // An unusable connection is closed without starting the retry timer. Otherwise the flag is
    // worked out once for the whole batch: if Control's release and Shift's press arrive together,
    // held stays true throughout. States that come before the first listing is complete are stored
    // but not yet published.
    if (unusable)
        close();
    else if (telling.load(std::memory_order_relaxed))
        publish(std::ranges::any_of(states, counts));
}

void KWinKeystateModifiers::bindKeystate(wl_registry* globals, std::uint32_t name, std::uint32_t version)
{
    // Kept even when the version is too old, for the message in globalsListed(). An offer of 4 is
    // noted and not bound; an offer of 7 is bound as 5.
    offeredVersion = std::max(offeredVersion, version);
    if (keystate || version < modifiersVersion)
        return;
    keystate = static_cast<org_kde_kwin_keystate*>(
        wl_registry_bind(globals, name, &org_kde_kwin_keystate_interface, modifiersVersion));
    org_kde_kwin_keystate_add_listener(keystate, &Events::keystateListener, this);
    // KWin answers with every key's state at once, and again on each change.
    org_kde_kwin_keystate_fetchStates(keystate);
    // KWin answers requests in order, so this callback fires after the states just asked for.
    statesSync = wl_display_sync(connection.display());
    wl_callback_add_listener(statesSync, &Events::statesSyncListener, this);
}

void KWinKeystateModifiers::globalsListed()
{
    wl_callback_destroy(std::exchange(globalsSync, nullptr));
    if (keystate)
        return;
    // Nothing more is to come on this connection: it is let go once the
    // events already read are dispatched.
    unusable = true;
    if (offeredVersion == 0)
        qCInfo(lcCompositor) << "Brisko: KWin does not tell its keyboard state; held modifiers over Wayland "
                                "windows are unseen";
    else
        qCInfo(lcCompositor).nospace() << "Brisko: KWin's keyboard state (version " << offeredVersion
                                       << ") names no held modifiers; held modifiers over Wayland windows are unseen";
}

void KWinKeystateModifiers::statesListed()
{
    wl_callback_destroy(std::exchange(statesSync, nullptr));
    // The flag is stored before the release below, so a thread that sees tells() return true also
    // sees this first value.
    publish(std::ranges::any_of(states, counts));
    telling.store(true, std::memory_order_release);
    qCInfo(lcCompositor) << "Brisko: following the held modifiers through KWin's keyboard state";
}

void KWinKeystateModifiers::stateChanged(std::uint32_t key, std::uint32_t state)
{
    if (const std::optional<std::size_t> slot = slotOf(key))
        states[*slot] = state;
}

void KWinKeystateModifiers::publish(bool held)
{
    if (held != isHeld.load(std::memory_order_relaxed))
        qCInfo(lcHeldKeys) << "modifiers held:" << held << "(KWin's keyboard state)";
    isHeld.store(held, std::memory_order_relaxed);
}
