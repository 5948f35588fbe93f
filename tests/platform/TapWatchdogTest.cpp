// The tap's watchdog with a loop played by the test: it reports a stall once,
// never a loop that comes back in time, and sleeps while the loop waits.

#include "platform/linux/input/TapWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The watchdog's thread, found by its name: its /proc status file.
std::filesystem::path watchdogThread()
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "Brisko watchdog")
            return task.path() / "status";
    }
    return {};
}

long contextSwitches(const std::filesystem::path& status)
{
    std::ifstream file(status);
    long total = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.find("ctxt_switches:") != std::string::npos)
            total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

template <class Condition>
bool eventually(Condition condition)
{
    for (int i = 0; i < 300 && !condition(); ++i)
        std::this_thread::sleep_for(10ms);
    return condition();
}

TEST(TapWatchdog, ReportsAStalledLoopOncePerSpell)
{
    std::atomic<int> stalls{0};
    TapWatchdog watchdog(100ms, [&] { ++stalls; });
    watchdog.loopBusy();
    EXPECT_TRUE(eventually([&] { return stalls == 1; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stalls, 1) << "one stuck spell is reported once";

    watchdog.loopWaiting();
    watchdog.loopBusy();
    EXPECT_TRUE(eventually([&] { return stalls == 2; })) << "a new spell that sticks is reported again";
    watchdog.loopWaiting();
}

TEST(TapWatchdog, LeavesALoopThatComesBackInTime)
{
    std::atomic<int> stalls{0};
    TapWatchdog watchdog(200ms, [&] { ++stalls; });
    for (int spell = 0; spell < 30; ++spell) {
        watchdog.loopBusy();
        std::this_thread::sleep_for(10ms);
        watchdog.loopWaiting();
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stalls, 0);
}

TEST(TapWatchdog, SleepsWhileTheLoopWaits)
{
    TapWatchdog watchdog(100ms, [] {});
    std::filesystem::path thread;
    ASSERT_TRUE(eventually([&] { return !(thread = watchdogThread()).empty(); })) << "no thread named \"Brisko watchdog\"";
    // Let it settle into its sleep, then count its wake-ups over a while.
    std::this_thread::sleep_for(100ms);
    const long before = contextSwitches(thread);
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(contextSwitches(thread), before);
}

} // namespace
