#pragma once

#include "HidppFirmware.h"
#include "UhidDevice.h"

#include <cstdint>
#include <memory>
#include <vector>

// Real devices as their HID report descriptors describe them, for making
// through uhid, each with the reports it sends. Where each figure comes
// from is said beside it.
namespace HidHardware {

// A mouse that reports its buttons, wheel and tilt in one report.
struct Mouse {
    UhidDevice::Description description;
    // One report: the buttons held (bit 0 left, 1 right, 2 middle), the
    // mouse moved `dx` to the right, and the wheel and its tilt moved by
    // `wheel` and `pan` of the device's own units.
    UhidDevice::Report (*report)(std::uint16_t buttons, int dx, int wheel, int pan);
    // The wheel's units a detent once the host has set its resolution.
    int unitsPerDetent = 1;
    // The mouse's HID++ side, for a Logitech one.
    std::shared_ptr<HidppFirmware> firmware;
};

// The mouse of Microsoft's 2.4GHz Transceiver v9.0 (hid-generic): a wheel
// and a tilt wheel whose Resolution Multiplier the kernel sets to 12.
Mouse microsoftTransceiver();
// Logitech's MX Master 3 over Bluetooth LE (hid-logitech-hidpp), whose
// wheel the kernel switches to high resolution over HID++: 15 units a detent.
Mouse mxMaster3();

// A finger on a touchpad, in the pad's own units.
struct Finger {
    int x = 0;
    int y = 0;
};

// A Windows Precision Touchpad that reports up to three fingers a report.
struct Touchpad {
    UhidDevice::Description description;
    // One report: the fingers on the pad (the first `Finger`s; their order is
    // their contact id), whether its button is down, and the scan time in the
    // pad's units of 100 µs.
    UhidDevice::Report (*report)(const std::vector<Finger>& fingers, bool button, int scanTime);
    int unitsPerMillimetre = 1;
    Finger centre;
};

// The Synaptics clickpad (I2C 06cb:75db) of a Dell laptop (hid-multitouch):
// three fingers, 102 x 62 mm.
Touchpad dellTouchpad();

} // namespace HidHardware
