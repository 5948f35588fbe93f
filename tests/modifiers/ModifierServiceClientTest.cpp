// The tap's client of the modifier service against the service's own loop on
// a real socket: it says what the service says while the answer is fresh,
// waits for a stale one no longer than its budget and then reads "held", and
// finds the service again when it leaves and comes back, or comes late. The
// client's clock is the test's, so that an answer grows old on cue.

#include "StandInService.h"

#include "platform/linux/modifiers/ModifierReply.h"
#include "platform/linux/modifiers/ModifierServiceClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::atomic<std::int64_t> testNow{1'000'000'000};

std::int64_t testClock()
{
    return testNow.load();
}

void advance(std::chrono::nanoseconds by)
{
    testNow += by.count();
}

// Calls maintain() until the client tells or a generous limit passes: the
// service answers its probe on its own thread.
bool comesToTell(ModifierServiceClient& client)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        client.maintain();
        if (client.tells())
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// A budget that no loaded machine exceeds, for cases that need the answer.
constexpr ModifierServiceTiming patient{.budget = 10s};

// An answer the service sits on until the test lets it go.
class HeldBack {
public:
    std::optional<std::uint8_t> answer(std::uint8_t value)
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [this] { return !holding; });
        return value;
    }
    void hold()
    {
        const std::lock_guard lock(mutex);
        holding = true;
        waiting = 0;
    }
    // Until a question asked since hold() sits in the service.
    void waitUntilAsked()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return waiting > 0; });
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        holding = false;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    int waiting = 0;
};

// held() until it says HELD, within the same generous limit: for the moment
// a reply that the service sent reaches the client.
bool comesToSay(ModifierServiceClient& client, bool held)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (client.held() == held)
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(ModifierServiceClient, SaysWhatTheServiceSays)
{
    SocketFolder folder;
    std::atomic<std::uint8_t> keys = 0;
    StandInService service(folder.socket(), [&](const ucred&) -> std::optional<std::uint8_t> { return keys.load(); });
    ModifierServiceClient client(folder.socket(), patient, testClock);
    ASSERT_TRUE(comesToTell(client));

    EXPECT_FALSE(client.held());
    // Fresh: the same answer, without asking again.
    keys = ModifierReply::control;
    advance(1ms);
    EXPECT_FALSE(client.held());
    // Older than the refresh: asked again, and the answer in hand stands
    // while it is still to be trusted.
    advance(5ms);
    EXPECT_FALSE(client.held());
    // No longer to be trusted: the reply to that question, however long it
    // has waited to be read, is as old as the question.
    advance(95ms);
    EXPECT_TRUE(client.held());
    // Released: the next questions, asked as the answers age, say so.
    keys = 0;
    advance(10ms);
    EXPECT_TRUE(comesToSay(client, false));
}

TEST(ModifierServiceClient, WithoutAServiceEverythingIsHeld)
{
    SocketFolder folder;
    ModifierServiceClient client(folder.socket(), patient, testClock);
    client.maintain();
    EXPECT_FALSE(client.tells());
    EXPECT_TRUE(client.held());
}

// The service sits on the question: held() gives up after its budget and
// reads "held", and takes the answer when it comes.
TEST(ModifierServiceClient, AStaleAnswerWaitsNoLongerThanTheBudgetThenReadsHeld)
{
    SocketFolder folder;
    HeldBack late;
    StandInService service(folder.socket(), [&](const ucred&) { return late.answer(0); });
    ModifierServiceClient client(folder.socket(), {}, testClock);
    ASSERT_TRUE(comesToTell(client));
    ASSERT_TRUE(comesToSay(client, false));

    late.hold();
    advance(150ms);
    EXPECT_TRUE(client.held());
    late.waitUntilAsked();
    EXPECT_TRUE(client.held());
    late.release();
    EXPECT_TRUE(comesToSay(client, false));
}

// Alt pressed, then the wheel rolled a moment later: the answer in hand from
// before the press is young enough to be trusted within a gesture, but the
// roll begins one, and only an answer asked for now counts.
TEST(ModifierServiceClient, AModifierPressedJustBeforeAGestureIsSeen)
{
    SocketFolder folder;
    std::atomic<std::uint8_t> keys = 0;
    StandInService service(folder.socket(), [&](const ucred&) -> std::optional<std::uint8_t> { return keys.load(); });
    ModifierServiceClient client(folder.socket(), patient, testClock);
    ASSERT_TRUE(comesToTell(client));
    ASSERT_TRUE(comesToSay(client, false));

    keys = ModifierReply::alt;
    advance(60ms);
    EXPECT_TRUE(client.held());
    // Within the gesture, the answer stands without another wait.
    advance(10ms);
    EXPECT_TRUE(client.held());
}

// An emulated machine: the answer to the question a gesture's start asks
// takes longer than the refresh to come, but within the budget. It is the
// answer asked for then, and it counts.
TEST(ModifierServiceClient, ASlowAnswerWithinTheBudgetCountsAtAGesturesStart)
{
    SocketFolder folder;
    std::atomic<bool> slow = false;
    StandInService service(folder.socket(), [&](const ucred&) -> std::optional<std::uint8_t> {
        if (slow)
            advance(10ms);
        return 0;
    });
    ModifierServiceClient client(folder.socket(), patient, testClock);
    ASSERT_TRUE(comesToTell(client));
    ASSERT_TRUE(comesToSay(client, false));

    slow = true;
    advance(60ms);
    EXPECT_FALSE(client.held());
}

// A question left unanswered for a second: the service is stuck, and the
// connection goes back to be made again. A slower answer is waited out.
TEST(ModifierServiceClient, GivesUpAServiceThatStopsAnswering)
{
    SocketFolder folder;
    HeldBack late;
    StandInService service(folder.socket(), [&](const ucred&) { return late.answer(0); });
    ModifierServiceClient client(folder.socket(), {}, testClock);
    ASSERT_TRUE(comesToTell(client));
    ASSERT_TRUE(comesToSay(client, false));

    late.hold();
    advance(150ms);
    EXPECT_TRUE(client.held());
    advance(150ms);
    EXPECT_TRUE(client.held());
    client.maintain();
    EXPECT_TRUE(client.tells());
    advance(1s);
    EXPECT_TRUE(client.held());
    client.maintain();
    EXPECT_FALSE(client.tells());
    late.release();
    EXPECT_TRUE(comesToTell(client));
    EXPECT_TRUE(comesToSay(client, false));
}

TEST(ModifierServiceClient, FindsTheServiceAgainWhenItComesBack)
{
    SocketFolder folder;
    ModifierServiceClient client(folder.socket(), patient, testClock);
    {
        StandInService first(folder.socket(), [](const ucred&) { return std::uint8_t{0}; });
        ASSERT_TRUE(comesToTell(client));
        EXPECT_FALSE(client.held());
    }
    EXPECT_TRUE(client.held());
    client.maintain();
    EXPECT_FALSE(client.tells());

    StandInService second(folder.socket(), [](const ucred&) { return ModifierReply::shift; });
    ASSERT_TRUE(comesToTell(client));
    EXPECT_TRUE(client.held());
}

TEST(ModifierServiceClient, PicksUpAServiceThatComesLate)
{
    SocketFolder folder;
    ModifierServiceClient client(folder.socket(), patient, testClock);
    client.maintain();
    client.maintain();
    EXPECT_FALSE(client.tells());

    StandInService service(folder.socket(), [](const ucred&) { return std::uint8_t{0}; });
    ASSERT_TRUE(comesToTell(client));
    EXPECT_FALSE(client.held());
}

// Refused, the client never takes the connection as one that tells, and
// asks again later (the seat's user may come back).
TEST(ModifierServiceClient, ARefusingServiceNeverTells)
{
    SocketFolder folder;
    std::atomic<int> asked = 0;
    StandInService service(folder.socket(), [&](const ucred&) -> std::optional<std::uint8_t> {
        ++asked;
        return std::nullopt;
    });
    ModifierServiceClient client(folder.socket(), patient, testClock);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (asked < 2 && std::chrono::steady_clock::now() < deadline) {
        client.maintain();
        ASSERT_FALSE(client.tells());
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GE(asked, 2);
    EXPECT_TRUE(client.held());
}

// The tap thread asks while the main thread keeps the connection, and the
// service leaves and comes back under them: every connection is closed once,
// by the thread that owns it (ThreadSanitizer watches the hand-over).
TEST(ModifierServiceClient, TapAndMainThreadsShareOnlyTheHandOver)
{
    SocketFolder folder;
    ModifierServiceClient client(folder.socket(), {}, ModifierServiceClient::monotonicNow);
    std::atomic<bool> done = false;
    std::atomic<int> answers = 0;
    std::thread tap([&] {
        while (!done) {
            if (!client.held())
                ++answers;
        }
    });
    for (int round = 0; round < 5; ++round) {
        StandInService service(folder.socket(), [](const ucred&) { return std::uint8_t{0}; });
        const int before = answers;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (answers == before && std::chrono::steady_clock::now() < deadline) {
            client.maintain();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_GT(answers, before) << "round " << round;
    }
    // The last service gone: the tap thread gives the connection back.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        client.maintain();
        std::this_thread::sleep_for(1ms);
    } while (client.tells() && std::chrono::steady_clock::now() < deadline);
    EXPECT_FALSE(client.tells());
    done = true;
    tap.join();
}

} // namespace
