#include "XvfbServer.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int firstNumber = 100;
constexpr int numbers = 800;
constexpr int readyWithinMs = 20000;

} // namespace

XvfbServer::XvfbServer(std::vector<std::string> extraArguments)
    : arguments(std::move(extraArguments))
{
    const int offset = static_cast<int>(::getpid() % numbers);
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (startOn(firstNumber + (offset + attempt * 37) % numbers))
            return;
    }
    throw std::runtime_error("no Xvfb could be started");
}

XvfbServer::~XvfbServer()
{
    if (!isRunning())
        return;
    // Asked to end, it removes its lock and socket itself.
    ::kill(pid, SIGCONT);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

bool XvfbServer::start()
{
    return !isRunning() && startOn(number);
}

bool XvfbServer::startOn(int displayNumber)
{
    // Xvfb writes its display number to the descriptor once it takes clients.
    std::array<int, 2> ready{};
    if (::pipe2(ready.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const std::string name = ":" + std::to_string(displayNumber);
    std::vector<std::string> argv{"Xvfb", name, "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                                  // Like XWayland, it does not reset when its last client leaves.
                                  "-noreset"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // A test that dies leaves no server behind.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (ready[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(ready[1], 3);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execvp("Xvfb", pointers.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    // The whole line: Xvfb ends itself when the rest of it cannot be written.
    std::string line;
    char byte = 0;
    pollfd answer{ready[0], POLLIN, 0};
    while (!line.ends_with('\n') && ::poll(&answer, 1, readyWithinMs) == 1 && ::read(ready[0], &byte, 1) == 1)
        line += byte;
    ::close(ready[0]);
    const bool answered = line.ends_with('\n');
    if (!answered) {
        // Another server holds the display, or this one never came up.
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return false;
    }
    number = displayNumber;
    pid = child;
    return true;
}

void XvfbServer::kill()
{
    if (!isRunning())
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
    // What a crashed server leaves behind; the next start would clear it too.
    ::unlink(("/tmp/.X" + std::to_string(number) + "-lock").c_str());
    ::unlink(("/tmp/.X11-unix/X" + std::to_string(number)).c_str());
}

void XvfbServer::pause()
{
    if (isRunning())
        ::kill(pid, SIGSTOP);
}

void XvfbServer::resume()
{
    if (isRunning())
        ::kill(pid, SIGCONT);
}
