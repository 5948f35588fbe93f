#include "CpuHogs.h"

#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

CpuHogs::CpuHogs(int count)
{
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A bench that dies must not leave the guest spinning.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Whatever the forking thread ran as, a hog is an ordinary process.
            const sched_param normal{};
            ::sched_setscheduler(0, SCHED_OTHER, &normal);
            ::setpriority(PRIO_PROCESS, 0, 0);
            volatile unsigned long spin = 0;
            while (true)
                spin = spin + 1;
        }
        if (pid > 0)
            hogs.push_back(pid);
    }
}

CpuHogs::~CpuHogs()
{
    for (const pid_t pid : hogs)
        ::kill(pid, SIGKILL);
    for (const pid_t pid : hogs)
        ::waitpid(pid, nullptr, 0);
}

double CpuHogs::cpuSeconds() const
{
    std::int64_t onCpu = 0;
    for (const pid_t pid : hogs) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
        std::int64_t nanoseconds = 0;
        stat >> nanoseconds;
        onCpu += nanoseconds;
    }
    return static_cast<double>(onCpu) / 1e9;
}
