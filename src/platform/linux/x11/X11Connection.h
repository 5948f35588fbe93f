#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

class X11ConnectAttempt;

// Brisko's own connection to the X server (X11, or XWayland on a Wayland
// desktop), read on the main thread whenever the server sends something.
// It is opened on a thread of its own (X11ConnectAttempt), so the main thread
// never waits for a server that takes the socket and sends nothing; one that
// has not opened within openBudget is given up. A display that is not there
// yet and one that was lost are the same: tried again every retryInterval
// until it answers, and announced by connected() each time, the first one
// included. The main thread's questions (X11Question) wait replyBudget at
// most; a server that lets one run out is stalled until it answers a probe,
// and answering() then tells everyone to ask again what went unanswered.
//
// Threading: main thread only.
class X11Connection : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const xcb_generic_event_t&)>;

    static constexpr std::chrono::milliseconds retryInterval{2000};
    // A local server answers within a millisecond; XWayland started on
    // demand by the compositor (mutter's) sends its setup once it is up,
    // which takes seconds on a slow machine.
    static constexpr std::chrono::milliseconds defaultOpenBudget{10000};
    // What one question of the main thread may wait in all: long enough for
    // a busy or remote server, short enough not to be felt in the panel.
    static constexpr std::chrono::milliseconds replyBudget{250};

    // Starts connecting to $DISPLAY; connected() says when that worked.
    explicit X11Connection(QObject* parent = nullptr, std::chrono::milliseconds openBudget = defaultOpenBudget);
    ~X11Connection() override;

    bool isConnected() const { return connection != nullptr; }
    // Whether the server let a question run out and has not answered since.
    bool isStalled() const { return stalled; }
    xcb_connection_t* get() const { return connection; }
    xcb_window_t root() const { return rootWindow; }
    // Whether a question may be put now: connected, not stalled, and room in
    // the socket for a request (a server whose socket is full is stalled).
    bool mayAsk();
    // XCB_ATOM_NONE while not connected or when the server does not answer.
    xcb_atom_t atom(const char* name);
    // Whether a client owns the selection of this name on Brisko's screen
    // ("_NET_SYSTEM_TRAY_S%d" is given the screen's number); false also when
    // that cannot be told now.
    bool selectionOwned(const char* nameFormat);

    void onEvent(Handler handler) { handlers.push_back(std::move(handler)); }
    // Reads and dispatches whatever the server sent already; notices a
    // connection that broke meanwhile, and a stalled server that answered.
    void dispatch();
    // dispatch() once the event loop is back.
    void dispatchSoon();
    // The server let a question run out (X11Question calls this).
    void stall();

Q_SIGNALS:
    // The connection broke and was dropped: get() is null until connected().
    void lost();
    // A connection was opened, at first or in place of a lost one; listeners
    // subscribe.
    void connected();
    // A stalled server answered again; listeners ask again what it left
    // unanswered.
    void answering();

private:
    void tryOpen();
    void opened();
    void giveUpOpening();
    void adopt(xcb_connection_t* opened, int screenNumber);
    // Drops a broken connection.
    void close();
    void probe();
    bool probeAnswered();

    const std::string displayName;
    xcb_connection_t* connection = nullptr;
    xcb_window_t rootWindow = XCB_NONE;
    int screen = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer retryTimer;
    QTimer openDeadline;
    QTimer soon;
    QTimer probeLater;
    // The try under way, and one given up whose thread still waits: no new
    // try starts until that thread is done, so a server that never answers
    // costs one thread, not one every retryInterval.
    std::shared_ptr<X11ConnectAttempt> attempt;
    std::shared_ptr<X11ConnectAttempt> givenUp;
    bool everConnected = false;
    bool toldMissing = false;
    bool stalled = false;
    // The sequence of the request that tells a stalled server answers; 0
    // while none is out.
    unsigned int probeRequest = 0;
    std::vector<Handler> handlers;
};
