#include "platform/linux/input/LinuxEventServices.h"

#include "platform/linux/input/TapEvent.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

LinuxEventServices::LinuxEventServices(Options serviceOptions)
    : options(std::move(serviceOptions))
{
}

std::shared_ptr<EvdevTap> LinuxEventServices::currentTap() const
{
    const std::lock_guard guard(tapLock);
    return tap.lock();
}

bool LinuxEventServices::finish(std::chrono::milliseconds limit)
{
    const std::shared_ptr<EvdevTap> current = currentTap();
    return !current || current->finish(limit);
}

void LinuxEventServices::prepareTapThread(std::string_view name)
{
    // Linux keeps 15 bytes of a thread's name; the full name stays in the program.
    const std::string shortName(name.substr(0, 15));
    ::pthread_setname_np(::pthread_self(), shortName.c_str());
    if (options.tapThreadStarted)
        options.tapThreadStarted(::gettid());
}

std::shared_ptr<EventTap> LinuxEventServices::createTap(TapCallback callback, void* userData)
{
    const int uinput = ::open(options.uinputPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (uinput < 0)
        return nullptr;
    ::close(uinput);
    {
        // Made once it can be: a keyboard that could not be made is tried
        // again at the next start. Once made it never changes, so posting
        // needs no lock.
        const std::lock_guard guard(keyboardLock);
        if (!keyboard)
            keyboard = FrameKeyboard::create();
        if (!keyboard)
            return nullptr;
    }

    auto created = std::make_shared<EvdevTap>(callback, userData, options.inputDirectory, options.sysRoot,
                                              options.warn);
    created->rescan();
    const std::lock_guard guard(tapLock);
    tap = created;
    return created;
}

std::shared_ptr<TapRunLoop> LinuxEventServices::attachToCurrentThread(EventTap& attached)
{
    return static_cast<EvdevTap&>(attached).shared_from_this();
}

std::int64_t LinuxEventServices::scrollPhase(const TapEvent& event)
{
    return event.phase;
}

std::int64_t LinuxEventServices::momentumPhase(const TapEvent& event)
{
    return event.momentumPhase;
}

ScrollDeltas LinuxEventServices::deltas(const TapEvent& event)
{
    return event.deltas;
}

void LinuxEventServices::stripHorizontal(TapEvent& event)
{
    event.stripped = true;
}

void LinuxEventServices::zeroAllDeltas(TapEvent& event)
{
    event.zeroed = true;
}

void LinuxEventServices::stopMomentum(TapEvent& event)
{
    event.momentumStopped = true;
}

void LinuxEventServices::postFrameKey(FrameKey key, bool down)
{
    keyboard->post(key, down);
}

double LinuxEventServices::eventTime(const TapEvent& event)
{
    return event.time;
}
