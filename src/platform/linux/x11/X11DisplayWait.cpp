#include "platform/linux/x11/X11DisplayWait.h"

#include "platform/linux/x11/X11ConnectAttempt.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcDisplayWait, "brisko.display", QtInfoMsg)

using Clock = std::chrono::steady_clock;

// The file descriptors of one wait, closed with it.
struct WaitFds {
    int ending = -1;
    int done = -1;
    ~WaitFds()
    {
        if (ending >= 0)
            ::close(ending);
        if (done >= 0)
            ::close(done);
    }
};

bool qtUsesXcb(std::span<const std::string_view> arguments)
{
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-platform" || arguments[i] == "--platform")
            return arguments[i + 1].starts_with("xcb");
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return platform.startsWith("xcb");
    return !qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

int millisecondsUntil(Clock::time_point moment)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

namespace {

// True once `display` takes a client; false when a signal said to end first.
bool untilAnswered(const std::string& display, std::chrono::milliseconds interval)
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &ending, &previous);

    bool answered = false;
    {
        WaitFds fds;
        fds.ending = ::signalfd(-1, &ending, SFD_CLOEXEC);
        fds.done = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        bool told = false;
        auto tell = [&] {
            if (!told)
                qCInfo(lcDisplayWait).noquote()
                    << "Brisko: waiting for the display" << QString::fromStdString(display) << "to answer";
            told = true;
        };
        std::shared_ptr<X11ConnectAttempt> attempt;
        Clock::time_point nextTry = Clock::now();
        while (true) {
            if (!attempt && Clock::now() >= nextTry) {
                // Started with the signals blocked, its thread leaves them to this one.
                attempt = X11ConnectAttempt::start(display, [done = fds.done] {
                    const std::uint64_t one = 1;
                    [[maybe_unused]] const ssize_t written = ::write(done, &one, sizeof one);
                });
                nextTry = Clock::now() + interval;
            }
            // A try still under way past its interval is a server that says
            // nothing: it is waited for, however long.
            const bool overdue = attempt && Clock::now() >= nextTry;
            if (overdue)
                tell();
            pollfd ready[2] = {{fds.ending, POLLIN, 0}, {fds.done, POLLIN, 0}};
            ::poll(ready, 2, overdue ? -1 : millisecondsUntil(nextTry));
            if (ready[0].revents & POLLIN) {
                signalfd_siginfo received{};
                [[maybe_unused]] const ssize_t read = ::read(fds.ending, &received, sizeof received);
                qCInfo(lcDisplayWait) << "Brisko: asked to end while waiting for the display";
                break;
            }
            if (!attempt || !attempt->finished())
                continue;
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t drained = ::read(fds.done, &count, sizeof count);
            int screen = 0;
            xcb_connection_t* opened = attempt->take(screen);
            attempt.reset();
            if (opened) {
                // Qt opens its own.
                xcb_disconnect(opened);
                answered = true;
                break;
            }
            tell();
        }
        if (attempt)
            attempt->abandon();
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return answered;
}

} // namespace

bool X11DisplayWait::beforeQt(std::span<const std::string_view> arguments, std::chrono::milliseconds interval)
{
    // Without a name Qt has nothing to wait for either, and says so itself.
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty() || !qtUsesXcb(arguments))
        return true;
    return untilAnswered(display.toStdString(), interval);
}
