// Runs inside the test VM (bench/run-kernel-bench.sh): the latency that
// Brisko's tap adds to each forwarded frame, against a minimal forwarder that
// only grabs a device and copies its events to a clone, and the CPU the tap
// thread uses while forwarding 1,000 frames a second.

#include "MinimalForwarder.h"
#include "VirtualDevices.h"

#include "platform/linux/input/LinuxEventServices.h"
#include "platform/linux/input/MonotonicClock.h"
#include "tap/TapWorker.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <unistd.h>

using namespace VirtualDevices;

namespace {

constexpr int framesMeasured = 10'000;
constexpr int warmupFrames = 300;

struct Latency {
    double p50 = 0;
    double p99 = 0;
};

// From writing frame i (`send(i)`) until the clone's reader has its SYN_REPORT.
template <typename Send>
Latency measureLatency(Reader& clone, Send send)
{
    std::vector<std::int64_t> samples;
    samples.reserve(framesMeasured);
    std::array<input_event, 64> buffer;
    for (int i = 0; i < warmupFrames + framesMeasured; ++i) {
        const std::int64_t start = MonotonicClock::nanoseconds();
        send(i);
        bool reported = false;
        while (!reported) {
            pollfd entry{clone.fd(), POLLIN, 0};
            if (::poll(&entry, 1, 2000) <= 0)
                return {-1, -1};
            const ssize_t bytes = ::read(clone.fd(), buffer.data(), sizeof buffer);
            for (ssize_t e = 0; e < bytes / static_cast<ssize_t>(sizeof(input_event)); ++e)
                reported = reported || (buffer[static_cast<std::size_t>(e)].type == EV_SYN
                                        && buffer[static_cast<std::size_t>(e)].code == SYN_REPORT);
        }
        if (i >= warmupFrames)
            samples.push_back(MonotonicClock::nanoseconds() - start);
    }
    std::sort(samples.begin(), samples.end());
    return {static_cast<double>(samples[samples.size() / 2]) / 1000.0,
            static_cast<double>(samples[samples.size() * 99 / 100]) / 1000.0};
}

std::int64_t threadCpuNanoseconds(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    std::int64_t onCpu = -1;
    stat >> onCpu;
    return onCpu;
}

// The one thread with this name, or 0 while there is none or more than one
// (a thread started by another carries its name until it names itself).
pid_t findThread(const std::string& name)
{
    DIR* dir = ::opendir("/proc/self/task");
    pid_t found = 0;
    int matches = 0;
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            found = static_cast<pid_t>(std::atoi(entry->d_name));
            ++matches;
        }
    }
    if (dir)
        ::closedir(dir);
    return matches == 1 ? found : 0;
}

// Percent of one core the thread used while 1,000 frames a second went through.
double cpuAtOneThousandFramesPerSecond(Mouse& mouse, Reader& clone, pid_t tid, const Events& frame)
{
    constexpr int seconds = 5;
    const std::int64_t cpuBefore = threadCpuNanoseconds(tid);
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    for (int i = 0; i < seconds * 1000; ++i) {
        next.tv_nsec += 1'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        mouse.send(frame);
        clone.collect(std::chrono::milliseconds(0));
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    clone.collect(std::chrono::milliseconds(50));
    return static_cast<double>(threadCpuNanoseconds(tid) - cpuBefore) / (seconds * 1e9) * 100.0;
}

Latency measureLatency(Mouse& mouse, Reader& clone, const Events& frame)
{
    return measureLatency(clone, [&](int) { mouse.send(frame); });
}

// Two fingers scrolling up and down by a millimetre a frame: a vertical scroll,
// which reaches the application in the scrubbed one too.
Latency measureTouchpadLatency(Touchpad& pad, Reader& clone)
{
    pad.landTwo();
    clone.collect(std::chrono::milliseconds(100));
    const Latency latency = measureLatency(clone, [&](int i) { pad.moveTwo(i % 2 ? 1240 : 1160); });
    pad.liftTwo();
    clone.collect(std::chrono::milliseconds(400));
    return latency;
}

const Events motion{event(EV_REL, REL_X, 1), syn()};
const Events verticalWheel{event(EV_REL, REL_WHEEL_HI_RES, -120), event(EV_REL, REL_WHEEL, -1), syn()};

void report(const char* forwarder, const char* frames, const Latency& latency)
{
    std::printf("%-22s %-16s p50 %8.1f us   p99 %8.1f us\n", forwarder, frames, latency.p50, latency.p99);
}

} // namespace

int main()
{
    std::printf("latency from writing a frame to the device until it is read from the clone, %d frames\n",
                framesMeasured);
    double minimalP99 = 0;
    double minimalCpu = 0;
    {
        Mouse mouse("Bench Mouse");
        MinimalForwarder forwarder(mouse.devnode());
        eventually([&] { return findDevice("Bench Mouse", mouse.devnode()).has_value(); });
        Reader clone(*findDevice("Bench Mouse", mouse.devnode()));
        const Latency latency = measureLatency(mouse, clone, motion);
        minimalP99 = latency.p99;
        report("minimal forwarder", "motion", latency);
        report("minimal forwarder", "vertical wheel", measureLatency(mouse, clone, verticalWheel));
        minimalCpu = cpuAtOneThousandFramesPerSecond(mouse, clone, forwarder.tid(), motion);
        std::printf("minimal forwarder      CPU at 1000 frames/s: %.3f %% of a core\n", minimalCpu);
    }
    double minimalTouchpadP99 = 0;
    {
        Touchpad pad("Bench Touchpad");
        MinimalForwarder forwarder(pad.devnode());
        eventually([&] { return findDevice("Bench Touchpad", pad.devnode()).has_value(); });
        Reader clone(*findDevice("Bench Touchpad", pad.devnode()));
        const Latency latency = measureTouchpadLatency(pad, clone);
        minimalTouchpadP99 = latency.p99;
        report("minimal forwarder", "touchpad", latency);
    }
    {
        Mouse mouse("Bench Mouse");
        auto services = std::make_shared<LinuxEventServices>(LinuxEventServices::Options{});
        auto worker = TapWorker::create(services);
        worker->setFront(RunningApplication{"com.blackmagic-design.DaVinciResolve", 1});
        if (!worker->start())
            return 1;
        eventually([&] { return findDevice("Bench Mouse", mouse.devnode()).has_value(); });
        Reader clone(*findDevice("Bench Mouse", mouse.devnode()));
        const Latency latency = measureLatency(mouse, clone, motion);
        report("brisko tap", "motion", latency);
        report("brisko tap", "vertical wheel", measureLatency(mouse, clone, verticalWheel));
        pid_t tap = 0;
        if (!eventually([&] { return (tap = findThread("Brisko event ta")) != 0; }))
            return 1;
        const double tapCpu = cpuAtOneThousandFramesPerSecond(mouse, clone, tap, motion);
        std::printf("brisko tap             CPU at 1000 frames/s: %.3f %% of a core (motion)\n", tapCpu);
        std::printf("brisko tap             CPU at 1000 frames/s: %.3f %% of a core (vertical wheel)\n",
                    cpuAtOneThousandFramesPerSecond(mouse, clone, tap, verticalWheel));
        std::printf("p99 ratio brisko / minimal (motion): %.2f\n", latency.p99 / minimalP99);
        std::printf("CPU ratio brisko / minimal (motion): %.2f\n", tapCpu / minimalCpu);
        worker->stop();
    }
    {
        Touchpad pad("Bench Touchpad");
        auto services = std::make_shared<LinuxEventServices>(LinuxEventServices::Options{});
        auto worker = TapWorker::create(services);
        worker->setFront(RunningApplication{"com.blackmagic-design.DaVinciResolve", 1});
        if (!worker->start())
            return 1;
        eventually([&] { return findDevice("Bench Touchpad", pad.devnode()).has_value(); });
        Reader clone(*findDevice("Bench Touchpad", pad.devnode()));
        const Latency latency = measureTouchpadLatency(pad, clone);
        report("brisko tap", "touchpad", latency);
        std::printf("p99 ratio brisko / minimal (touchpad, two fingers scrolling in the editor): %.2f\n",
                    latency.p99 / minimalTouchpadP99);
        worker->stop();
    }
    return 0;
}
