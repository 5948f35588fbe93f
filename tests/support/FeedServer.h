#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>

// A real HTTP server on 127.0.0.1 for the update checker's tests: answers every
// request with one canned response, or never answers at all.
//
// Threading: lives on the test's thread and its event loop.
class FeedServer : public QObject {
    Q_OBJECT

public:
    FeedServer();

    void respond(int status, const QByteArray& body);
    void stayQuiet() { quiet = true; }

    QUrl url(const QString& path = QStringLiteral("/updates/brisko.json")) const;
    // Each request's head (request line and headers), in order of arrival.
    const QList<QByteArray>& requests() const { return heads; }

private:
    void serve(class QTcpSocket* socket);

    QTcpServer server;
    int status = 200;
    QByteArray body;
    bool quiet = false;
    QList<QByteArray> heads;
};
