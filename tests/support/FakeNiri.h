#pragma once

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// niri's IPC socket at a path of a test's own, speaking the JSON of the
// niri-ipc crate 25.11.0 (niri's niri-ipc/src/lib.rs and src/ipc/server.rs at
// commit f30db163b5748e8cf95c05aba77d0d3736f40543): one request a line, one
// reply a line ({"Ok":…} or {"Err":"…"}); after "EventStream" the reply
// {"Ok":"Handled"}, the state of the moment (WorkspacesChanged, WindowsChanged,
// KeyboardLayoutsChanged, OverviewOpenedOrClosed, ConfigLoaded) and then an
// event a line as the test opens, focuses, renames and closes windows. Answers
// to the request can be held back, as a busy compositor's are.
//
// Threading: the test's thread, dispatched by its event loop.
class FakeNiri : public QObject {
    Q_OBJECT

public:
    using WindowId = std::uint64_t;

    explicit FakeNiri(QString socketPath);
    ~FakeNiri() override;

    // Listens on the socket; whether that worked.
    bool start();
    // Closes it and every connection, as niri quitting does.
    void stop();

    // A window of `appId` (empty: not set) made by `pid` (nothing: unknown),
    // not focused; WindowOpenedOrChanged to every stream.
    WindowId open(const QString& appId, std::optional<std::int32_t> pid);
    // As niri opens a window that takes the focus at once: it says so in the
    // window's own description, with no WindowFocusChanged.
    WindowId openFocused(const QString& appId, std::optional<std::int32_t> pid);
    void rename(WindowId window, const QString& appId);
    // WindowFocusChanged; nothing gives the focus to no window.
    void focus(std::optional<WindowId> window);
    void close(WindowId window);
    // Writes to every event stream as it is.
    void send(const QByteArray& bytes);

    // Event stream requests wait until releaseHeld() is called.
    void holdAnswers(bool hold) { holding = hold; }
    qsizetype heldRequests() const { return held.size(); }
    // How many event streams were asked for so far, answered or not.
    int eventStreamRequests() const { return streamRequests; }
    void releaseHeld();
    // Answers the next event stream requests with an error, as niri answers
    // a request it cannot read.
    void refuse(bool refusingNow) { refusing = refusingNow; }

private:
    struct Window {
        WindowId id = 0;
        QString appId;
        std::optional<std::int32_t> pid;
        bool focused = false;
    };

    void request(QLocalSocket* client);
    void answerEventStream(QLocalSocket* client);
    void sendEvent(const QByteArray& name, const QJsonObject& fields);
    WindowId add(const QString& appId, std::optional<std::int32_t> pid, bool focused);
    Window& window(WindowId id);
    static QJsonObject describe(const Window& window);

    QString path;
    QLocalServer server;
    QList<QLocalSocket*> clients;
    QList<QLocalSocket*> streams;
    QList<QLocalSocket*> held;
    std::vector<Window> windows;
    WindowId nextId = 1;
    int streamRequests = 0;
    bool holding = false;
    bool refusing = false;
};
