#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a session ending, `kill`) and SIGINT (Ctrl+C in a terminal) turned
// into a signal on the main thread, so that they end Brisko the way "Quit"
// does instead of killing it with events still queued. The handler only
// writes a byte to a pipe.
//
// Threading: main thread. Lifetime: one at a time; the handlers stay installed
// until it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* notifier = nullptr;
};
