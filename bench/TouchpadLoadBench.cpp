// Runs inside the test VM (bench/run-kernel-bench.sh BUILD_DIR touchpad_load_bench):
// how late a touchpad's two-finger swipes reach its copy through Brisko's tap,
// against a minimal forwarder that only grabs a pad and copies its events,
// with the guest idle and with every CPU kept busy by processes at normal
// priority; and what real-time scheduling of the tap thread changes.
//
// The forwarders run side by side, each with a pad of its own, and take turns
// swipe by swipe, idle and loaded in turn: a guest under software emulation
// stalls whenever the host is busy, and so every condition meets the host's
// load alike.

#include "CpuHogs.h"
#include "GuestStalls.h"
#include "MinimalForwarder.h"
#include "SwipingPad.h"
#include "VirtualDevices.h"

#include "platform/linux/input/FrameKeyboard.h"
#include "platform/linux/input/LinuxEventServices.h"
#include "platform/linux/input/MonotonicClock.h"
#include "tap/TapWorker.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int rounds = 16;
constexpr int sidewaysMoves = 32;
constexpr int verticalMoves = 20;
// What Brisko asks RealtimeKit for (RealtimeScheduling), and the CPU time
// limit RealtimeKit has a process set before it grants it (its default).
constexpr int tapPriority = 10;
constexpr rlim_t realtimeKitLimit = 200'000; // µs
// The kernel runs threaded interrupt handlers, the pad driver's among them, here.
constexpr int interruptPriority = 50;

const RunningApplication browser{"org.mozilla.firefox", 4242};
const RunningApplication resolve{"com.blackmagic-design.DaVinciResolve", 4243};

int hogCount()
{
    // At least two: on a single CPU one hog would be the forwarder's only
    // rival, and a build or a render keeps more jobs than that runnable.
    return std::max(2, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
}

std::string schedulingOf(pid_t thread)
{
    sched_param priority{};
    const int policy = ::sched_getscheduler(thread);
    ::sched_getparam(thread, &priority);
    if (policy == SCHED_FIFO)
        return "FIFO " + std::to_string(priority.sched_priority);
    return policy == SCHED_OTHER ? "OTHER" : "policy " + std::to_string(policy);
}

std::string copyOf(const SwipingPad& pad)
{
    std::optional<std::string> copy;
    if (!VirtualDevices::eventually(
            [&] { return (copy = VirtualDevices::findDevice(pad.name(), pad.devnode())).has_value(); }))
        throw std::runtime_error("no copy of " + pad.name());
    return *copy;
}

// The pad's frames are written as its driver's interrupt thread would: at a
// real-time priority, so that the hogs delay the forwarders, not the writing.
class InterruptPriority {
public:
    InterruptPriority()
    {
        // The hogs forked meanwhile start ordinary all the same.
        const sched_param priority{interruptPriority};
        if (::sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &priority) != 0)
            throw std::runtime_error("the pad's writer cannot run at a real-time priority");
    }
    ~InterruptPriority()
    {
        const sched_param normal{};
        ::sched_setscheduler(0, SCHED_OTHER, &normal);
    }
    InterruptPriority(const InterruptPriority&) = delete;
    InterruptPriority& operator=(const InterruptPriority&) = delete;
};

// Brisko's tap and worker as the application runs them, without its
// composition root: no display (every scroll's target is unknown), no
// RealtimeKit, and the front application is the bench's to set.
class BriskoTap {
public:
    BriskoTap()
    {
        LinuxEventServices::Options options;
        options.tapThreadStarted = [thread = tapThread](pid_t id) {
            thread->handle = ::pthread_self();
            thread->id = id;
        };
        services = std::make_shared<LinuxEventServices>(options);
        worker = TapWorker::create(services);
        if (!worker->start())
            throw std::runtime_error("the tap did not start");
    }
    ~BriskoTap()
    {
        services->finish(std::chrono::seconds(2));
        worker->stop();
    }
    BriskoTap(const BriskoTap&) = delete;
    BriskoTap& operator=(const BriskoTap&) = delete;

    void setFront(const RunningApplication& app) { worker->setFront(app); }
    // Runs the tap thread as it runs once RealtimeKit granted Brisko's request,
    // or as it runs without; whether it could.
    bool setRealtime(bool realtime)
    {
        const rlimit limit{realtimeKitLimit, realtimeKitLimit};
        const sched_param priority{realtime ? tapPriority : 0};
        return (!realtime || ::setrlimit(RLIMIT_RTTIME, &limit) == 0)
               && ::pthread_setschedparam(tapThread->handle, realtime ? SCHED_FIFO : SCHED_OTHER, &priority) == 0;
    }
    std::string scheduling() const { return schedulingOf(tapThread->id); }
    std::size_t devicesTaken() const { return services->currentTap()->grabbedDevices().size(); }

private:
    struct Thread {
        std::atomic<pthread_t> handle{};
        std::atomic<pid_t> id{0};
    };
    std::shared_ptr<Thread> tapThread = std::make_shared<Thread>();
    std::shared_ptr<LinuxEventServices> services;
    std::shared_ptr<TapWorker> worker;
};

struct Swipes {
    SwipeFigures sideways;
    SwipeFigures vertical;
};

struct Condition {
    std::string forwarder;
    std::string front;
    SwipingPad& pad;
    // Sets the forwarder up for this condition; the forwarding thread's scheduling.
    std::function<std::string()> prepare;
    std::string scheduling;
    std::array<Swipes, 2> byLoad{}; // idle, loaded
};

void swipe(SwipingPad& pad, Swipes& into)
{
    pad.swipe(SwipingPad::Direction::sideways, sidewaysMoves, into.sideways);
    pad.swipe(SwipingPad::Direction::vertical, verticalMoves, into.vertical);
}

struct Percentiles {
    std::size_t count = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

// Of the moves' latencies; without those in flight while the guest stalled
// when `stalls` is given.
Percentiles percentiles(const std::vector<const SwipeFigures*>& figures, const GuestStalls* stalls)
{
    std::vector<std::int64_t> samples;
    for (const SwipeFigures* some : figures) {
        for (const SwipeFigures::Flight& flight : some->flights) {
            if (!stalls || !stalls->overlaps(flight.written, flight.shown))
                samples.push_back(flight.shown - flight.written);
        }
    }
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const auto at = [&](std::size_t index) { return static_cast<double>(samples[index]) / 1000.0; };
    return {samples.size(), at(samples.size() / 2), at((samples.size() * 99 + 99) / 100 - 1), at(samples.size() - 1)};
}

double p99(const Swipes& swipes, const GuestStalls* stalls)
{
    return percentiles({&swipes.sideways, &swipes.vertical}, stalls).p99;
}

void report(const Condition& condition, bool loaded, const char* swipe, const SwipeFigures& figures,
            const GuestStalls& stalls)
{
    const Percentiles all = percentiles({&figures}, nullptr);
    const Percentiles calm = percentiles({&figures}, &stalls);
    const double perCopyFrame =
        figures.copyFrames > 0 ? static_cast<double>(figures.flights.size()) / figures.copyFrames : 0.0;
    std::printf("%-14s %-7s %-7s %-4s %-8s %5d %7.2f %4d %7d %5d | %6.0f %6.0f %6.0f | %5zu %6.0f %6.0f %6.0f\n",
                condition.forwarder.c_str(), condition.scheduling.c_str(), condition.front.c_str(),
                loaded ? "load" : "idle", swipe, figures.moves, perCopyFrame, figures.mostInOneFrame, figures.unshown,
                figures.frameKeys, all.p50, all.p99, all.max, calm.count, calm.p50, calm.p99, calm.max);
}

} // namespace

int main()
{
    const GuestDevices::Description description = GuestDevices::synapticsI2cClickpad();
    std::printf("pad: %s, a frame every %.1f ms; guest: %ld CPU(s); load: %d spinning processes at normal priority\n",
                description.name.c_str(), static_cast<double>(description.reportPeriod.count()) / 1000.0,
                ::sysconf(_SC_NPROCESSORS_ONLN), hogCount());

    SwipingPad briskoPad(description);
    BriskoTap brisko;
    const std::optional<std::string> keyboard = VirtualDevices::findDevice(FrameKeyboard::name);
    briskoPad.watch(copyOf(briskoPad), keyboard.value_or(""));
    // Made once Brisko's tap has looked for devices: without udev it never
    // looks again, so it leaves this pad to the minimal forwarder. A name of
    // its own tells the two copies apart.
    GuestDevices::Description minimalDescription = description;
    minimalDescription.name += " (minimal)";
    SwipingPad minimalPad(minimalDescription);
    const MinimalForwarder minimal(minimalPad.devnode());
    minimalPad.watch(copyOf(minimalPad), {});

    bool realtimeGranted = false;
    std::vector<Condition> conditions;
    conditions.push_back({"minimal", "-", minimalPad, [&] { return schedulingOf(minimal.tid()); }});
    conditions.push_back({"brisko", "browser", briskoPad, [&] {
                              brisko.setFront(browser);
                              brisko.setRealtime(false);
                              return brisko.scheduling();
                          }});
    conditions.push_back({"brisko", "Resolve", briskoPad, [&] {
                              brisko.setFront(resolve);
                              brisko.setRealtime(false);
                              return brisko.scheduling();
                          }});
    conditions.push_back({"brisko, tap RT", "browser", briskoPad, [&] {
                              brisko.setFront(browser);
                              realtimeGranted = brisko.setRealtime(true);
                              return brisko.scheduling();
                          }});

    // The first frames through a forwarder pay for the guest's first run of its code.
    for (Condition& condition : conditions) {
        condition.prepare();
        Swipes ignored;
        const InterruptPriority writer;
        swipe(condition.pad, ignored);
    }
    double hogsSeconds = 0;
    double loadedSeconds = 0;
    const GuestStalls stalls;
    const std::int64_t measuring = MonotonicClock::nanoseconds();
    for (int round = 0; round < rounds; ++round) {
        for (const bool loaded : {false, true}) {
            std::optional<CpuHogs> hogs;
            if (loaded) {
                hogs.emplace(hogCount());
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            const auto started = std::chrono::steady_clock::now();
            const double hogsBefore = hogs ? hogs->cpuSeconds() : 0;
            const InterruptPriority writer;
            for (Condition& condition : conditions) {
                condition.scheduling = condition.prepare();
                swipe(condition.pad, condition.byLoad[loaded]);
            }
            if (hogs) {
                hogsSeconds += hogs->cpuSeconds() - hogsBefore;
                loadedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            }
        }
    }
    const double measured = static_cast<double>(MonotonicClock::nanoseconds() - measuring);
    if (brisko.devicesTaken() != 1)
        throw std::runtime_error("Brisko's tap took the minimal forwarder's pad too");

    std::printf("%d swipes of each kind a row, the conditions in turn; the pad written at SCHED_FIFO %d, as by its "
                "driver's interrupt thread; the hogs had %.0f %% of the CPU while they ran\n",
                rounds, interruptPriority, hogsSeconds / loadedSeconds * 100);
    std::printf("the guest stalled %zu times, %.1f %% of the time (the host's load)\n", stalls.count(),
                static_cast<double>(stalls.stalledNanoseconds()) / measured * 100);
    std::printf("latency (us): from writing a move to the pad until the copy's SYN_REPORT that shows it, of all "
                "moves and of those the guest did not stall during (calm)\n");
    std::printf("moves/f, most: moves per copy frame, mean and most; unshown: moves no copy frame showed\n\n");
    std::printf("%-14s %-7s %-7s %-4s %-8s %5s %7s %4s %7s %5s | %6s %6s %6s | %5s %6s %6s %6s\n", "forwarder",
                "thread", "front", "cpu", "swipe", "moves", "moves/f", "most", "unshown", "keys", "p50", "p99", "max",
                "calm", "p50", "p99", "max");
    int dropped = 0;
    for (const Condition& condition : conditions) {
        for (const bool loaded : {false, true}) {
            const Swipes& swipes = condition.byLoad[loaded];
            report(condition, loaded, "sideways", swipes.sideways, stalls);
            report(condition, loaded, "vertical", swipes.vertical, stalls);
            dropped += swipes.sideways.dropped + swipes.vertical.dropped;
        }
    }
    if (dropped > 0)
        std::printf("the copies' reader fell behind %d times: the figures miss frames\n", dropped);
    const Swipes* minimalSwipes = conditions[0].byLoad.data();
    const Swipes* briskoSwipes = conditions[1].byLoad.data();
    const Swipes* realtimeSwipes = conditions[3].byLoad.data();
    for (const GuestStalls* only : {static_cast<const GuestStalls*>(nullptr), &stalls}) {
        const char* moves = only ? "calm moves" : "all moves";
        std::printf("\np99 brisko / minimal, browser in front, %s: idle %.2f, under load %.2f\n", moves,
                    p99(briskoSwipes[0], only) / p99(minimalSwipes[0], only),
                    p99(briskoSwipes[1], only) / p99(minimalSwipes[1], only));
        std::printf("p99 brisko with its tap at SCHED_FIFO %d / minimal, %s: idle %.2f, under load %.2f\n",
                    tapPriority, moves, p99(realtimeSwipes[0], only) / p99(minimalSwipes[0], only),
                    p99(realtimeSwipes[1], only) / p99(minimalSwipes[1], only));
    }
    std::printf("\nreal time: Brisko asks RealtimeKit for it from its composition root, which this bench leaves out: "
                "not asked, the tap ran %s; set here with pthread_setschedparam: %s\n",
                conditions[1].scheduling.c_str(), realtimeGranted ? "granted" : "refused");
    return 0;
}
