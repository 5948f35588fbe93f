/*
 * Checks how a tap worker starts, stops and recovers, with scripted services in place of the
 * system's event tap. The fixture makes a new services double and a worker over it for each test;
 * the test thread drives the worker while a started tap runs its loop on a thread of its own.
 * Teardown stops the worker and waits until as many loops have ended as taps were made, so tests
 * that stopped it themselves call stop twice.
 */
#include "RecordingScrollLog.h"
#include "ScriptedEventServices.h"

#include "tap/TapWorker.h"

#include <gtest/gtest.h>

#include <future>

namespace {

class TapWorkerLifecycle : public testing::Test {
protected:
    void TearDown() override
    {
        worker->stop();
        EXPECT_TRUE(services->waitForLoopsEnded(services->tapsCreated()));
    }

    // Declared before worker, whose initialiser uses it.
    std::shared_ptr<ScriptedEventServices> services = std::make_shared<ScriptedEventServices>();
    std::shared_ptr<TapWorker> worker = TapWorker::create(services);
};

TEST_F(TapWorkerLifecycle, StartMakesOneTapOnANamedThreadAndAgainDoesNothing)
{
    EXPECT_FALSE(worker->isRunning());
    ASSERT_TRUE(worker->start());
    EXPECT_TRUE(worker->isRunning());
    const auto tap = services->latestTap();
    EXPECT_TRUE(tap->isEnabled());
    EXPECT_NE(tap->thread, std::this_thread::get_id());
    EXPECT_EQ(services->tapThreadName(), "Brisko event tap");

    EXPECT_TRUE(worker->start());
    EXPECT_EQ(services->tapsCreated(), 1);
}

TEST_F(TapWorkerLifecycle, RefusedTapLeavesTheWorkerIdleUntilPermissionArrives)
{
    services->permission = false;
    EXPECT_FALSE(worker->start());
    EXPECT_FALSE(worker->isRunning());
    EXPECT_EQ(services->tapsCreated(), 0);

    // The same worker must recover, with no need to create another.
    services->permission = true;
    EXPECT_TRUE(worker->start());
    EXPECT_TRUE(worker->isRunning());
}

TEST_F(TapWorkerLifecycle, StopWhenIdleDoesNothing)
{
    worker->stop();
    EXPECT_FALSE(worker->isRunning());
    EXPECT_EQ(services->tapsCreated(), 0);
}

TEST_F(TapWorkerLifecycle, StopThenStartMakesAFreshTapWhileTheOldThreadEnds)
{
    ASSERT_TRUE(worker->start());
    const auto first = services->latestTap();
    worker->stop();
    EXPECT_FALSE(worker->isRunning());
    EXPECT_FALSE(first->isEnabled());
    EXPECT_TRUE(first->invalidated);
    EXPECT_TRUE(services->waitForLoopsEnded(1));

    ASSERT_TRUE(worker->start());
    EXPECT_EQ(services->tapsCreated(), 2);
    EXPECT_NE(services->latestTap(), first);
    TapEvent event{.dx = 1};
    // A value means the new tap took the event; the pointer inside it would be null if the event
    // were consumed.
    EXPECT_TRUE(services->deliver(TapEventType::scrollWheel, event).has_value());
}

TEST_F(TapWorkerLifecycle, StopDuringACallbackLetsThatCallFinish)
{
    worker->setFront(RunningApplication{"com.blackmagic-design.DaVinciResolve", 7});
    ASSERT_TRUE(worker->start());

    std::promise<void> entered;
    std::promise<void> release;
    TapEvent event{.dx = -8, .continuous = false};
    // Holds the callback in the middle of reading the event. A shared future keeps the lambda
    // copyable, which a plain future would not, and entered can be set just once.
    event.whileRead = [&, released = release.get_future().share()] {
        entered.set_value();
        released.wait();
    };
    auto answer = services->inject(TapEventType::scrollWheel, event);
    entered.get_future().wait();

    auto stopping = std::async(std::launch::async, [this] { worker->stop(); });
    // An expectation and not an assertion: returning here would destroy stopping, which waits for
    // stop to end, before release was ever set.
    EXPECT_EQ(stopping.wait_for(std::chrono::seconds(2)), std::future_status::ready) << "stop waited for the callback";
    EXPECT_FALSE(worker->isRunning());
    release.set_value();

    ASSERT_EQ(answer.wait_for(ScriptedEventServices::patience), std::future_status::ready);
    const std::optional<TapEvent*> result = answer.get();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, nullptr) << "the wheel event in progress is still consumed";
    // The dx of -8 gives 8 steps, at two posted key events each.
    EXPECT_EQ(services->postedKeys().size(), 16u);
    EXPECT_TRUE(services->waitForLoopsEnded(1));
}

TEST_F(TapWorkerLifecycle, DisabledNotificationReEnablesTheTapAndPassesUnchanged)
{
    ASSERT_TRUE(worker->start());
    const auto tap = services->latestTap();
    for (TapEventType type : {TapEventType::tapDisabledByTimeout, TapEventType::tapDisabledByUserInput}) {
        tap->enabled = false;
        TapEvent notification;
        // The scripted loop only delivers to an enabled tap, as the system does;
        // the notification reaches the callback directly.
        EXPECT_EQ(TapWorker::tapCallback(type, &notification, worker.get()), &notification);
        EXPECT_TRUE(tap->isEnabled());
    }

    tap->enabled = false;
    // The same repair without a notification.
    worker->ensureEnabled();
    EXPECT_TRUE(tap->isEnabled());

    // The worker still exists here, so the callback gets a valid pointer and must tell from the
    // worker's state that there is nothing to enable.
    worker->stop();
    TapEvent late;
    EXPECT_EQ(TapWorker::tapCallback(TapEventType::tapDisabledByTimeout, &late, worker.get()), &late);
    EXPECT_FALSE(tap->isEnabled()) << "a notification after stop finds no tap";
}

TEST_F(TapWorkerLifecycle, CallbackWithoutAWorkerPassesTheEvent)
{
    TapEvent event{.dx = -8};
    EXPECT_EQ(TapWorker::tapCallback(TapEventType::scrollWheel, &event, nullptr), &event);
    EXPECT_FALSE(event.zeroed || event.stripped);
}

TEST_F(TapWorkerLifecycle, NothingIsReadBeforeTheFirstScrub)
{
    EXPECT_EQ(worker->latestReadout(), std::nullopt);
}

} // namespace
