#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>

#include <cstdint>

// Hyprland's windows as its request socket lists them ("j/clients": in its
// stacking order, the topmost last, each with its place in the layout, its
// workspace and its process), the workspaces its monitors show ("j/monitors")
// and the layer-shell surfaces above the windows ("j/layers"), kept current
// between two listings from the event socket's openwindow and closewindow.
// Enough to tell whose window is under a point of the layout, the point
// Hyprland gives for its cursor ("j/cursorpos").
//
// A listing describes Hyprland when it answered, and the events read since may
// be newer: every change is stamped, and a listing asked for before a window
// opened or closed keeps what that event said.
//
// Threading: any one thread.
class HyprlandWindowList {
public:
    struct Window {
        QString windowClass;
        std::uint32_t pid = 0;
        QRect frame;
        // By name, which every Hyprland gives (its id not always).
        QString workspace;
        bool floating = false;
        // Fullscreen or maximized: over the other windows of its workspace.
        bool fullscreen = false;
        // Raised over a fullscreen window, if floating.
        bool overFullscreen = false;
        bool pinned = false;
        // Mapped and not hidden (a group's other tabs, a minimized window).
        bool shown = true;
    };

    // The event socket's names for a window: hex digits in lower case, no "0x".
    static QByteArray addressKey(QByteArrayView address);

    // Stamps what has been learnt so far; a listing asked for now is taken
    // with this stamp.
    std::uint64_t stamp() const { return changes; }
    void takeClients(const QByteArray& json, std::uint64_t askedAt);
    void takeMonitors(const QByteArray& json);
    void takeLayers(const QByteArray& json);
    void opened(const QByteArray& address, const QString& windowClass);
    void closed(const QByteArray& address);
    void forget();

    const Window* find(const QByteArray& address) const;
    // The process of the window Hyprland shows at `point`; 0 over none, and
    // over a panel or an overlay above the windows.
    std::uint32_t processAt(QPoint point) const;

private:
    // By address, and the addresses from the bottom of the stack to its top.
    QHash<QByteArray, Window> windows;
    QList<QByteArray> stacking;
    QSet<QString> shownWorkspaces;
    // Layer surfaces over the windows: panels (under a fullscreen window) and
    // overlays (over everything).
    QList<QRect> panels;
    QList<QRect> overlays;
    // When each window was last announced or closed by an event.
    QHash<QByteArray, std::uint64_t> announcedAt;
    QHash<QByteArray, std::uint64_t> closedAt;
    std::uint64_t changes = 0;
};
