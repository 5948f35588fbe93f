#pragma once

#include <linux/input.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

// What the system says about one input device: its name, physical path and
// capabilities as the kernel lists them in sysfs (readable without opening the
// device), and udev's verdicts when udev has seen it.
struct DeviceTraits {
    // udev's ID_INPUT_* properties, which its hardware database can override.
    struct UdevTags {
        bool mouse = false;
        bool keyboard = false;
        bool touchpad = false;
        bool touchscreen = false;
        bool tablet = false;
        bool joystick = false;
        // Built in or not ("internal", "external"; empty when udev does not
        // say): newer systemd's ID_INTEGRATION, else the touchpad hwdb's.
        std::string integration;
        // LIBINPUT_IGNORE_DEVICE set to anything but "0", by the user or a
        // vendor's rule: the desktop leaves the device alone.
        bool ignoredByDesktop = false;
    };

    std::string name;
    std::string phys;
    std::bitset<KEY_CNT> keys;
    std::bitset<REL_CNT> relativeAxes;
    std::bitset<ABS_CNT> absoluteAxes;
    std::bitset<INPUT_PROP_CNT> properties;
    std::optional<UdevTags> udev;
    // udev runs here and has not finished with the device yet: its verdicts
    // and kept fuzz are still to come.
    bool udevPending = false;
    // The kernel's fuzz of each absolute axis where libinput's udev rule moved
    // it into a property (LIBINPUT_FUZZ_<code>) and set the kernel's to zero.
    std::array<std::int32_t, ABS_CNT> fuzzKeptByUdev{};

    // Reads /sys/class/input/EVENT under `sysRoot` ("event3"); nothing when the
    // device is gone.
    static std::optional<DeviceTraits> fromSysfs(const std::string& sysRoot, const std::string& eventName);
};

// A sysfs capability bitmask: words of the machine's long in hexadecimal, most
// significant first ("1943", "10000 0 0 0 0"). Malformed text reads as no bits.
template <std::size_t Bits>
std::bitset<Bits> parseCapabilities(const std::string& text);

extern template std::bitset<KEY_CNT> parseCapabilities<KEY_CNT>(const std::string&);
extern template std::bitset<REL_CNT> parseCapabilities<REL_CNT>(const std::string&);
extern template std::bitset<ABS_CNT> parseCapabilities<ABS_CNT>(const std::string&);
extern template std::bitset<INPUT_PROP_CNT> parseCapabilities<INPUT_PROP_CNT>(const std::string&);
