#pragma once

#include <QDBusServiceWatcher>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class X11Connection;

// Whether a tray is there to hold Brisko's icon, and word when one comes: a
// D-Bus tray registers its watcher on the session bus; an XEmbed tray takes
// the screen's tray selection. While the display does not answer (not there
// yet, lost, stalled) no XEmbed tray is seen, and it is looked for again.
//
// Threading: main thread only. The X11 connection outlives it.
class TrayDetection {
public:
    // How often a missing XEmbed tray is looked for: it announces itself to
    // nobody that Brisko listens to.
    static constexpr std::chrono::milliseconds lookInterval{2000};

    explicit TrayDetection(X11Connection& display) : x11(display) {}

    bool present() const;
    // Calls `appeared` once, when either kind of tray shows up.
    void watch(std::function<void()> appeared);

private:
    X11Connection& x11;
    std::unique_ptr<QDBusServiceWatcher> watcher;
    std::unique_ptr<QTimer> poll;
};
