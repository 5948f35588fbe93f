/*
 * Drives a tap callback by hand. inject() queues an event with a promise on the current loop,
 * run() takes the jobs in order on the thread that called it, and the callback's result travels
 * back through the future. Each loop's mutex guards its queue and stop flag, the owner's mutex
 * guards the records that tests read, and no path holds both at once.
 */
#include "ScriptedEventServices.h"

#include <stdexcept>

class ScriptedEventServices::Loop : public TapRunLoop {
public:
    // The tap thread keeps the tap alive while the loop runs.
    Loop(ScriptedEventServices& services, Tap& attached) : owner(services), tap(attached) {}

    struct Job {
        TapEventType type;
        TapEvent* event;
        std::promise<std::optional<TapEvent*>> answer;
    };

    void run() override
    {
        std::unique_lock guard(mutex);
        while (true) {
            wake.wait(guard, [&] { return stopped || !jobs.empty(); });
            if (stopped)
                break;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            // The callback runs without the queue's lock, so a test can inject more events or stop
            // the loop while one is in progress.
            guard.unlock();
            // nullopt means the callback never ran; a null TapEvent pointer is a real answer from
            // it.
            if (tap.invalidated || !tap.enabled)
                job.answer.set_value(std::nullopt);
            else
                job.answer.set_value(tap.callback(job.type, job.event, tap.userData));
            guard.lock();
        }
        // Jobs left at a stop are answered too, since a promise destroyed without a value would
        // make the future's get() throw.
        for (Job& job : jobs)
            job.answer.set_value(std::nullopt);
        jobs.clear();
        guard.unlock();

        // Counted last, so whoever waits for this loop finds its queued jobs already answered.
        const std::lock_guard ownerGuard(owner.mutex);
        ++owner.loopsEnded;
        owner.changed.notify_all();
    }

    void stop() override
    {
        const std::lock_guard guard(mutex);
        // The flag is kept, so a stop before run() makes run() return at once, and push() takes no
        // job that nobody would answer.
        stopped = true;
        wake.notify_all();
    }

    // False when the loop has already stopped.
    bool push(Job& job)
    {
        const std::lock_guard guard(mutex);
        if (stopped)
            return false;
        jobs.push_back(std::move(job));
        wake.notify_all();
        return true;
    }

private:
    ScriptedEventServices& owner;
    Tap& tap;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopped = false;
};

std::future<std::optional<TapEvent*>> ScriptedEventServices::inject(TapEventType type, TapEvent& event)
{
    // The event is queued by pointer and must outlive the answer.
    Loop::Job job{type, &event, {}};
    auto answer = job.answer.get_future();
    std::shared_ptr<Loop> target;
    {
        const std::lock_guard guard(mutex);
        target = loop;
    }
    // push() moves the job away only when it accepts it, so after a refusal the promise is still
    // here to be answered.
    if (!target || !target->push(job))
        job.answer.set_value(std::nullopt);
    return answer;
}

std::optional<TapEvent*> ScriptedEventServices::deliver(TapEventType type, TapEvent& event)
{
    auto answer = inject(type, event);
    if (answer.wait_for(patience) != std::future_status::ready)
        throw std::runtime_error("the tap thread did not answer");
    return answer.get();
}

std::vector<PostedKey> ScriptedEventServices::postedKeys() const
{
    const std::lock_guard guard(mutex);
    return keys;
}

int ScriptedEventServices::tapsCreated() const
{
    const std::lock_guard guard(mutex);
    return taps;
}

std::shared_ptr<ScriptedEventServices::Tap> ScriptedEventServices::latestTap() const
{
    const std::lock_guard guard(mutex);
    return tap;
}

std::string ScriptedEventServices::tapThreadName() const
{
    const std::lock_guard guard(mutex);
    return threadName;
}

bool ScriptedEventServices::waitForLoopsEnded(int count) const
{
    std::unique_lock guard(mutex);
    // Gives false when patience runs out first.
    return changed.wait_for(guard, patience, [&] { return loopsEnded >= count; });
}

void ScriptedEventServices::prepareTapThread(std::string_view name)
{
    const std::lock_guard guard(mutex);
    threadName = name;
}

std::shared_ptr<EventTap> ScriptedEventServices::createTap(TapCallback callback, void* userData)
{
    // A refusal leaves the tap count and the latest tap as they were.
    if (!permission)
        return nullptr;
    auto created = std::make_shared<Tap>(callback, userData);
    const std::lock_guard guard(mutex);
    tap = created;
    ++taps;
    return created;
}

std::shared_ptr<TapRunLoop> ScriptedEventServices::attachToCurrentThread(EventTap& attached)
{
    const std::lock_guard guard(mutex);
    // The cast is unchecked: the tap must come from createTap().
    loop = std::make_shared<Loop>(*this, static_cast<Tap&>(attached));
    return loop;
}

std::int64_t ScriptedEventServices::scrollPhase(const TapEvent& event)
{
    // No lock is held here, so the hook may block while the test thread reads the records.
    if (event.whileRead)
        event.whileRead();
    return event.phase;
}

void ScriptedEventServices::stripHorizontal(TapEvent& event)
{
    event.dx = 0;
    event.stripped = true;
}

void ScriptedEventServices::zeroAllDeltas(TapEvent& event)
{
    event.dx = 0;
    event.dy = 0;
    event.zeroed = true;
}

void ScriptedEventServices::postFrameKey(FrameKey key, bool down)
{
    const std::lock_guard guard(mutex);
    keys.push_back({key, down});
}
