#include "platform/linux/input/EvdevTap.h"

#include "platform/linux/input/MonotonicClock.h"
#include "platform/linux/quirks/LibinputQuirks.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

EvdevTap::EvdevTap(TapCallback tapCallback, void* tapUserData, std::string folder, std::string sysfs,
                   Warn warnFunction)
    : warn(std::move(warnFunction))
    , wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    , discovery(std::move(folder), std::move(sysfs))
    , bridge(tapCallback, tapUserData, enabled)
    , watchdog(stallLimit, [this] { releaseAfterStall(); })
{
}

EvdevTap::~EvdevTap()
{
    closeDevices();
    ::close(wakeFd);
}

void EvdevTap::setEnabled(bool on)
{
    enabled = on;
    if (on) {
        rescanRequested = true;
        wake();
    }
}

bool EvdevTap::isEnabled() const
{
    return enabled && !devicesLost && !grabsReleased && !unknownNodesPresent();
}

void EvdevTap::invalidate()
{
    invalidated = true;
    wake();
}

void EvdevTap::stop()
{
    stopRequested = true;
    wake();
}

void EvdevTap::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
}

std::vector<std::string> EvdevTap::grabbedDevices() const
{
    const std::lock_guard guard(devicesLock);
    std::vector<std::string> nodes;
    for (const auto& device : devices)
        nodes.push_back(device->devnode());
    return nodes;
}

bool EvdevTap::unknownNodesPresent() const
{
    const std::vector<std::string> nodes = discovery.eventNodes();
    std::vector<std::string> ours;
    {
        const std::lock_guard guard(devicesLock);
        for (const auto& device : devices) {
            if (std::find(nodes.begin(), nodes.end(), device->devnode()) == nodes.end())
                return true;
            ours.push_back(device->devnode());
            ours.push_back(device->cloneDevnode());
        }
    }
    return discovery.anyUnknown(nodes, ours);
}

void EvdevTap::rescan()
{
    ++rescanCount;
    rescanRequested = false;
    devicesLost = false;
    if (invalidated)
        return;
    std::vector<std::string> known;
    {
        const std::lock_guard guard(devicesLock);
        // A device whose node went away, or now belongs to a device plugged in
        // since, is closed even when no read told us yet.
        std::erase_if(devices, [&](const auto& device) {
            struct stat node {};
            return ::stat(device->devnode().c_str(), &node) != 0 || !device->isNodeOf(node);
        });
        for (const auto& device : devices) {
            known.push_back(device->devnode());
            known.push_back(device->cloneDevnode());
        }
    }
    const std::vector<DeviceDiscovery::Found> found = discovery.scan(known);
    // Read once for the devices found together, and again at the next rescan,
    // so that a change to the local overrides counts from the next device
    // plugged in.
    const LibinputQuirks quirks = found.empty() ? LibinputQuirks() : LibinputQuirks::loadSystem();
    for (const DeviceDiscovery::Found& device : found) {
        TakenDevice::Opened opened = TakenDevice::open(device.node, device.traits, device.kind, quirks);
        if (opened.probe == TakenDevice::Probe::taken) {
            const std::lock_guard guard(devicesLock);
            devices.push_back(std::move(opened.device));
        }
    }
    rebuildPollSet();
}

void EvdevTap::rebuildPollSet()
{
    const std::lock_guard guard(devicesLock);
    pollSet.clear();
    pollSet.push_back({wakeFd, POLLIN, 0});
    pollSet.push_back({arrivals.fd(), POLLIN, 0}); // poll skips it when there is no udev
    for (const auto& device : devices)
        pollSet.push_back({device->fd(), POLLIN, 0});
}

void EvdevTap::closeDevices()
{
    std::vector<std::unique_ptr<TakenDevice>> closing;
    {
        const std::lock_guard guard(devicesLock);
        closing.swap(devices);
    }
    closing.clear();
    pollSet.clear();
}

void EvdevTap::run()
{
    if (pollSet.empty())
        rebuildPollSet();
    while (!stopRequested) {
        watchdog.loopWaiting();
        const int ready = ::poll(pollSet.data(), pollSet.size(), pollTimeout());
        watchdog.loopBusy();
        if (ready < 0 && errno != EINTR)
            break;

        if (pollSet[arrivalsPoll].revents & POLLIN && arrivals.takeArrivals())
            rescanRequested = true;
        if (pollSet.front().revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wakeFd, &count, sizeof count);
        }
        if (finishRequested) {
            drainDevices();
            break;
        }
        if (stopRequested || invalidated)
            break;
        if (grabsReleased) {
            // The watchdog let go of the devices: reading them on would send
            // every event twice. The next enable takes them again.
            devicesLost = true;
            closeDevices();
            rebuildPollSet();
            grabsReleased = false;
        }
        if (rescanRequested)
            rescan();
        serviceDevices();
        serviceDeadlines();
    }
    watchdog.loopWaiting();
    closeDevices();
    {
        const std::lock_guard guard(finishLock);
        done = true;
    }
    finished.notify_all();
}

bool EvdevTap::finish(std::chrono::milliseconds limit)
{
    finishRequested = true;
    wake();
    std::unique_lock guard(finishLock);
    return finished.wait_for(guard, limit, [this] { return done; });
}

void EvdevTap::drainDevices()
{
    // Whatever came in since the poll, as if each device had woken it.
    for (std::size_t i = firstDevicePoll; i < pollSet.size(); ++i)
        pollSet[i].revents = POLLIN;
    serviceDevices();
}

int EvdevTap::pollTimeout() const
{
    // Only this thread changes the list, so reading it needs no lock.
    std::optional<double> earliest;
    for (const auto& device : devices) {
        if (const std::optional<double> due = device->deadline())
            earliest = earliest ? std::min(*earliest, *due) : *due;
    }
    if (!earliest)
        return -1;
    return static_cast<int>(std::clamp(std::ceil((*earliest - MonotonicClock::seconds()) * 1000.0), 0.0, 1000.0));
}

void EvdevTap::serviceDeadlines()
{
    const double time = MonotonicClock::seconds();
    for (std::size_t i = firstDevicePoll; i < pollSet.size(); ++i) {
        TakenDevice& device = *devices[i - firstDevicePoll];
        const std::optional<double> due = device.deadline();
        if (pollSet[i].fd < 0 || !due || *due > time)
            continue;
        if (device.onTime(time, [this](const ScrollSample& sample) { return bridge.sample(sample); })
            != ForwardStatus::drained)
            markLost(i);
    }
    forgetLostDevices();
}

void EvdevTap::markLost(std::size_t pollIndex)
{
    // Unplugged mid-gesture, or its clone broke: not an error, the device is
    // let go and the next check takes it again if it is still there.
    pollSet[pollIndex].fd = -1;
    anyLost = true;
}

void EvdevTap::serviceDevices()
{
    for (std::size_t i = firstDevicePoll; i < pollSet.size(); ++i) {
        if (pollSet[i].revents == 0 || pollSet[i].fd < 0)
            continue;
        // Only this thread changes the list, so reading it needs no lock.
        TakenDevice* device = devices[i - firstDevicePoll].get();
        const ForwardStatus status =
            device->readAvailable(
                [this, device](const InputFrame& frame) { return bridge.wheel(frame, device->wheelReading()); },
                [this](const ScrollSample& sample) { return bridge.sample(sample); });
        if (status != ForwardStatus::drained)
            markLost(i);
        if (const std::optional<double> pressed = device->takeButtonPress()) {
            for (const auto& other : devices)
                other->stopCoasting(*pressed, [this](const ScrollSample& sample) { return bridge.sample(sample); });
        }
    }
    forgetLostDevices();
}

void EvdevTap::forgetLostDevices()
{
    if (!anyLost)
        return;
    anyLost = false;
    // Said before the devices go: a thread that finds one gone must not read
    // the tap as enabled, or its check would not enable it again.
    devicesLost = true;
    {
        const std::lock_guard guard(devicesLock);
        for (std::size_t i = pollSet.size() - 1; i >= firstDevicePoll; --i) {
            if (pollSet[i].fd < 0)
                devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(i - firstDevicePoll));
        }
    }
    rebuildPollSet();
}

void EvdevTap::releaseAfterStall()
{
    if (grabsReleased)
        return;
    std::size_t released = 0;
    std::string heldOnCopies;
    {
        const std::lock_guard devicesGuard(devicesLock);
        for (const auto& device : devices) {
            device->releaseGrab();
            // A button the copy holds would stay down for the system: a drag
            // would follow the pointer until Brisko exits.
            for (const std::string& name : device->releaseHeldOnCopy())
                heldOnCopies += (heldOnCopies.empty() ? "" : ", ") + name;
        }
        released = devices.size();
    }
    grabsReleased = true;
    wake();
    if (released > 0 && warn)
        warn("Brisko: the event tap stopped answering; released " + std::to_string(released)
             + " input device(s) so the pointer keeps working"
             + (heldOnCopies.empty() ? std::string() : " and let go of " + heldOnCopies));
}
