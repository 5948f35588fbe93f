/*
 * Forks and execs a program with its standard streams on three pipes, then feeds its input and
 * gathers its output and errors in one poll loop. The loop normally ends once the parent has
 * closed its end of each pipe, and the child is reaped after that. A failed pipe or fork throws,
 * while a failed exec shows as exit status 127.
 */
#include "RunProgram.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The -1 marks the stream as finished for the loop and makes poll ignore its entry.
void closeIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

ProgramRun runProgram(const std::string& path, const std::vector<std::string>& arguments, const std::string& input)
{
    // A program that exits before reading its input must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    std::array<int, 2> in{}, out{}, err{};
    if (::pipe(in.data()) != 0 || ::pipe(out.data()) != 0 || ::pipe(err.data()) != 0)
        throw std::runtime_error("pipe failed");

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // The child must drop in[1] above all: while it held that write end, its own standard
        // input would never reach end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);

    ProgramRun run;
    std::size_t written = 0;
    int inFd = in[1];
    if (input.empty())
        closeIfOpen(inFd);
    int outFd = out[0];
    int errFd = err[0];
    while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
        std::array<pollfd, 3> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        for (auto [fd, target] : {std::pair{&outFd, &run.out}, std::pair{&errFd, &run.err}}) {
            const pollfd& entry = fd == &outFd ? fds[0] : fds[1];
            // A hang-up sets revents too, so a closed pipe still gets to read, which returns 0 and
            // ends the stream.
            if (*fd < 0 || entry.revents == 0)
                continue;
            std::array<char, 4096> buffer{};
            const ssize_t n = ::read(*fd, buffer.data(), buffer.size());
            if (n > 0)
                target->append(buffer.data(), static_cast<std::size_t>(n));
            else
                closeIfOpen(*fd);
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            const ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // A failed write, such as EPIPE once the child has gone, ends the feeding just as the
            // last byte does.
            if (n <= 0 || written == input.size())
                closeIfOpen(inFd);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
