#pragma once

#include "platform/linux/compositor/WaylandConnection.h"
#include "platform/linux/input/HeldModifiers.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct org_kde_kwin_keystate;
struct wl_callback;
struct wl_registry;

// Held modifiers as KWin's own keyboard state tells them, over every window,
// native Wayland ones included: org_kde_kwin_keystate (version 5 and later)
// names Shift, Control, Alt and Meta pressed, latched or locked on every
// change of KWin's modifiers. It tells state, never keystrokes. Brisko keeps a
// connection of its own to KWin for it, read on the main thread.
//
// Counted as held: Shift, Control, Alt or Meta pressed or latched, as the
// display's own witness counts them. Locked never counts (a Caps or Num Lock
// left on must not stop scrubbing), nor AltGr: it picks a layout's third
// level for typing, it is no shortcut modifier, and X11's witness leaves it
// out as well.
//
// Tells once KWin's first states came in and while the connection stands; an
// older KWin (version 1 names only the locks) never tells. A broken
// connection is opened again every retryInterval.
//
// Threading: made and driven on the main thread; held() and tells() may be
// asked on any thread, and answer from atomics.
class KWinKeystateModifiers : public QObject, public HeldModifiers {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryInterval{2000};
    // The first version that names the modifiers and their pressed state.
    static constexpr std::uint32_t modifiersVersion = 5;

    // Connects to the compositor on `displayName` (empty: $WAYLAND_DISPLAY).
    explicit KWinKeystateModifiers(std::string displayName = {}, QObject* parent = nullptr);
    ~KWinKeystateModifiers() override;
    KWinKeystateModifiers(const KWinKeystateModifiers&) = delete;
    KWinKeystateModifiers& operator=(const KWinKeystateModifiers&) = delete;

    bool held() override { return isHeld.load(std::memory_order_relaxed); }
    // Once it tells, the held modifiers it tells with are seen as well.
    bool tells() const override { return telling.load(std::memory_order_acquire); }

private:
    // libwayland's listeners, which call back into the witness.
    struct Events;

    // Shift, Control, Alt and Meta.
    static constexpr std::size_t countedKeys = 4;

    bool open();
    // Drops the connection and all it told.
    void close();
    void lose(const char* why);
    void retry();
    void dispatched();
    void bindKeystate(wl_registry* globals, std::uint32_t name, std::uint32_t version);
    void globalsListed();
    void statesListed();
    void stateChanged(std::uint32_t key, std::uint32_t state);
    void publish(bool held);

    std::string displayName;
    WaylandConnection connection;
    wl_registry* registry = nullptr;
    org_kde_kwin_keystate* keystate = nullptr;
    wl_callback* globalsSync = nullptr;
    wl_callback* statesSync = nullptr;
    QTimer retryTimer;
    // The newest version of the keystate KWin offers; 0 while none is seen.
    std::uint32_t offeredVersion = 0;
    // KWin offers no keystate that names the modifiers: the connection is
    // let go.
    bool unusable = false;
    std::array<std::uint32_t, countedKeys> states{};
    std::atomic<bool> isHeld = false;
    std::atomic<bool> telling = false;
};
