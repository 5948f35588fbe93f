// A native Wayland window with a given app id, for the compositor tests: a
// plain window shown at once. Prints "ready PID" once the compositor shows it
// and stays until its standard input closes. Given a log file, it writes there
// the keys and wheel movement that reach it, as xev does for an X11 window
// (StandInEventLog).
//   wayland_standin_window APP_ID [LOG]   (with QT_QPA_PLATFORM=wayland)

#include "StandInEventLog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QWheelEvent>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

class PlainWindow : public QRasterWindow {
public:
    explicit PlainWindow(std::unique_ptr<StandInEventLog> eventLog)
        : log(std::move(eventLog))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan); }
    void exposeEvent(QExposeEvent* event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !announced) {
            announced = true;
            std::printf("ready %d\n", static_cast<int>(::getpid()));
            std::fflush(stdout);
        }
    }
    // On Wayland Qt's native key is the xkb keysym, its scan code the xkb
    // keycode: what xev prints for an X11 window.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (log)
            log->key(true, event->nativeScanCode(), event->nativeVirtualKey());
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (log)
            log->key(false, event->nativeScanCode(), event->nativeVirtualKey());
    }
    // Qt turns a wheel's movement the other way round while Alt is held (for
    // scroll areas, so Alt and the main wheel scroll sideways); the log keeps
    // the axis the compositor sent, as an X11 window's core buttons do.
    void wheelEvent(QWheelEvent* event) override
    {
        if (!log)
            return;
        const QPoint angle = event->modifiers().testFlag(Qt::AltModifier) ? event->angleDelta().transposed()
                                                                           : event->angleDelta();
        log->wheel(angle.x(), angle.y());
    }

private:
    std::unique_ptr<StandInEventLog> log;
    bool announced = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    QGuiApplication app(argc, argv);
    // Qt's Wayland platform sends this as the window's xdg app id.
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));
    PlainWindow window(argc == 3 ? std::make_unique<StandInEventLog>(argv[2]) : nullptr);
    window.resize(320, 200);
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char ignored[64];
        if (::read(STDIN_FILENO, ignored, sizeof ignored) <= 0)
            app.quit();
    });
    return app.exec();
}
