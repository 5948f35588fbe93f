#include "platform/linux/input/TakenDevice.h"

#include "platform/linux/input/DeviceClassifier.h"
#include "platform/linux/quirks/LibinputQuirks.h"
#include "platform/linux/quirks/QuirkDevices.h"
#include "platform/linux/touchpad/TouchpadStart.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using KeyState = std::array<unsigned char, (KEY_CNT + 7) / 8>;

// Every key and button the device has down now, or nothing when it cannot say.
std::optional<KeyState> keysDown(int fd)
{
    KeyState state{};
    if (::ioctl(fd, EVIOCGKEY(state.size()), state.data()) < 0)
        return std::nullopt;
    return state;
}

bool isDown(const KeyState& state, unsigned code)
{
    return (state[code / 8] >> (code % 8)) & 1;
}

bool anythingDown(int fd)
{
    const std::optional<KeyState> held = keysDown(fd);
    return !held || std::any_of(held->begin(), held->end(), [](unsigned char bits) { return bits != 0; });
}

// The slots of a multi-touch node with a touch in them now.
std::vector<int> touchedSlots(int fd, int slotCount)
{
    constexpr int maxSlots = 64;
    struct {
        std::uint32_t code = ABS_MT_TRACKING_ID;
        std::array<std::int32_t, maxSlots> ids{};
    } request;
    std::vector<int> slots;
    if (::ioctl(fd, EVIOCGMTSLOTS(sizeof request), &request) < 0)
        return slots;
    for (int slot = 0; slot < std::min(slotCount, maxSlots); ++slot) {
        if (request.ids[static_cast<std::size_t>(slot)] >= 0)
            slots.push_back(slot);
    }
    return slots;
}

// The pad as libevdev read it when the node was opened.
class EvdevTouchpadNode : public TouchpadNode {
public:
    explicit EvdevTouchpadNode(const libevdev* opened) : evdev(opened) {}

    const input_absinfo* axis(unsigned code) const override { return libevdev_get_abs_info(evdev, code); }
    int slotCount() const override { return libevdev_get_num_slots(evdev); }
    bool hasProperty(unsigned property) const override { return libevdev_has_property(evdev, property) == 1; }
    std::uint16_t bus() const override { return static_cast<std::uint16_t>(libevdev_get_id_bustype(evdev)); }
    std::uint16_t vendor() const override { return static_cast<std::uint16_t>(libevdev_get_id_vendor(evdev)); }
    std::int32_t slotValue(int slot, unsigned code) const override
    {
        return libevdev_get_slot_value(evdev, static_cast<unsigned>(slot), code);
    }

private:
    const libevdev* const evdev;
};

// What libinput's quirks are matched on, for the device as libevdev read it.
QuirkDevice quirkDeviceOf(const libevdev* evdev, const DeviceTraits& traits)
{
    QuirkDevice device{.name = libevdev_get_name(evdev) ? libevdev_get_name(evdev) : "",
                       .bus = static_cast<std::uint16_t>(libevdev_get_id_bustype(evdev)),
                       .vendor = static_cast<std::uint16_t>(libevdev_get_id_vendor(evdev)),
                       .product = static_cast<std::uint16_t>(libevdev_get_id_product(evdev)),
                       .version = static_cast<std::uint16_t>(libevdev_get_id_version(evdev)),
                       .uniq = libevdev_get_uniq(evdev) ? libevdev_get_uniq(evdev) : "",
                       .dmiModalias = QuirkDevices::dmiModalias(),
                       .deviceTreeCompatible = QuirkDevices::deviceTreeCompatible()};
    if (traits.udev) {
        const DeviceTraits::UdevTags& tags = *traits.udev;
        for (const auto& [tagged, type] : {std::pair{tags.mouse, "mouse"}, std::pair{tags.touchpad, "touchpad"},
                                           std::pair{tags.touchscreen, "touchscreen"}, std::pair{tags.tablet, "tablet"},
                                           std::pair{tags.keyboard, "keyboard"}, std::pair{tags.joystick, "joystick"}}) {
            if (tagged)
                device.udevTypes.emplace_back(type);
        }
    }
    return device;
}

void restoreFuzz(libevdev* evdev, const DeviceTraits& traits)
{
    const std::array<std::int32_t, ABS_CNT> fuzz =
        TouchpadStart::fuzzForCopy(EvdevTouchpadNode(evdev), traits.fuzzKeptByUdev);
    for (unsigned code = 0; code < fuzz.size(); ++code) {
        if (fuzz[code] > 0)
            libevdev_set_abs_fuzz(evdev, code, fuzz[code]);
    }
}

} // namespace

TakenDevice::Opened TakenDevice::open(const std::string& devnode, const DeviceTraits& traits,
                                      DeviceClassifier::Kind kind, const LibinputQuirks& libinputQuirks)
{
    const int fd = ::open(devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {errno == ENOENT || errno == ENODEV ? Probe::gone : Probe::retry, nullptr};

    libevdev* evdev = nullptr;
    if (libevdev_new_from_fd(fd, &evdev) < 0) {
        ::close(fd);
        return {Probe::gone, nullptr};
    }
    const auto giveUp = [&](Probe probe) {
        libevdev_free(evdev);
        ::close(fd);
        return Opened{probe, nullptr};
    };
    // Frame times on the clock that coasting and held lifts are timed with.
    libevdev_set_clock_id(evdev, CLOCK_MONOTONIC);
    // Worked out before the grab: while the device is grabbed and has no copy
    // yet, what it sends waits.
    const DeviceQuirks quirks = libinputQuirks.forDevice(quirkDeviceOf(evdev, traits));
    const WheelReading wheelReading = WheelReading::fromQuirks(quirks);
    std::optional<FingerRules> fingerRules;
    if (kind == DeviceClassifier::Kind::touchpad) {
        const EvdevTouchpadNode pad(evdev);
        const bool external =
            TouchpadStart::isExternal(pad, traits.udev ? traits.udev->integration : std::string(), quirks);
        fingerRules = TouchpadStart::fingerRules(pad, external, quirks);
    }
    // Anything down (a button, a key of a mouse with keys, or a finger on a
    // touchpad) would stay down for the system once the copy takes over, since
    // the copy never saw it go down. Looked at before the grab: a release once
    // the grab holds reaches only Brisko, even when the take then gives up, and
    // the desktop, which saw the press, would hold the button for good. And
    // again after it, so that a press in between cannot slip past. Only a press
    // and its release both between the two looks, microseconds apart, could
    // still be missed, and no click is that short.
    if (anythingDown(fd))
        return giveUp(Probe::retry);
    if (libevdev_grab(evdev, LIBEVDEV_GRAB) < 0)
        return giveUp(Probe::retry);
    if (anythingDown(fd)) {
        libevdev_grab(evdev, LIBEVDEV_UNGRAB);
        return giveUp(Probe::retry);
    }

    // The copy's physical path carries the mark; uinput takes it only before
    // the device is created, on Brisko's own handle.
    const char* phys = libevdev_get_phys(evdev);
    const std::string markedPhys = std::string(DeviceClassifier::copyPhysPrefix) + (phys ? phys : "");
    libevdev_set_phys(evdev, markedPhys.c_str());
    if (fingerRules)
        restoreFuzz(evdev, traits);
    const int uinput = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
    libevdev_uinput* clone = nullptr;
    if (uinput < 0 || ::ioctl(uinput, UI_SET_PHYS, markedPhys.c_str()) < 0
        || libevdev_uinput_create_from_device(evdev, uinput, &clone) < 0) {
        if (uinput >= 0)
            ::close(uinput);
        libevdev_grab(evdev, LIBEVDEV_UNGRAB);
        return giveUp(Probe::retry);
    }
    return {Probe::taken, std::unique_ptr<TakenDevice>(
                              new TakenDevice(fd, devnode, evdev, uinput, clone, wheelReading, fingerRules))};
}

TakenDevice::TakenDevice(int fd, std::string devnode, libevdev* evdev, int uinput, libevdev_uinput* clone,
                         const WheelReading& wheelReading, const std::optional<FingerRules>& fingerRules)
    : fd_(fd)
    , devnode_(std::move(devnode))
    , evdev_(evdev)
    , uinput_(uinput)
    , clone_(clone)
    , cloneDevnode_(libevdev_uinput_get_devnode(clone) ? libevdev_uinput_get_devnode(clone) : "")
    , wheelReading_(wheelReading)
    , source_(evdev)
    , forwarder_(libevdev_uinput_get_fd(clone))
    , touchpad_(fingerRules
                    ? TouchpadStart::forwarder(libevdev_uinput_get_fd(clone), EvdevTouchpadNode(evdev), *fingerRules)
                    : nullptr)
{
    struct stat opened {};
    if (::fstat(fd_, &opened) == 0) {
        rdev = opened.st_rdev;
        inode = opened.st_ino;
    }
}

bool TakenDevice::isNodeOf(const struct stat& node) const
{
    return node.st_rdev == rdev && node.st_ino == inode;
}

void TakenDevice::releaseGrab()
{
    ::ioctl(fd_, EVIOCGRAB, 0);
}

std::vector<std::string> TakenDevice::releaseHeldOnCopy()
{
    std::vector<std::string> released;
    // The copy's own node knows what the system was told is down.
    const int copy = ::open(cloneDevnode_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (copy < 0)
        return released;
    const std::optional<KeyState> state = keysDown(copy);
    // Fingers a touchpad's copy shows would stay on the pad for the desktop
    // just as keys stay down: every touch ends first.
    const std::vector<int> touching = touchedSlots(copy, libevdev_get_num_slots(evdev_));
    ::close(copy);
    if (!state)
        return released;
    if (!touching.empty()) {
        std::vector<input_event> lifts;
        for (const int slot : touching) {
            lifts.push_back({{}, EV_ABS, ABS_MT_SLOT, slot});
            lifts.push_back({{}, EV_ABS, ABS_MT_TRACKING_ID, -1});
        }
        lifts.push_back({{}, EV_SYN, SYN_REPORT, 0});
        const auto bytes = static_cast<ssize_t>(lifts.size() * sizeof(input_event));
        if (::write(libevdev_uinput_get_fd(clone_), lifts.data(), static_cast<std::size_t>(bytes)) == bytes)
            released.push_back(std::to_string(touching.size()) + " touch(es)");
    }
    for (unsigned code = 0; code < KEY_CNT; ++code) {
        if (!isDown(*state, code))
            continue;
        const input_event up[2] = {{{}, EV_KEY, static_cast<std::uint16_t>(code), 0}, {{}, EV_SYN, SYN_REPORT, 0}};
        if (::write(libevdev_uinput_get_fd(clone_), up, sizeof up) == static_cast<ssize_t>(sizeof up)) {
            const char* name = libevdev_event_code_get_name(EV_KEY, code);
            released.emplace_back(name ? name : std::to_string(code));
        }
    }
    return released;
}

TakenDevice::~TakenDevice()
{
    releaseGrab();
    libevdev_uinput_destroy(clone_);
    ::close(uinput_);
    libevdev_free(evdev_);
    ::close(fd_);
}
