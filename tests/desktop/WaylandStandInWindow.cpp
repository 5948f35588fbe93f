// A native Wayland window with a given app id, for the compositor tests: a
// plain window shown at once. Prints "ready PID" once the compositor shows it
// and stays until its standard input closes.
//   wayland_standin_window APP_ID   (with QT_QPA_PLATFORM=wayland)

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

class PlainWindow : public QRasterWindow {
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

private:
    bool announced = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    QGuiApplication app(argc, argv);
    // Qt's Wayland platform sends this as the window's xdg app id.
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));
    PlainWindow window;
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
