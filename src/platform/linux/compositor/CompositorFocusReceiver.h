#pragma once

#include "platform/linux/compositor/BusNameOwnerWatch.h"
#include "platform/linux/compositor/CompositorWindow.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

// Where a compositor's own code (a KWin script, a GNOME Shell extension)
// reports the focused window, the process of the window under the pointer, the
// modifiers held, and that it stops reporting: an object on Brisko's connection
// to the session bus. Any client of the bus can call it, so a report is taken
// only from the connection that owns the compositor's well-known name at that
// moment; anybody else gets AccessDenied and changes nothing.
//
// Threading: main thread only.
class CompositorFocusReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.brisko.Brisko.Focus")

public:
    static constexpr const char* objectPath = "/org/brisko/Brisko/Focus";

    using Handler = std::function<void(const std::optional<CompositorWindow>&)>;
    // The process whose window is under the pointer; 0 over no client's window.
    using PointerHandler = std::function<void(std::uint32_t process)>;
    using ModifiersHandler = std::function<void(bool held)>;
    using StopHandler = std::function<void()>;

    // `compositor` follows the compositor's name; it outlives the receiver.
    CompositorFocusReceiver(QDBusConnection bus, const BusNameOwnerWatch& compositor);
    ~CompositorFocusReceiver() override;

    // Puts the object on the bus; false when the path is taken already.
    bool attach(Handler handler);
    // Without one, the compositor's reports of the kind are taken and dropped.
    void onPointerOver(PointerHandler handler) { pointerReported = std::move(handler); }
    void onModifiersHeld(ModifiersHandler handler) { modifiersReported = std::move(handler); }
    void onStopping(StopHandler handler) { stopReported = std::move(handler); }

public Q_SLOTS:
    // The pid is signed, as pid_t is and as KWin's callDBus sends a
    // JavaScript integer (int32). 0 or less: not known.
    Q_SCRIPTABLE void WindowActivated(const QString& appId, const QString& instance, const QString& sandboxId,
                                      int pid);
    Q_SCRIPTABLE void NothingActivated();
    // 0 or less: over no client's window (the bare desktop, the shell's panel).
    Q_SCRIPTABLE void PointerOver(int pid);
    // Whether Shift, Control, Alt or Super is held or latched, as the
    // compositor's own keyboard state has it: first as the compositor's code
    // starts telling it, then on each change.
    Q_SCRIPTABLE void ModifiersHeld(bool held);
    // The compositor's code stops reporting (turned off): what it said last
    // goes stale from now on.
    Q_SCRIPTABLE void Stopping();

private:
    bool fromCompositor();

    QDBusConnection bus;
    const BusNameOwnerWatch& compositor;
    Handler reported;
    PointerHandler pointerReported;
    ModifiersHandler modifiersReported;
    StopHandler stopReported;
    bool attached = false;
};
