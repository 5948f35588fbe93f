#pragma once

#include "platform/linux/compositor/CompositorFocusSource.h"
#include "platform/linux/compositor/HyprlandRequests.h"
#include "platform/linux/compositor/HyprlandWindowList.h"

#include <QLocalSocket>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>

// Hyprland's word on the focused window and on the window under its cursor.
// Its event socket (.socket2.sock) sends "activewindow>>CLASS,TITLE" then
// "activewindowv2>>ADDRESS" for each focus change ("activewindow>>," and an
// empty address when no window has it), and "openwindow>>ADDRESS,…" and
// "closewindow>>ADDRESS" as windows come and go. The processes and the places
// of the windows come from its request socket (.socket.sock, "j/clients" and
// the like, each answered on a connection of its own): the list is asked for
// on going live and whenever an event says it changed, so a focus change is
// told from its event alone once its window is listed, and a window just
// opened is told at once by its class, its process following with the list.
//
// Hyprland tells no pointer motion on either socket, so while live its cursor
// is asked for every cursorInterval, in one batch with the window list, which
// is read when the cursor moved (a window dragged moves with it, and no event
// tells that) and with every listingEvery-th answer (windows moved or resized
// from the keyboard); a question not yet answered is not asked again
// meanwhile. The window under the pointer is told when its process changes.
//
// Live while the event socket is connected; when Hyprland goes away the socket
// is tried again every retryInterval, and everything is asked afresh on each
// connection.
//
// Threading: main thread only.
class HyprlandSocketFocusSource : public QObject, public CompositorFocusSource {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryInterval{2000};
    static constexpr std::chrono::milliseconds cursorInterval{100};
    static constexpr int listingEvery = 10;

    // The folder of the running Hyprland's sockets, from
    // HYPRLAND_INSTANCE_SIGNATURE; nothing outside a Hyprland session.
    static std::optional<QString> socketFolderFromEnvironment();

    explicit HyprlandSocketFocusSource(QString socketFolder, QObject* parent = nullptr);
    ~HyprlandSocketFocusSource() override;

    std::string_view name() const override { return "Hyprland event socket"; }
    void start(Listener listener) override;
    bool live() const override { return events.state() == QLocalSocket::ConnectedState; }
    bool tellsPointerWindow() const override { return true; }

private:
    void connectEvents();
    void goLive();
    void goneAway();
    void readEvents();
    void handleLine(QByteArrayView line);
    void askLayout();
    void askCursor();
    void answered(const QByteArray& request, const QByteArray& answer, std::uint64_t askedAt);
    void activeWindowAnswered(const QByteArray& json);
    void cursorAnswered(const QByteArray& batch, std::uint64_t askedAt);
    void reportFocus();
    void reportPointer();

    QString folder;
    Listener listener;
    QLocalSocket events;
    QTimer retryTimer;
    QTimer cursorTimer;
    HyprlandWindowList windows;
    HyprlandRequests requests;
    // The focused window's address as last named ("" for none), with the
    // class its event gave; nothing until an event or the question asked on
    // going live has named it.
    std::optional<QByteArray> focus;
    QString focusClass;
    // The process the answer on going live gave, until the list has it.
    std::uint32_t focusProcess = 0;
    // What the listener last heard since going live.
    std::optional<std::optional<CompositorWindow>> reportedFocus;
    std::optional<std::uint32_t> reportedPointer;
    std::optional<QPoint> cursor;
    // Which listings have come since going live: the pointer's window is told
    // once the windows, the monitors and the layers are all known.
    bool clientsListed = false;
    bool monitorsListed = false;
    bool layersListed = false;
    int cursorQuestions = 0;
};
