#pragma once

#include "platform/linux/compositor/CompositorFocusSource.h"

#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>

// Hyprland's word on the focused window. Its event socket (.socket2.sock)
// sends a line "activewindow>>CLASS,TITLE" for each focus change, and
// "activewindow>>," when no window has the focus; the process is not in the
// line, so each change is followed by a question on the request socket
// (.socket.sock, "j/activewindow", answered in JSON and closed). Live while the
// event socket is connected; when Hyprland goes away the socket is tried again
// every retryInterval, and the focus is asked for afresh on each connection.
//
// Threading: main thread only.
class HyprlandSocketFocusSource : public QObject, public CompositorFocusSource {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryInterval{2000};

    // The folder of the running Hyprland's sockets, from
    // HYPRLAND_INSTANCE_SIGNATURE; nothing outside a Hyprland session.
    static std::optional<QString> socketFolderFromEnvironment();

    explicit HyprlandSocketFocusSource(QString socketFolder, QObject* parent = nullptr);
    ~HyprlandSocketFocusSource() override;

    std::string_view name() const override { return "Hyprland event socket"; }
    void start(Listener listener) override;
    bool live() const override { return events.state() == QLocalSocket::ConnectedState; }

private:
    void connectEvents();
    void goLive();
    void goneAway();
    void readEvents();
    void handleLine(const QByteArray& line);
    // Asks which window has the focus; `announced` is the class the event
    // named, or nothing when the answer alone decides (on going live).
    void askActiveWindow(std::optional<QString> announced);
    void answered(std::uint64_t question, const std::optional<QString>& announced, const QByteArray& json);
    void report(const std::optional<CompositorWindow>& window);

    QString folder;
    Listener listener;
    QLocalSocket events;
    QTimer retryTimer;
    // Counts the focus changes; an answer to an older change's question is
    // dropped, so it cannot undo a newer one.
    std::uint64_t latestChange = 0;
};
