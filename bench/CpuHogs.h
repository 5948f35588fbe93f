#pragma once

#include <sys/types.h>
#include <vector>

// Processes that spin at normal priority until destroyed, as a render or a
// build keeps every core busy. They share the bench's session, and so its
// autogroup: the scheduler weighs each against the threads under test one by
// one, not as one group.
class CpuHogs {
public:
    explicit CpuHogs(int count);
    ~CpuHogs();
    CpuHogs(const CpuHogs&) = delete;
    CpuHogs& operator=(const CpuHogs&) = delete;

    // How long they have run on a CPU, together.
    double cpuSeconds() const;

private:
    std::vector<pid_t> hogs;
};
