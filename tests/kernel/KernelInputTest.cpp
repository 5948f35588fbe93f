// Runs inside a small VM with a real kernel: Brisko's evdev tap against uinput
// devices that the test creates.

#include "VirtualDevices.h"

#include "platform/linux/input/DeviceClassifier.h"
#include "platform/linux/input/LinuxEventServices.h"
#include "platform/linux/input/TakenDevice.h"
#include "platform/linux/quirks/LibinputQuirks.h"
#include "tap/TapWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace VirtualDevices;

namespace {

const RunningApplication resolve{"com.blackmagic-design.DaVinciResolve", 4100};

using InputEvents::Code;
using InputEvents::codes;

std::vector<Code> presses(std::uint16_t key, int count)
{
    std::vector<Code> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({EV_KEY, key, 1});
        out.push_back({EV_SYN, SYN_REPORT, 0});
        out.push_back({EV_KEY, key, 0});
        out.push_back({EV_SYN, SYN_REPORT, 0});
    }
    return out;
}

// Holds the tap thread inside the worker's callback for as long as it is told.
class StallingLog : public ScrollLog {
public:
    std::atomic<int> stallMilliseconds{0};
    bool isInfoEnabled() const override { return true; }
    void info(std::string_view) override { std::this_thread::sleep_for(std::chrono::milliseconds(stallMilliseconds.load())); }
};

// The tap with a mouse plugged in before it starts, and readers of the mouse's
// clone and of the frame keys.
class KernelTap : public testing::Test {
protected:
    void SetUp() override
    {
        options.modifiers = modifiers;
        options.warn = [this](std::string_view line) {
            const std::lock_guard guard(warningsLock);
            warnings.emplace_back(line);
        };
        services = std::make_shared<LinuxEventServices>(options);
        worker = TapWorker::create(services, log);
        worker->setFront(resolve);
        ASSERT_TRUE(worker->start());
        const auto cloneNode = copyOnceTaken("Test Mouse", mouse.devnode());
        EXPECT_EQ(tap()->grabbedDevices(), std::vector<std::string>{mouse.devnode()});
        const auto keysNode = findDevice("Brisko frame keys");
        ASSERT_TRUE(cloneNode && keysNode);
        clone.emplace(*cloneNode);
        // The copy is marked, so that no Brisko ever takes it for a mouse of its own.
        std::ifstream phys("/sys/class/input/" + cloneNode->substr(cloneNode->rfind('/') + 1) + "/device/phys");
        std::string mark;
        std::getline(phys, mark);
        EXPECT_TRUE(mark.starts_with(DeviceClassifier::copyPhysPrefix)) << mark;
        keys.emplace(*keysNode);
    }
    void TearDown() override
    {
        const std::weak_ptr<EvdevTap> ended = tap();
        worker->stop();
        EXPECT_TRUE(eventually([&] { return ended.expired(); })) << "the tap thread did not end";
    }

    std::shared_ptr<EvdevTap> tap() const { return services->currentTap(); }
    // Has the tap take a touchpad plugged in since it started; its copy's node.
    std::optional<std::string> take(const Touchpad& pad)
    {
        worker->ensureEnabled();
        return copyOnceTaken("Test Touchpad", pad.devnode());
    }
    // Whether the watchdog let go of DEVNODE within 4 s of a stall and is
    // done with the copies: it warns once it has let go of the grabs and of
    // what the copies hold, in that order.
    bool releasedAfterStall(const std::string& devnode)
    {
        return eventually(
            [&] {
                const std::lock_guard guard(warningsLock);
                return !warnings.empty() && !isGrabbed(devnode);
            },
            std::chrono::milliseconds(4000));
    }
    // The node of the copy of the device NAME at DEVNODE, once the tap holds
    // both: it grabs a device before it makes the copy, so a grab alone may
    // be seen before the copy exists.
    static std::optional<std::string> copyOnceTaken(const std::string& name, const std::string& devnode)
    {
        std::optional<std::string> copy;
        eventually([&] { return isGrabbed(devnode) && (copy = findDevice(name, devnode)).has_value(); });
        return copy;
    }

    Mouse mouse;
    std::shared_ptr<ModifierSource> modifiers = std::make_shared<ModifierSource>();
    LinuxEventServices::Options options;
    std::shared_ptr<LinuxEventServices> services;
    std::shared_ptr<StallingLog> log = std::make_shared<StallingLog>();
    std::shared_ptr<TapWorker> worker;
    std::optional<Reader> clone;
    std::optional<Reader> keys;
    std::mutex warningsLock;
    std::vector<std::string> warnings;
};

TEST_F(KernelTap, ScrubbedRollBecomesFrameKeysAndNeverReachesTheSystem)
{
    mouse.rollRight(3);
    EXPECT_EQ(codes(keys->collect()), presses(KEY_RIGHT, 3));
    EXPECT_TRUE(clone->collect().empty()) << "the roll reached the clone";

    const Events vertical{event(EV_REL, REL_WHEEL_HI_RES, -120), event(EV_REL, REL_WHEEL, -1), syn()};
    const Events motion{event(EV_REL, REL_X, 5), event(EV_REL, REL_Y, -2), syn()};
    const Events click{event(EV_KEY, BTN_LEFT, 1), syn(), event(EV_KEY, BTN_LEFT, 0), syn()};
    mouse.send(vertical);
    mouse.send(motion);
    mouse.send(click);
    Events expected = vertical;
    expected.insert(expected.end(), motion.begin(), motion.end());
    expected.insert(expected.end(), click.begin(), click.end());
    EXPECT_EQ(codes(clone->collect()), codes(expected));

    mouse.send({event(EV_REL, REL_X, 7), event(EV_REL, REL_HWHEEL_HI_RES, -120), event(EV_REL, REL_HWHEEL, -1), syn()});
    EXPECT_EQ(codes(clone->collect()), codes({event(EV_REL, REL_X, 7), syn()}));
    EXPECT_EQ(codes(keys->collect()), presses(KEY_LEFT, 1));
    EXPECT_EQ(worker->latestReadout()->device, InputDevice::mouse);
}

TEST_F(KernelTap, RollWithAModifierOrWithScrubbingOffArrivesUnchanged)
{
    const Events roll{event(EV_REL, REL_HWHEEL_HI_RES, 120), event(EV_REL, REL_HWHEEL, 1), syn()};
    modifiers->setHeld(true);
    mouse.send(roll);
    EXPECT_EQ(codes(clone->collect()), codes(roll));
    modifiers->setHeld(false);

    ScrubConfig off;
    off.enabled = false;
    worker->setConfig(off);
    mouse.send(roll);
    EXPECT_EQ(codes(clone->collect()), codes(roll));
    EXPECT_TRUE(keys->collect(std::chrono::milliseconds(100)).empty());
}

TEST_F(KernelTap, MouseCreatedAfterStartIsTakenAtTheNextCheck)
{
    Mouse late("Late Mouse");
    ASSERT_TRUE(eventually([&] { return !tap()->isEnabled(); }));
    EXPECT_FALSE(isGrabbed(late.devnode()));
    worker->ensureEnabled();
    ASSERT_TRUE(eventually([&] { return isGrabbed(late.devnode()); }));
    EXPECT_TRUE(eventually([&] { return tap()->isEnabled(); }));

    late.rollRight(2);
    EXPECT_EQ(codes(keys->collect()), presses(KEY_RIGHT, 2));
}

TEST_F(KernelTap, MouseWithAButtonOrKeyDownIsTakenOnceItIsLetGo)
{
    // Taken now, the copy would never see the press and the button or key
    // would stay down for the system once released.
    for (const std::uint16_t code : {std::uint16_t{BTN_LEFT}, std::uint16_t{KEY_BACK}}) {
        Mouse dragging("Dragging Mouse");
        dragging.send({event(EV_KEY, code, 1), syn()});
        worker->ensureEnabled();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_FALSE(isGrabbed(dragging.devnode())) << code;
        EXPECT_FALSE(tap()->isEnabled()) << code;

        dragging.send({event(EV_KEY, code, 0), syn()});
        worker->ensureEnabled();
        EXPECT_TRUE(eventually([&] { return isGrabbed(dragging.devnode()); })) << code;
        dragging.rollRight(1);
        EXPECT_EQ(codes(keys->collect()), presses(KEY_RIGHT, 1)) << code;
    }
}

TEST_F(KernelTap, TouchpadWithAFingerDownIsTakenOnceItLifts)
{
    Touchpad pad;
    pad.send({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_TRACKING_ID, 7), event(EV_ABS, ABS_MT_POSITION_X, 900),
              event(EV_ABS, ABS_MT_POSITION_Y, 900), event(EV_KEY, BTN_TOUCH, 1), event(EV_KEY, BTN_TOOL_FINGER, 1), syn()});
    worker->ensureEnabled();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(isGrabbed(pad.devnode())) << "taken with a finger down, the desktop would never see it lift";

    pad.send({event(EV_ABS, ABS_MT_TRACKING_ID, -1), event(EV_KEY, BTN_TOUCH, 0), event(EV_KEY, BTN_TOOL_FINGER, 0), syn()});
    worker->ensureEnabled();
    EXPECT_TRUE(eventually([&] { return isGrabbed(pad.devnode()); }));
    EXPECT_TRUE(eventually([&] { return findDevice("Test Touchpad", pad.devnode()).has_value(); }))
        << "no copy of the touchpad";
}

TEST_F(KernelTap, SidewaysTwoFingerSwipeStepsFramesAndNoFingerMovesOnTheCopy)
{
    Touchpad pad;
    const std::optional<std::string> copyNode = take(pad);
    ASSERT_TRUE(copyNode) << "the touchpad was not taken";
    Reader copy(*copyNode);

    pad.landTwo();
    // Twelve frames, 10 ms apart, both fingers a millimetre to the left each:
    // 48 points, four frames forward.
    for (int i = 1; i <= 12; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pad.send({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_POSITION_X, 1800 - 40 * i),
                  event(EV_ABS, ABS_MT_SLOT, 1), event(EV_ABS, ABS_MT_POSITION_X, 2200 - 40 * i),
                  event(EV_ABS, ABS_X, 1800 - 40 * i), syn()});
    }
    pad.liftTwo();
    EXPECT_EQ(codes(keys->collect()), presses(KEY_RIGHT, 4));
    const Events shown = copy.collect(std::chrono::milliseconds(500));
    std::string sideways;
    int lifts = 0;
    for (const input_event& e : shown) {
        if (e.type == EV_ABS && (e.code == ABS_MT_POSITION_X || e.code == ABS_X) && e.value < 1800)
            sideways += " " + std::to_string(e.code) + "=" + std::to_string(e.value);
        lifts += e.type == EV_ABS && e.code == ABS_MT_TRACKING_ID && e.value == -1 ? 1 : 0;
    }
    EXPECT_EQ(sideways, "") << "a finger moved sideways on the copy";
    EXPECT_EQ(lifts, 2) << "the fingers never lifted on the copy";
    EXPECT_EQ(worker->latestReadout()->device, InputDevice::trackpad);
}

TEST_F(KernelTap, EventsDroppedWhileTheTapIsBusyAreRepairedOnTheCopy)
{
    Mouse dial("Dial Mouse", true);
    worker->ensureEnabled();
    const auto copyNode = copyOnceTaken("Dial Mouse", dial.devnode());
    ASSERT_TRUE(copyNode);
    Reader copy(*copyNode);

    log->stallMilliseconds = 600; // busy, but not for as long as the watchdog allows
    dial.rollRight(1);            // admission writes the log line
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    log->stallMilliseconds = 0;
    // A press and a turn of the dial, then more than the kernel keeps for a
    // reader that does not read: the press and the turn are lost in the drop.
    dial.send({event(EV_KEY, BTN_LEFT, 1), event(EV_ABS, ABS_WHEEL, 50), syn()});
    for (int i = 0; i < 400; ++i)
        dial.send({event(EV_REL, REL_X, 1), syn()});

    const auto copyHas = [&] {
        std::array<unsigned char, (KEY_CNT + 7) / 8> held{};
        input_absinfo dialState{};
        return ::ioctl(copy.fd(), EVIOCGKEY(held.size()), held.data()) >= 0
            && ((held[BTN_LEFT / 8] >> (BTN_LEFT % 8)) & 1)
            && ::ioctl(copy.fd(), EVIOCGABS(ABS_WHEEL), &dialState) >= 0 && dialState.value == 50;
    };
    EXPECT_TRUE(eventually(copyHas)) << "the copy does not hold the button and the dial as the mouse does";
    dial.send({event(EV_KEY, BTN_LEFT, 0), syn()});
}

TEST_F(KernelTap, MouseUnpluggedMidRollIsLetGo)
{
    auto leaving = std::make_unique<Mouse>("Leaving Mouse");
    worker->ensureEnabled();
    ASSERT_TRUE(eventually([&] { return isGrabbed(leaving->devnode()); }));
    leaving->rollRight(1);
    leaving.reset();
    EXPECT_TRUE(eventually([&] { return tap()->grabbedDevices().size() == 1; }));
    EXPECT_TRUE(worker->isRunning());
    worker->ensureEnabled();
    EXPECT_TRUE(eventually([&] { return tap()->isEnabled(); }));

    mouse.rollRight(1);
    EXPECT_FALSE(keys->collect().empty()) << "the remaining mouse still scrubs";
}

TEST_F(KernelTap, MousePluggedInAgainAtOnceIsTakenAgain)
{
    auto first = std::make_unique<Mouse>("Replugged Mouse");
    worker->ensureEnabled();
    ASSERT_TRUE(eventually([&] { return isGrabbed(first->devnode()); }));
    // Out and in again before the tap has read of the unplugging: the new
    // mouse may get the old one's event node.
    first.reset();
    Mouse again("Replugged Mouse");
    worker->ensureEnabled();
    EXPECT_TRUE(eventually([&] { return isGrabbed(again.devnode()); }));
    again.rollRight(1);
    EXPECT_EQ(codes(keys->collect()), presses(KEY_RIGHT, 1));
}

TEST_F(KernelTap, StalledTapThreadHasItsGrabsAndTheCopysButtonsReleased)
{
    // A drag is under way through the copy when the tap thread stalls.
    mouse.send({event(EV_KEY, BTN_LEFT, 1), syn()});
    ASSERT_EQ(codes(clone->collect()), codes({event(EV_KEY, BTN_LEFT, 1), syn()}));
    log->stallMilliseconds = 5000;
    mouse.rollRight(1); // admission writes the log line, which stalls the tap thread
    EXPECT_TRUE(releasedAfterStall(mouse.devnode())) << "the mouse stayed frozen";
    std::array<unsigned char, (KEY_CNT + 7) / 8> copyHolds{};
    ASSERT_GE(::ioctl(clone->fd(), EVIOCGKEY(copyHolds.size()), copyHolds.data()), 0);
    EXPECT_FALSE((copyHolds[BTN_LEFT / 8] >> (BTN_LEFT % 8)) & 1) << "the drag would follow the pointer";
    {
        const std::lock_guard guard(warningsLock);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings.front().find("released 1 input device"), std::string::npos) << warnings.front();
        EXPECT_NE(warnings.front().find("BTN_LEFT"), std::string::npos) << warnings.front();
    }
    mouse.send({event(EV_KEY, BTN_LEFT, 0), syn()});
    log->stallMilliseconds = 0;
    EXPECT_TRUE(eventually([&] { return !tap()->isEnabled(); }));
    worker->ensureEnabled();
    EXPECT_TRUE(eventually([&] { return isGrabbed(mouse.devnode()); }));
}

TEST_F(KernelTap, StalledTapThreadLiftsTheFingersItsTouchpadCopyShows)
{
    Touchpad pad;
    const std::optional<std::string> copyNode = take(pad);
    ASSERT_TRUE(copyNode) << "the touchpad was not taken";
    Reader copy(*copyNode);
    pad.landTwo();
    copy.collect(std::chrono::milliseconds(100));
    log->stallMilliseconds = 5000;
    // The first movement admits the gesture, whose log line stalls the tap thread.
    pad.send({event(EV_ABS, ABS_MT_SLOT, 0), event(EV_ABS, ABS_MT_POSITION_X, 1700), event(EV_ABS, ABS_MT_SLOT, 1),
              event(EV_ABS, ABS_MT_POSITION_X, 2100), syn()});
    EXPECT_TRUE(releasedAfterStall(pad.devnode()));
    struct {
        std::uint32_t code = ABS_MT_TRACKING_ID;
        std::array<std::int32_t, 2> ids{};
    } touches;
    ASSERT_GE(::ioctl(copy.fd(), EVIOCGMTSLOTS(sizeof touches), &touches), 0);
    EXPECT_EQ(touches.ids, (std::array<std::int32_t, 2>{-1, -1})) << "the desktop would keep two fingers on the pad";
    {
        const std::lock_guard guard(warningsLock);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings.front().find("2 touch(es)"), std::string::npos) << warnings.front();
    }
    pad.liftTwo();
    log->stallMilliseconds = 0;
}

TEST_F(KernelTap, NoKeyStaysDownAfterStop)
{
    mouse.rollRight(5);
    worker->stop();
    EXPECT_TRUE(eventually([&] { return !isGrabbed(mouse.devnode()); }));
    std::array<unsigned char, (KEY_CNT + 7) / 8> state{};
    ASSERT_GE(::ioctl(keys->fd(), EVIOCGKEY(state.size()), state.data()), 0);
    for (unsigned char byte : state)
        EXPECT_EQ(byte, 0);
}

TEST_F(KernelTap, ASecondBriskoNeverTakesTheFirstOnesCopies)
{
    auto otherServices = std::make_shared<LinuxEventServices>(LinuxEventServices::Options{});
    auto other = TapWorker::create(otherServices);
    ASSERT_TRUE(other->start());
    EXPECT_TRUE(otherServices->currentTap()->grabbedDevices().empty());
    other->stop();
}

// What a desktop that reads a mouse's node makes of its left button: the last
// press or release it was sent.
class DesktopsButton {
public:
    explicit DesktopsButton(const std::string& devnode) : reader(devnode) {}

    bool isDown()
    {
        for (const input_event& e : reader.collect(std::chrono::milliseconds(0))) {
            if (e.type == EV_KEY && e.code == BTN_LEFT)
                down = e.value != 0;
        }
        return down;
    }

private:
    Reader reader;
    bool down = false;
};

// Expedited grace periods of RCU for as long as it lives. Every ungrab and
// every close of an event node waits for one, some 10 ms on the VM's single
// emulated processor; expedited, a few seconds hold ten times as many takes.
class ExpeditedGracePeriods {
public:
    ExpeditedGracePeriods()
    {
        std::ifstream(knob) >> before;
        std::ofstream(knob) << 1;
    }
    ~ExpeditedGracePeriods() { std::ofstream(knob) << before; }
    ExpeditedGracePeriods(const ExpeditedGracePeriods&) = delete;
    ExpeditedGracePeriods& operator=(const ExpeditedGracePeriods&) = delete;

private:
    static constexpr const char* knob = "/sys/kernel/rcu_expedited";
    int before = 0;
};

// Lets go of a mouse's left button when told to, after a set time, from a
// real-time thread: on the VM's one processor it runs the moment its time
// comes, wherever a take is, between the grab and the look at the buttons too.
class Releaser {
public:
    explicit Releaser(Mouse& mouse)
        : thread([this, &mouse] {
            for (State now = state; now != State::stopping; now = state) {
                if (now != State::armed) {
                    state.wait(now);
                    continue;
                }
                const timespec at = deadline;
                ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
                mouse.send({event(EV_KEY, BTN_LEFT, 0), syn()});
                state = State::released;
                state.notify_all();
            }
        })
    {
        sched_param realTime{};
        realTime.sched_priority = 10;
        scheduled = ::pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &realTime) == 0;
    }
    ~Releaser()
    {
        state = State::stopping;
        state.notify_all();
        thread.join();
    }
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;

    bool isRealTime() const { return scheduled; }
    void releaseIn(std::chrono::microseconds delay)
    {
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        const long nanoseconds = deadline.tv_nsec + static_cast<long>(delay.count()) * 1000;
        deadline = {deadline.tv_sec + nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
        state = State::armed;
        state.notify_all();
    }
    void awaitRelease()
    {
        state.wait(State::armed);
        state = State::idle;
    }

private:
    enum class State { idle, armed, released, stopping };
    std::atomic<State> state{State::idle};
    timespec deadline{};
    bool scheduled = false;
    std::thread thread;
};

TEST(KernelTake, EveryReleaseDuringATakeReachesTheDesktop)
{
    const ExpeditedGracePeriods quickUngrabs;
    Mouse mouse("Clicking Mouse");
    DesktopsButton desktop(mouse.devnode());
    Releaser releaser(mouse);
    ASSERT_TRUE(releaser.isRealTime());

    // Each release is timed from the start of a take, later after a take and
    // sooner after a refusal, so that releases keep coming around the moment
    // the take looks at the buttons, where the grab is. Whatever a take works
    // out first puts that moment anywhere from microseconds to milliseconds
    // in: the step doubles while the releases keep to one side of it and
    // halves when they cross, down to a few microseconds either side. The
    // quirks are read once, as the tap reads them once a rescan.
    const LibinputQuirks quirks = LibinputQuirks::loadSystem();
    const auto finest = std::chrono::microseconds(4);
    auto step = finest;
    auto delay = std::chrono::microseconds(0);
    std::optional<bool> lastTaken;
    int takes = 0;
    int refusals = 0;
    int lost = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        // Pressed before each take starts: a press and its release both
        // within one take would be a click no finger makes.
        mouse.send({event(EV_KEY, BTN_LEFT, 1), syn()});
        releaser.releaseIn(delay);
        const TakenDevice::Opened opened =
            TakenDevice::open(mouse.devnode(), DeviceTraits{}, DeviceClassifier::Kind::wheelPointer, quirks);
        releaser.awaitRelease();
        const bool taken = opened.probe == TakenDevice::Probe::taken;
        (taken ? takes : refusals) += 1;
        // Taken, the mouse had nothing down, so the release came before; not
        // taken, it is not grabbed: either way the desktop has been sent it.
        lost += desktop.isDown() ? 1 : 0;
        step = lastTaken == taken ? step * 2 : std::max(finest, step / 2);
        lastTaken = taken;
        delay = std::max(std::chrono::microseconds(0), taken ? delay + step : delay - step);
    }
    EXPECT_GE(std::min(takes, refusals), 20) << "the releases did not come around the take's look";
    EXPECT_EQ(lost, 0) << "releases the desktop never saw, of " << takes + refusals;
}

TEST(KernelTapProcess, KernelReleasesGrabsWhenTheProcessDies)
{
    Mouse mouse("Orphaned Mouse");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        auto services = std::make_shared<LinuxEventServices>(LinuxEventServices::Options{});
        auto worker = TapWorker::create(services);
        const char answer = worker->start() ? '1' : '0';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, '1');
    EXPECT_TRUE(eventually([&] { return isGrabbed(mouse.devnode()); }));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(eventually([&] { return !isGrabbed(mouse.devnode()); }));
}

TEST(KernelTapProcess, AsAUserTheTapReadsEnabledOnceEveryMouseIsTaken)
{
    // Access as "Allow Access…" grants it: uinput and the mice, nothing else.
    Mouse mouse("Granted Mouse");
    Keyboard keyboard;
    ::chmod(mouse.devnode().c_str(), 0604);
    ::chmod(keyboard.devnode().c_str(), 0600);
    ::chmod("/dev/uinput", 0606);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        auto services = std::make_shared<LinuxEventServices>(LinuxEventServices::Options{});
        auto worker = TapWorker::create(services);
        if (!worker->start())
            ::_exit(3);
        // The keyboard it cannot read is no mouse: it neither holds the tap
        // back nor sends it looking again at every check.
        const bool enabled = eventually([&] { return services->currentTap()->isEnabled(); });
        const bool taken = services->currentTap()->grabbedDevices() == std::vector<std::string>{mouse.devnode()};
        worker->stop();
        ::_exit(enabled && taken ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod("/dev/uinput", 0600);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not enabled or the mouse not taken; 2: no user; 3: no tap";
}

} // namespace
