#pragma once

#include "platform/linux/compositor/CompositorFocusSource.h"

#include <QByteArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>

// niri's word on the focused window. Its IPC socket ($NIRI_SOCKET) takes one
// JSON request a line; asked for the event stream, it answers {"Ok":"Handled"}
// and from then on writes one event a line, starting with the whole window
// list (WindowsChanged), each window with its id, app id, pid and whether it
// has the focus. Live once that list is in, so the first report is the focus
// of that moment; when niri goes away the socket is tried again every
// retryInterval.
//
// Threading: main thread only.
class NiriSocketFocusSource : public QObject, public CompositorFocusSource {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryInterval{2000};

    // The running niri's socket, from NIRI_SOCKET; nothing outside niri.
    static std::optional<QString> socketPathFromEnvironment();

    explicit NiriSocketFocusSource(QString socketPath, QObject* parent = nullptr);
    ~NiriSocketFocusSource() override;

    std::string_view name() const override { return "niri event stream"; }
    void start(Listener listener) override;
    bool live() const override { return stage == Stage::Live; }

private:
    enum class Stage { Closed, AwaitingReply, AwaitingWindows, Live };

    void connectStream();
    void askForEvents();
    void goneAway();
    void readLines();
    void handleReply(const QJsonObject& reply);
    void handleEvent(const QJsonObject& event);
    void windowsChanged(const QJsonObject& change);
    void windowOpenedOrChanged(const QJsonObject& window);
    void report();

    QString path;
    Listener listener;
    QLocalSocket stream;
    QTimer retryTimer;
    Stage stage = Stage::Closed;
    std::unordered_map<std::uint64_t, CompositorWindow> windows;
    std::optional<std::uint64_t> focusedId;
    // What the listener last heard since going live; nothing before the first.
    std::optional<std::optional<CompositorWindow>> reported;
};
