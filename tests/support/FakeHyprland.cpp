#include "FakeHyprland.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

FakeHyprland::FakeHyprland(QString socketFolder)
    : folder(std::move(socketFolder))
{
    connect(&events, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* listener = events.nextPendingConnection()) {
            listeners.append(listener);
            connect(listener, &QLocalSocket::disconnected, this, [this, listener] {
                listeners.removeOne(listener);
                listener->deleteLater();
            });
        }
    });
    connect(&requests, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* asker = requests.nextPendingConnection())
            connect(asker, &QLocalSocket::readyRead, this, [this, asker] { question(asker); });
    });
}

FakeHyprland::~FakeHyprland()
{
    stop();
}

bool FakeHyprland::start()
{
    const QString eventPath = folder + QStringLiteral("/.socket2.sock");
    const QString requestPath = folder + QStringLiteral("/.socket.sock");
    QLocalServer::removeServer(eventPath);
    QLocalServer::removeServer(requestPath);
    return events.listen(eventPath) && requests.listen(requestPath);
}

void FakeHyprland::stop()
{
    events.close();
    requests.close();
    for (QLocalSocket* socket : std::exchange(listeners, {}) + std::exchange(held, {})) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void FakeHyprland::send(const QByteArray& bytes)
{
    for (QLocalSocket* listener : std::as_const(listeners)) {
        listener->write(bytes);
        listener->flush();
    }
}

void FakeHyprland::question(QLocalSocket* asker)
{
    if (!asker->readAll().startsWith("j/activewindow"))
        return;
    if (holding) {
        held.append(asker);
        return;
    }
    asker->write(describe(active));
    asker->disconnectFromServer();
}

void FakeHyprland::answer(qsizetype index, const std::optional<Window>& window)
{
    QLocalSocket* asker = held.at(index);
    asker->write(describe(window));
    asker->disconnectFromServer();
}

QByteArray FakeHyprland::describe(const std::optional<Window>& window)
{
    if (!window)
        return QByteArrayLiteral("{}");
    // The fields Hyprland gives that a reader might mistake for the ones it wants.
    const QJsonObject json{
        {QStringLiteral("address"), QStringLiteral("0x55d1c0a8e2f0")},
        {QStringLiteral("class"), window->windowClass},
        {QStringLiteral("title"), QStringLiteral("a title, with a comma")},
        {QStringLiteral("initialClass"), window->windowClass},
        {QStringLiteral("initialTitle"), QStringLiteral("first title")},
        {QStringLiteral("pid"), static_cast<qint64>(window->pid)},
        {QStringLiteral("xwayland"), false},
        {QStringLiteral("focusHistoryID"), 0},
    };
    return QJsonDocument(json).toJson();
}
