// The tap's loop and its controls from other threads, on an input folder of
// the test's own (no devices, so no kernel needed): run under
// ThreadSanitizer with the worker's tests.

#include "platform/linux/input/EvdevTap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

TapEvent* passThrough(TapEventType, TapEvent* event, void*)
{
    return event;
}

class EmptyInput : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("brisko-tap-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "input");
        std::filesystem::create_directories(folder / "sys/class/input");
        tap = std::make_shared<EvdevTap>(passThrough, nullptr, (folder / "input").string(), (folder / "sys").string(),
                                         [](std::string_view) {});
        // A first look before the loop's thread exists, so each test starts with the folder
        // already read.
        tap->rescan();
        loop = std::thread([this] { tap->run(); });
    }
    void TearDown() override
    {
        // The order matters: join() would wait forever on a loop not told to stop, and the folder
        // goes only once the loop's thread has ended.
        tap->stop();
        loop.join();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::shared_ptr<EvdevTap> tap;
    std::thread loop;
};

TEST_F(EmptyInput, EnablingFromAnotherThreadLooksAgainAndReadsEnabled)
{
    EXPECT_FALSE(tap->isEnabled());
    const int before = tap->rescans();
    tap->setEnabled(true);
    // The new look need not come at once, so this waits for it, 200 times 5 ms or about a second
    // at most.
    for (int i = 0; i < 200 && tap->rescans() == before; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_GT(tap->rescans(), before);
    EXPECT_TRUE(tap->isEnabled()) << "with nothing to take, everything there is taken";
    tap->setEnabled(false);
    EXPECT_FALSE(tap->isEnabled());
}

TEST_F(EmptyInput, FinishEndsTheLoopAndSaysSo)
{
    EXPECT_TRUE(tap->finish(5s));
    // With no time to wait, this holds only if the loop is already over.
    EXPECT_TRUE(tap->finish(0ms)) << "a second finish finds it finished";
}

} // namespace
