/*
 * Builds the identities and capabilities of five laptop input devices, from which the pairing test
 * creates its virtual ones. Each function returns a fresh description by value and shares no
 * state, so they can be called in any order. Fields left out of an initializer keep their
 * defaults. The phys strings matter beyond looks: the test's udev rule matches the "isa0060/serio"
 * and "synaptics-pt/" prefixes to set ID_BUS to i8042.
 */
#include "PairedHardware.h"

namespace PairedHardware {

using GuestDevices::Description;

Description thinkpadClickpad()
{
    // Axes read as code, minimum, maximum and, where given, resolution in units per millimetre:
    // (5112 - 1024) / 42 makes the pad about 97 mm wide. Slots 0 to 1 carry two contacts'
    // positions; the BTN_TOOL keys count up to five fingers. A report every 12500 µs is 80 a
    // second.
    return {.name = "SynPS/2 Synaptics TouchPad",
            .bus = BUS_I8042,
            .vendor = 0x0002,
            .product = 0x0007,
            .version = 0x01b1,
            .phys = "isa0060/serio1/input0",
            .keys = {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOOL_QUINTTAP, BTN_TOUCH, BTN_TOOL_DOUBLETAP,
                     BTN_TOOL_TRIPLETAP, BTN_TOOL_QUADTAP},
            .absoluteAxes = {{ABS_X, 1024, 5112, 42}, {ABS_Y, 2024, 4832, 42}, {ABS_PRESSURE, 0, 255},
                             {ABS_TOOL_WIDTH, 0, 15}, {ABS_MT_SLOT, 0, 1}, {ABS_MT_POSITION_X, 1024, 5112, 42},
                             {ABS_MT_POSITION_Y, 2024, 4832, 42}, {ABS_MT_TRACKING_ID, 0, 65535},
                             {ABS_MT_PRESSURE, 0, 255}},
            .properties = {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD, INPUT_PROP_TOPBUTTONPAD},
            .reportPeriod = std::chrono::microseconds(12500)};
}

Description trackPoint()
{
    return {.name = "TPPS/2 IBM TrackPoint",
            .bus = BUS_I8042,
            .vendor = 0x0002,
            .product = 0x000a,
            .phys = "synaptics-pt/serio0/input0",
            .keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE},
            .relativeAxes = {REL_X, REL_Y},
            .properties = {INPUT_PROP_POINTER, INPUT_PROP_POINTING_STICK}};
}

Description atKeyboard()
{
    Description keyboard{.name = "AT Translated Set 2 keyboard",
                         .bus = BUS_I8042,
                         .vendor = 0x0001,
                         .product = 0x0001,
                         .version = 0xab41,
                         .phys = "isa0060/serio0/input0",
                         .miscCodes = {MSC_SCAN},
                         .autoRepeat = true};
    // Escape through keypad '.', then the laptop's function, navigation and
    // media keys.
    for (std::uint16_t key = KEY_ESC; key <= KEY_KPDOT; ++key)
        keyboard.keys.push_back(key);
    // Listed singly because the codes past KEY_KPDOT (83) have gaps: KEY_102ND is 86, so a longer
    // loop would also claim keys not meant here.
    keyboard.keys.insert(keyboard.keys.end(),
                         {KEY_102ND, KEY_F11, KEY_F12, KEY_KPENTER, KEY_RIGHTCTRL, KEY_KPSLASH, KEY_SYSRQ,
                          KEY_RIGHTALT, KEY_HOME, KEY_UP, KEY_PAGEUP, KEY_LEFT, KEY_RIGHT, KEY_END, KEY_DOWN,
                          KEY_PAGEDOWN, KEY_INSERT, KEY_DELETE, KEY_MUTE, KEY_VOLUMEDOWN, KEY_VOLUMEUP, KEY_POWER,
                          KEY_PAUSE, KEY_LEFTMETA, KEY_RIGHTMETA, KEY_COMPOSE, KEY_SLEEP, KEY_WAKEUP});
    return keyboard;
}

Description lidSwitch()
{
    // SW_LID is the switch the lid case sets to 1 and back to 0.
    return {.name = "Lid Switch",
            .bus = BUS_HOST,
            .vendor = 0x0000,
            .product = 0x0005,
            .phys = "PNP0C0D/button/input0",
            .switches = {SW_LID}};
}

Description thinkpadExtraButtons()
{
    // The tablet-mode case flips only SW_TABLET_MODE.
    return {.name = "ThinkPad Extra Buttons",
            .bus = BUS_HOST,
            .vendor = 0x17aa,
            .product = 0x5054,
            .version = 0x4101,
            .phys = "thinkpad_acpi/input0",
            .keys = {KEY_MUTE, KEY_VOLUMEDOWN, KEY_VOLUMEUP, KEY_SCALE, KEY_SLEEP, KEY_FILE, KEY_PROG1, KEY_COFFEE,
                     KEY_BACK, KEY_CONFIG, KEY_REFRESH, KEY_F20, KEY_F21, KEY_F24, KEY_SUSPEND, KEY_CAMERA,
                     KEY_SEARCH, KEY_BRIGHTNESSDOWN, KEY_BRIGHTNESSUP, KEY_SWITCHVIDEOMODE, KEY_KBDILLUMTOGGLE,
                     KEY_BATTERY, KEY_WLAN, KEY_UNKNOWN, KEY_ZOOM, KEY_FN_F1, KEY_FN_F10, KEY_FN_F11,
                     KEY_VOICECOMMAND, KEY_BRIGHTNESS_MIN},
            .miscCodes = {MSC_SCAN},
            .switches = {SW_RFKILL_ALL, SW_TABLET_MODE}};
}

} // namespace PairedHardware
