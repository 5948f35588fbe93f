#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What quirks are matched on.
struct QuirkDevice {
    std::string name;
    std::uint16_t bus = 0, vendor = 0, product = 0, version = 0;
    std::string uniq; // the kernel's unique id (a Bluetooth device's address); empty when it has none
    // udev types the device has (ID_INPUT_MOUSE, _TOUCHPAD, _TOUCHSCREEN, _TABLET, _POINTINGSTICK, _KEYBOARD, _JOYSTICK, _TABLET_PAD)
    std::vector<std::string> udevTypes; // "mouse", "touchpad", "pointingstick", "touchscreen", "tablet", "tablet-pad", "keyboard", "joystick"
                                        // (libinput counts ID_INPUT_KEY as "keyboard" too; no section can ask for "touchscreen")
    std::string dmiModalias;          // /sys/class/dmi/id/modalias
    std::string deviceTreeCompatible; // /sys/firmware/devicetree/base/compatible (first string), may be empty
};
