#pragma once

#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

// Hyprland's two sockets in a folder of a test's own: the event socket
// (.socket2.sock), where the test writes the lines Hyprland would, and the
// request socket (.socket.sock), which answers "j/activewindow" in Hyprland's
// JSON with the window the test says has the focus, then closes. Answers can
// be held back and given in any order, as a busy compositor might.
//
// Threading: the test's thread, dispatched by its event loop.
class FakeHyprland : public QObject {
    Q_OBJECT

public:
    struct Window {
        QString windowClass;
        std::uint32_t pid = 0;
    };

    explicit FakeHyprland(QString folder);
    ~FakeHyprland() override;

    // Listens on both sockets; whether that worked.
    bool start();
    // Closes both and every connection, as Hyprland quitting does.
    void stop();

    // What "j/activewindow" answers from now on; nothing answers "{}".
    void setActiveWindow(std::optional<Window> window) { active = std::move(window); }
    // Writes to every connection of the event socket as it is.
    void send(const QByteArray& bytes);

    // Questions wait until answer() is called for them.
    void holdAnswers(bool hold) { holding = hold; }
    // The held questions so far, oldest first.
    qsizetype heldQuestions() const { return held.size(); }
    // Answers the held question `index` with `window`.
    void answer(qsizetype index, const std::optional<Window>& window);

private:
    void question(QLocalSocket* asker);
    static QByteArray describe(const std::optional<Window>& window);

    QString folder;
    QLocalServer events;
    QLocalServer requests;
    QList<QLocalSocket*> listeners;
    QList<QLocalSocket*> held;
    std::optional<Window> active;
    bool holding = false;
};
