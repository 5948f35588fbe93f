#include "PairedHardware.h"

namespace PairedHardware {

using GuestDevices::Description;

Description thinkpadClickpad()
{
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
    keyboard.keys.insert(keyboard.keys.end(),
                         {KEY_102ND, KEY_F11, KEY_F12, KEY_KPENTER, KEY_RIGHTCTRL, KEY_KPSLASH, KEY_SYSRQ,
                          KEY_RIGHTALT, KEY_HOME, KEY_UP, KEY_PAGEUP, KEY_LEFT, KEY_RIGHT, KEY_END, KEY_DOWN,
                          KEY_PAGEDOWN, KEY_INSERT, KEY_DELETE, KEY_MUTE, KEY_VOLUMEDOWN, KEY_VOLUMEUP, KEY_POWER,
                          KEY_PAUSE, KEY_LEFTMETA, KEY_RIGHTMETA, KEY_COMPOSE, KEY_SLEEP, KEY_WAKEUP});
    return keyboard;
}

Description lidSwitch()
{
    return {.name = "Lid Switch",
            .bus = BUS_HOST,
            .vendor = 0x0000,
            .product = 0x0005,
            .phys = "PNP0C0D/button/input0",
            .switches = {SW_LID}};
}

Description thinkpadExtraButtons()
{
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

Description intuosPen()
{
    return {.name = "Wacom Intuos5 touch M Pen",
            .vendor = 0x056a,
            .product = 0x0027,
            .phys = "usb-0000:00:14.0-2/input0",
            .keys = {BTN_0, BTN_1, BTN_2, BTN_3, BTN_4, BTN_5, BTN_6, BTN_7, BTN_8, BTN_LEFT, BTN_RIGHT,
                     BTN_MIDDLE, BTN_SIDE, BTN_EXTRA, BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_TOOL_BRUSH,
                     BTN_TOOL_PENCIL, BTN_TOOL_AIRBRUSH, BTN_TOOL_MOUSE, BTN_TOOL_LENS, BTN_TOUCH, BTN_STYLUS,
                     BTN_STYLUS2},
            .relativeAxes = {REL_WHEEL},
            .miscCodes = {MSC_SERIAL},
            .absoluteAxes = {{ABS_X, 0, 44704, 200, 4}, {ABS_Y, 0, 27940, 200, 4}, {ABS_Z, -900, 899},
                             {ABS_THROTTLE, -1023, 1023}, {ABS_WHEEL, 0, 1023}, {ABS_PRESSURE, 0, 2047},
                             {ABS_DISTANCE, 0, 63}, {ABS_TILT_X, 0, 127}, {ABS_TILT_Y, 0, 127}, {ABS_MISC, 0, 0}},
            .properties = {INPUT_PROP_POINTER}};
}

Description intuosFinger()
{
    return {.name = "Wacom Intuos5 touch M Finger",
            .vendor = 0x056a,
            .product = 0x0027,
            .phys = "usb-0000:00:14.0-2/input1",
            .keys = {BTN_TOOL_FINGER, BTN_TOOL_QUINTTAP, BTN_TOUCH, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP,
                     BTN_TOOL_QUADTAP},
            .absoluteAxes = {{ABS_X, 0, 4096, 18}, {ABS_Y, 0, 4096, 29}, {ABS_MT_SLOT, 0, 15},
                             {ABS_MT_TOUCH_MAJOR, 0, 4096}, {ABS_MT_TOUCH_MINOR, 0, 4096},
                             {ABS_MT_POSITION_X, 0, 4096, 18}, {ABS_MT_POSITION_Y, 0, 4096, 29},
                             {ABS_MT_TRACKING_ID, 0, 65535}},
            .properties = {INPUT_PROP_POINTER}};
}

} // namespace PairedHardware
