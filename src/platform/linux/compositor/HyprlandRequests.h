#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QLocalSocket;

// Questions on Hyprland's request socket (.socket.sock): each on a connection
// of its own, which Hyprland answers and closes. Nothing here waits: a
// question is written once the connection is made and its answer read when
// Hyprland closes it, however long a busy Hyprland takes. One question of a
// kind is on its way at a time; asked again meanwhile, it is asked once more
// when the answer comes, as what it asks about may have changed since.
//
// Threading: the thread it lives in.
class HyprlandRequests : public QObject {
    Q_OBJECT

public:
    // `stamp` is the asker's count of what it has learnt when a question goes
    // out; the answer comes with it. An empty answer: Hyprland gave none.
    using Answered = std::function<void(const QByteArray& request, const QByteArray& answer, std::uint64_t stamp)>;
    using Stamp = std::function<std::uint64_t()>;

    HyprlandRequests(QString socketPath, Stamp stamp, Answered answered, QObject* parent = nullptr);
    ~HyprlandRequests() override;

    void ask(const QByteArray& request);
    // Answers on their way belong to a Hyprland that is gone: dropped.
    void dropAll();

private:
    struct Asking {
        QLocalSocket* connection = nullptr;
        bool again = false;
    };

    void send(const QByteArray& request);
    void finish(const QByteArray& request, QLocalSocket* connection);

    QString socketPath;
    Stamp stamp;
    Answered answered;
    QHash<QByteArray, Asking> asking;
};
