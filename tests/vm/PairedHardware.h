#pragma once

#include "GuestDevices.h"

// The devices of a laptop and a tablet that libinput pairs with each other,
// with the figures their kernel drivers give the real ones (as libinput's own
// test suite records them).
namespace PairedHardware {

// A ThinkPad T440's clickpad (psmouse, Synaptics protocol): the trackpoint's
// three buttons are the top strip of the pad (INPUT_PROP_TOPBUTTONPAD).
GuestDevices::Description thinkpadClickpad();
// Its TrackPoint, on the pad's pass-through port.
GuestDevices::Description trackPoint();
// The laptop's own keyboard on the i8042 controller (atkbd).
GuestDevices::Description atKeyboard();
// The ACPI lid (button driver).
GuestDevices::Description lidSwitch();
// thinkpad_acpi's hotkeys, which carry a convertible's tablet-mode switch.
GuestDevices::Description thinkpadExtraButtons();

} // namespace PairedHardware
