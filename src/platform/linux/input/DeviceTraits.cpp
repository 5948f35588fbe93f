#include "platform/linux/input/DeviceTraits.h"

#include <libudev.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

std::string readLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// udev's verdicts and kept fuzz, once udev has seen the device; a tree that is
// not the system's own (or a system without udev) has none.
void readUdev(const std::string& syspath, DeviceTraits& traits)
{
    // One context a thread for its life: making one reads udev's
    // configuration, and the access check asks for every device every two
    // seconds. libudev objects are not to be shared between threads.
    thread_local const std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), udev_unref);
    if (!context)
        return;
    const std::unique_ptr<udev_device, decltype(&udev_device_unref)> device(
        udev_device_new_from_syspath(context.get(), syspath.c_str()), udev_device_unref);
    if (!device)
        return;
    if (!udev_device_get_is_initialized(device.get())) {
        // udevd's control socket: the daemon runs, and the device's turn comes.
        traits.udevPending = ::access("/run/udev/control", F_OK) == 0;
        return;
    }
    const auto tag = [&](const char* property) {
        const char* value = udev_device_get_property_value(device.get(), property);
        return value && std::string_view(value) == "1";
    };
    traits.udev = DeviceTraits::UdevTags{
        .mouse = tag("ID_INPUT_MOUSE"),
        .keyboard = tag("ID_INPUT_KEYBOARD"),
        .touchpad = tag("ID_INPUT_TOUCHPAD"),
        .touchscreen = tag("ID_INPUT_TOUCHSCREEN"),
        .tablet = tag("ID_INPUT_TABLET"),
        .joystick = tag("ID_INPUT_JOYSTICK"),
    };
    const char* ignore = udev_device_get_property_value(device.get(), "LIBINPUT_IGNORE_DEVICE");
    traits.udev->ignoredByDesktop = ignore && std::string_view(ignore) != "0";
    for (const char* property : {"ID_INTEGRATION", "ID_INPUT_TOUCHPAD_INTEGRATION"}) {
        if (const char* value = udev_device_get_property_value(device.get(), property)) {
            traits.udev->integration = value;
            break;
        }
    }
    for (std::size_t code = 0; code < traits.fuzzKeptByUdev.size(); ++code) {
        std::array<char, 20> property{};
        std::snprintf(property.data(), property.size(), "LIBINPUT_FUZZ_%02zx", code);
        if (const char* value = udev_device_get_property_value(device.get(), property.data()))
            traits.fuzzKeptByUdev[code] = static_cast<std::int32_t>(std::strtol(value, nullptr, 10));
    }
}

} // namespace

template <std::size_t Bits>
std::bitset<Bits> parseCapabilities(const std::string& text)
{
    std::vector<unsigned long> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) {
        std::size_t used = 0;
        try {
            words.push_back(std::stoul(word, &used, 16));
        } catch (const std::exception&) {
            return {};
        }
        if (used != word.size())
            return {};
    }
    std::bitset<Bits> bits;
    constexpr std::size_t bitsPerWord = sizeof(unsigned long) * 8;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const unsigned long word = words[words.size() - 1 - index];
        for (std::size_t bit = 0; bit < bitsPerWord && index * bitsPerWord + bit < Bits; ++bit) {
            if ((word >> bit) & 1UL)
                bits.set(index * bitsPerWord + bit);
        }
    }
    return bits;
}

template std::bitset<KEY_CNT> parseCapabilities<KEY_CNT>(const std::string&);
template std::bitset<REL_CNT> parseCapabilities<REL_CNT>(const std::string&);
template std::bitset<ABS_CNT> parseCapabilities<ABS_CNT>(const std::string&);
template std::bitset<INPUT_PROP_CNT> parseCapabilities<INPUT_PROP_CNT>(const std::string&);

std::optional<DeviceTraits> DeviceTraits::fromSysfs(const std::string& sysRoot, const std::string& eventName)
{
    const std::string device = sysRoot + "/class/input/" + eventName + "/device/";
    std::ifstream name(device + "name");
    if (!name)
        return std::nullopt;
    DeviceTraits traits;
    std::getline(name, traits.name);
    traits.phys = readLine(device + "phys");
    traits.keys = parseCapabilities<KEY_CNT>(readLine(device + "capabilities/key"));
    traits.relativeAxes = parseCapabilities<REL_CNT>(readLine(device + "capabilities/rel"));
    traits.absoluteAxes = parseCapabilities<ABS_CNT>(readLine(device + "capabilities/abs"));
    traits.properties = parseCapabilities<INPUT_PROP_CNT>(readLine(device + "properties"));
    readUdev(sysRoot + "/class/input/" + eventName, traits);
    return traits;
}
