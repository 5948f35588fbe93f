/*
 * Sends each question over its own local socket and hands the collected answer, with the stamp
 * taken at sending, to one callback. The asking table holds the question's bytes as key, which is
 * how a repeat is noticed, and finish() clears the entry and sends the repeat.
 */
#include "platform/linux/compositor/HyprlandRequests.h"

#include <QLocalSocket>

#include <utility>

HyprlandRequests::HyprlandRequests(QString path, Stamp stampNow, Answered onAnswer, QObject* parent)
    : QObject(parent)
    , socketPath(std::move(path))
    , stamp(std::move(stampNow))
    , answered(std::move(onAnswer))
{
}

HyprlandRequests::~HyprlandRequests()
{
    dropAll();
}

void HyprlandRequests::ask(const QByteArray& request)
{
    auto found = asking.find(request);
    if (found != asking.end()) {
        // A flag, not a count: three repeats while one is on its way lead to one more question.
        found->again = true;
        return;
    }
    send(request);
}

void HyprlandRequests::send(const QByteArray& request)
{
    auto* connection = new QLocalSocket(this);
    // Entered before connecting, as a failure may be signalled from within connectToServer() and
    // finish() looks for the entry.
    asking.insert(request, Asking{.connection = connection});
    const std::uint64_t askedAt = stamp();
    connect(connection, &QLocalSocket::connected, this, [connection, request] { connection->write(request); });
    connect(connection, &QLocalSocket::disconnected, this, [this, request, connection, askedAt] {
        const QByteArray answer = connection->readAll();
        // Finished before the callback runs, so asking the same question from there starts a new
        // one or marks the repeat just sent.
        finish(request, connection);
        answered(request, answer, askedAt);
    });
    connect(connection, &QLocalSocket::errorOccurred, this,
            [this, request, connection, askedAt](QLocalSocket::LocalSocketError error) {
                // Hyprland closing the connection is how an answer ends.
                if (error == QLocalSocket::PeerClosedError)
                    return;
                finish(request, connection);
                answered(request, {}, askedAt);
            });
    connection->connectToServer(socketPath);
}

void HyprlandRequests::finish(const QByteArray& request, QLocalSocket* connection)
{
    // Cuts off later signals of this socket, so one question gives one answer even if an error is
    // followed by a disconnect.
    QObject::disconnect(connection, nullptr, this, nullptr);
    connection->deleteLater();
    const auto found = asking.find(request);
    if (found == asking.end() || found->connection != connection)
        return;
    const bool again = found->again;
    // Erased before sending, as send() enters the same key again.
    asking.erase(found);
    if (again)
        send(request);
}

void HyprlandRequests::dropAll()
{
    for (const Asking& each : std::as_const(asking)) {
        // Disconnected first, because abort() can emit disconnected, which would pass for an
        // answer.
        QObject::disconnect(each.connection, nullptr, this, nullptr);
        each.connection->abort();
        each.connection->deleteLater();
    }
    asking.clear();
}
