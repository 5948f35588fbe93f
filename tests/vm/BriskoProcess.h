#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

// Brisko started as a user starts it: its own binary, a home of its own with
// the given settings file, the session's display, info logging on.
class BriskoProcess {
public:
    // `settings` is the text of Brisko.conf, empty for a first start.
    BriskoProcess(const std::string& binary, const std::string& home, const std::string& settings,
                  const std::string& logPath);
    ~BriskoProcess(); // ends it, if it still runs
    BriskoProcess(const BriskoProcess&) = delete;
    BriskoProcess& operator=(const BriskoProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Sends the signal and waits for the process to end; its exit status, or
    // 128 + the signal that ended it.
    int end(int signal);
    bool running() const;
    // The log written so far.
    std::string log() const;
    // How often its threads were switched out a second while it was left
    // alone for `period` (each wake-up, and each wait for a file): the total,
    // then each thread with any, by name.
    std::string contextSwitchesPerSecond(std::chrono::seconds period) const;
    // The last line of the log that contains `text`, or nothing.
    std::string lastLine(const std::string& containing) const;
    // Waits until the last front-application line of the log names `pid`.
    bool waitForFront(pid_t windowOwner, std::chrono::milliseconds limit) const;

private:
    pid_t pid_ = -1;
    std::string logPath;
};
