#include "BriskoProcess.h"

#include "Eventually.h"
#include "SharedFile.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <stdexcept>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

BriskoProcess::BriskoProcess(const std::string& binary, const std::string& home, const std::string& settings,
                             const std::string& logFile)
    : logPath(logFile)
{
    const std::string config = home + "/config";
    const std::string runtime = home + "/runtime";
    std::filesystem::create_directories(config + "/Brisko");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::filesystem::remove(config + "/Brisko/Brisko.conf");
    if (!settings.empty())
        std::ofstream(config + "/Brisko/Brisko.conf") << settings;

    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot start brisko");
    if (pid_ == 0) {
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QT_LOGGING_RULES", "brisko.*.info=true", 1);
        ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

BriskoProcess::~BriskoProcess()
{
    if (running())
        end(SIGTERM);
}

bool BriskoProcess::running() const
{
    return pid_ > 0 && ::kill(pid_, 0) == 0;
}

int BriskoProcess::end(int signal)
{
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string BriskoProcess::log() const
{
    return SharedFile::read(logPath);
}

std::string BriskoProcess::contextSwitchesPerSecond(std::chrono::seconds period) const
{
    // Context switches by thread name.
    const auto switches = [this] {
        std::map<std::string, long> byThread;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            std::ifstream status(task.path() / "status");
            for (std::string line; std::getline(status, line);) {
                if (line.find("ctxt_switches:") != std::string::npos)
                    byThread[name] += std::stol(line.substr(line.find(':') + 1));
            }
        }
        return byThread;
    };
    const std::map<std::string, long> before = switches();
    std::this_thread::sleep_for(period);
    std::ostringstream report;
    double total = 0;
    for (const auto& [name, count] : switches()) {
        const auto earlier = before.find(name);
        const double perSecond = static_cast<double>(count - (earlier == before.end() ? 0 : earlier->second))
            / static_cast<double>(period.count());
        total += perSecond;
        if (perSecond > 0)
            report << ", " << name << ' ' << perSecond;
    }
    return std::to_string(total) + report.str();
}

std::string BriskoProcess::lastLine(const std::string& containing) const
{
    std::istringstream lines(log());
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        if (line.find(containing) != std::string::npos)
            last = line;
    }
    return last;
}

bool BriskoProcess::waitForFront(pid_t windowOwner, std::chrono::milliseconds limit) const
{
    const std::string wanted = " pid " + std::to_string(windowOwner);
    return eventually(limit, [&] { return lastLine("front application: ").ends_with(wanted); });
}
