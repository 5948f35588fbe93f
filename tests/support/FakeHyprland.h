#pragma once

#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

// Hyprland's two sockets in a folder of a test's own. The event socket
// (.socket2.sock) carries the lines Hyprland sends as windows open, close and
// take the focus, and whatever else the test writes; the request socket
// (.socket.sock) answers "j/clients", "j/activewindow", "j/monitors",
// "j/layers" and "j/cursorpos" in Hyprland 0.57's JSON from what the test set
// up, alone or several in a "[[BATCH]]" (its answers joined by blank lines),
// then closes. As in Hyprland, moving the cursor or a window tells
// nothing on the event socket. Answers can be held back and given in any
// order, as a busy compositor might.
//
// Threading: the test's thread, dispatched by its event loop.
class FakeHyprland : public QObject {
    Q_OBJECT

public:
    struct Window {
        QString windowClass;
        std::uint32_t pid = 0;
        // Hyprland names a window by the address of its object.
        QByteArray address = {};
        QRect frame = {};
        std::int64_t workspace = 1;
        bool floating = false;
        bool fullscreen = false;
        bool pinned = false;
        // Raised by Hyprland (focused, or a dispatcher's doing): "allowed over
        // fullscreen".
        bool raised = false;
    };
    struct Monitor {
        std::int64_t activeWorkspace = 1;
        // 0: none shown.
        std::int64_t specialWorkspace = 0;
    };
    struct Layer {
        // 0 background, 1 bottom, 2 top, 3 overlay.
        int level = 2;
        QRect frame;
    };

    explicit FakeHyprland(QString folder);
    ~FakeHyprland() override;

    // Listens on both sockets; whether that worked.
    bool start();
    // Closes both and every connection, as Hyprland quitting does.
    void stop();

    // Windows in their stacking order, the topmost last: opened, the one
    // named takes the focus, one closed (whatever Hyprland then focuses is
    // the test's to say).
    void open(const Window& window);
    void focus(const std::optional<Window>& window);
    void close(const Window& window);
    // What changes with no event: a window's place, the cursor.
    void place(const Window& window);
    void moveCursor(QPoint point) { cursor = point; }
    void setLayers(QList<Layer> shown) { layers = std::move(shown); }

    // Writes to every connection of the event socket as it is.
    void send(const QByteArray& bytes);

    // From now on questions wait, as a busy Hyprland keeps them.
    void holdAnswers() { holding = true; }
    // Answers the held questions in the order asked, with what is true by
    // then, and from now on every one as it comes (one still on its way is
    // not left waiting).
    void releaseAnswers();
    // The next question of this kind is hung up on unanswered, as a Hyprland
    // restarting or out of descriptors does.
    void hangUpOnNext(const QByteArray& request) { hangingUp.append(request); }
    // Questions asked so far, of any kind.
    qsizetype questionsAsked(const QByteArray& request) const { return asked.count(request); }

    // Hyprland's JSON for a listing of these, as its request socket gives it.
    static QByteArray clientsJson(const QList<Window>& windows);
    static QByteArray monitorsJson(const QList<Monitor>& monitors);
    static QByteArray layersJson(const QList<Layer>& layers);

private:
    struct Question {
        QLocalSocket* asker;
        QByteArray request;
    };

    void question(QLocalSocket* asker);
    void reply(const Question& question);
    QByteArray answerTo(const QByteArray& request) const;

    QString folder;
    QLocalServer events;
    QLocalServer requests;
    QList<QLocalSocket*> listeners;
    QList<Question> held;
    QList<QByteArray> asked;
    QList<QByteArray> hangingUp;
    QList<Window> windows;
    QList<Monitor> monitors{Monitor{}};
    QList<Layer> layers;
    std::optional<QByteArray> active;
    QPoint cursor;
    bool holding = false;
};
