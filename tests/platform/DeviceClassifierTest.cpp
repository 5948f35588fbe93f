// Real devices' capability sets, as their kernels list them, and what Brisko
// makes of each: only pointers with a horizontal wheel and touchpads with
// multi-touch slots are taken.

#include "platform/linux/input/DeviceClassifier.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using Kind = DeviceClassifier::Kind;

// The lists hold event code numbers, not bit masks; traits() turns them into bits. Axes and
// properties may be left out, so a mouse needs only its keys and relative axes.
struct Capabilities {
    std::initializer_list<unsigned> keys;
    std::initializer_list<unsigned> rel;
    std::initializer_list<unsigned> abs = {};
    std::initializer_list<unsigned> props = {};
};

// Builds a device from its lists. The default path is a plain USB one without Brisko's mark, so a
// row that is about the path has to give its own. The udev tags stay at their defaults until
// withUdev() sets them.
DeviceTraits traits(const char* name, const Capabilities& caps, const char* phys = "usb-0000:00:14.0-2/input0")
{
    DeviceTraits t;
    t.name = name;
    t.phys = phys;
    for (unsigned key : caps.keys)
        t.keys.set(key);
    for (unsigned axis : caps.rel)
        t.relativeAxes.set(axis);
    for (unsigned axis : caps.abs)
        t.absoluteAxes.set(axis);
    // Properties can matter as much as axes: the touchscreen and the I2C clickpad below list the
    // same absolute axes, but one has INPUT_PROP_DIRECT and the other INPUT_PROP_POINTER.
    for (unsigned prop : caps.props)
        t.properties.set(prop);
    return t;
}

// A device with a full keyboard's keys on top of what its lists say. The one row that uses it also
// has buttons, X, Y and both wheels, and must still be a keyboard: a horizontal wheel alone
// doesn't make a pointer to take.
DeviceTraits keyboardKeysAnd(const char* name, std::initializer_list<unsigned> extraKeys, const Capabilities& caps)
{
    DeviceTraits t = traits(name, caps);
    // Both ends are included. The range stops at 248, below the mouse buttons, which start with
    // BTN_LEFT at 272, so buttons have to come in through extraKeys.
    for (unsigned key = KEY_ESC; key <= KEY_MICMUTE; ++key)
        t.keys.set(key);
    for (unsigned key : extraKeys)
        t.keys.set(key);
    return t;
}

// Replaces the whole set of tags on its own copy of the traits. Rows name just the tags they set,
// and the others keep their defaults.
DeviceTraits withUdev(DeviceTraits t, DeviceTraits::UdevTags tags)
{
    t.udev = tags;
    return t;
}

// Several rows share this set and differ in path, tags or name. As it is, it makes a wheelPointer,
// so where such a row expects another kind, the path or the tags must have decided it.
const Capabilities wheelMouse{{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA, BTN_FORWARD, BTN_BACK, BTN_TASK},
                              {REL_X, REL_Y, REL_HWHEEL, REL_WHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES}};

// The kernel's synaptics driver in its multi-touch mode.
const Capabilities slottedPad{{BTN_LEFT, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP, BTN_TOUCH},
                              {},
                              {ABS_X, ABS_Y, ABS_PRESSURE, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y,
                               ABS_MT_TRACKING_ID},
                              {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD}};

// Takes a normal set of capabilities and then claims all absolute axes.
DeviceTraits everyAxis(const char* name, const Capabilities& caps)
{
    DeviceTraits t = traits(name, caps);
    // Without an argument, set() turns on every bit, ABS_MT_SLOT among them. A slot axis listed
    // along with everything else proves nothing, so slottedPad, a touchpad in its own row, must
    // come out as slotlessTouchpad here.
    t.absoluteAxes.set();
    return t;
}

// One device and the kind it must be given; `what` is printed when a check fails.
struct Row {
    const char* what;
    DeviceTraits device;
    Kind kind;
};

// Besides single devices, the rows fix which sign wins when several apply. Brisko's path beats the
// slots, the joystick tag beats both the touchpad tag and a horizontal wheel, the touchpad tag
// beats the tablet tag on a touch surface, and ignoredByDesktop beats the mouse and touchpad tags.
// A change to the order of checks in classify() should show up here.
TEST(DeviceClassifier, TakesOnlyPointersWithAHorizontalWheelAndTouchpadsWithSlots)
{
    const std::vector<Row> rows{
        {"wheel mouse with high-resolution wheels", traits("Logitech MX Master 3S", wheelMouse), Kind::wheelPointer},
        {"mouse without a horizontal wheel",
         traits("Logitech M100", {{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}, {REL_X, REL_Y, REL_WHEEL, REL_WHEEL_HI_RES}}),
         Kind::pointer},
        {"receiver's consumer-control node with AC Pan",
         traits("Logitech USB Receiver Consumer Control",
                {{KEY_MUTE, KEY_VOLUMEDOWN, KEY_VOLUMEUP, KEY_NEXTSONG, KEY_PLAYPAUSE, KEY_PREVIOUSSONG, KEY_CALC,
                  KEY_MAIL, KEY_HOMEPAGE},
                 {REL_HWHEEL, REL_HWHEEL_HI_RES},
                 {ABS_VOLUME}}),
         Kind::consumerControl},
        {"keyboard with a built-in touchpad on one node",
         keyboardKeysAnd("Logitech K400 Plus", {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE},
                         {{}, {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL}}),
         Kind::keyboard},
        {"trackball with a tilt wheel",
         traits("Logitech MX Ergo", {{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA},
                                     {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES}}),
         Kind::wheelPointer},
        {"touchscreen",
         traits("ELAN Touchscreen",
                {{BTN_TOUCH}, {}, {ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID},
                 {INPUT_PROP_DIRECT}}),
         Kind::touchscreen},
        {"game pad",
         traits("Microsoft X-Box 360 pad",
                {{BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE},
                 {},
                 {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y}}),
         Kind::joystick},
        {"PS/2 clickpad with slots",
         traits("SynPS/2 Synaptics TouchPad", slottedPad, "isa0060/serio1/input0"), Kind::touchpad},
        {"I2C clickpad with two slots",
         traits("DLL0704:01 06CB:76AD Touchpad",
                {{BTN_LEFT, BTN_TOOL_FINGER, BTN_TOUCH, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP},
                 {},
                 {ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID},
                 {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD}},
                "i2c-DLL0704:01"),
         Kind::touchpad},
        {"Bluetooth trackpad, as udev tags it",
         withUdev(traits("Apple Wireless Trackpad",
                         {{BTN_LEFT, BTN_TOOL_FINGER, BTN_TOOL_QUINTTAP, BTN_TOUCH, BTN_TOOL_DOUBLETAP,
                           BTN_TOOL_TRIPLETAP, BTN_TOOL_QUADTAP},
                          {},
                          {ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_TOUCH_MAJOR, ABS_MT_TOUCH_MINOR, ABS_MT_ORIENTATION,
                           ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID},
                          {INPUT_PROP_BUTTONPAD}},
                         "00:1a:7d:da:71:13"),
                  {.touchpad = true}),
         Kind::touchpad},
        {"single-touch pad: udev calls it a touchpad, but no two fingers can be followed",
         withUdev(traits("AlpsPS/2 ALPS GlidePoint",
                         {{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_TOOL_FINGER, BTN_TOUCH, BTN_TOOL_DOUBLETAP},
                          {},
                          {ABS_X, ABS_Y, ABS_PRESSURE}},
                         "isa0060/serio1/input0"),
                  {.touchpad = true}),
         Kind::slotlessTouchpad},
        {"multi-touch pad without slots (the older protocol)",
         traits("FSPPS/2 Sentelic FingerSensingPad",
                {{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP},
                 {},
                 {ABS_X, ABS_Y, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}},
                "isa0060/serio1/input0"),
         Kind::slotlessTouchpad},
        {"pad that lists every axis, slots included (fake multi-touch)", everyAxis("Fake MT Pad", slottedPad),
         Kind::slotlessTouchpad},
        {"Brisko's copy of a touchpad",
         traits("SynPS/2 Synaptics TouchPad", slottedPad, "brisko-clone/isa0060/serio1/input0"), Kind::brisko},
        {"touch surface that udev also calls a joystick",
         withUdev(traits("Wireless Controller Touchpad", slottedPad), {.touchpad = true, .joystick = true}),
         Kind::joystick},
        {"pen tablet",
         traits("Wacom Intuos S Pen", {{BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_STYLUS, BTN_STYLUS2, BTN_TOUCH},
                                       {},
                                       {ABS_X, ABS_Y, ABS_PRESSURE, ABS_DISTANCE},
                                       {INPUT_PROP_POINTER}}),
         Kind::tablet},
        // libwacom's rules tag every node of a pen tablet a tablet, and its
        // touch surface a touchpad as well: libinput makes a touchpad of that.
        {"pen tablet's touch surface, as libwacom's rules tag it",
         withUdev(traits("Wacom Intuos5 touch M Finger",
                         {{BTN_TOOL_FINGER, BTN_TOOL_QUINTTAP, BTN_TOUCH, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP,
                           BTN_TOOL_QUADTAP},
                          {},
                          {ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_TOUCH_MAJOR, ABS_MT_TOUCH_MINOR, ABS_MT_POSITION_X,
                           ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID},
                          {INPUT_PROP_POINTER}}),
                  {.touchpad = true, .tablet = true}),
         Kind::touchpad},
        {"pen tablet's pen, as libwacom's rules tag it",
         withUdev(traits("Wacom Intuos5 touch M Pen", {{BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_STYLUS, BTN_STYLUS2, BTN_TOUCH,
                                                        BTN_LEFT, BTN_RIGHT, BTN_MIDDLE},
                                                       {REL_WHEEL},
                                                       {ABS_X, ABS_Y, ABS_PRESSURE, ABS_DISTANCE, ABS_WHEEL},
                                                       {INPUT_PROP_POINTER}}),
                  {.mouse = true, .tablet = true}),
         Kind::tablet},
        {"Brisko's copy of a mouse", traits("Logitech MX Master 3S", wheelMouse, "brisko-clone/usb-0000:00:14.0-2"),
         Kind::brisko},
        {"Brisko's frame keyboard", traits("Brisko frame keys", {{KEY_LEFT, KEY_RIGHT, KEY_PAGEUP, KEY_PAGEDOWN}, {}}),
         Kind::brisko},
        {"udev's hardware database has the last word",
         withUdev(traits("Thrustmaster T.16000M", wheelMouse), {.joystick = true}), Kind::joystick},
        {"udev calls it a mouse", withUdev(traits("Kensington Expert Wireless TB", wheelMouse), {.mouse = true}),
         Kind::wheelPointer},
        // LIBINPUT_IGNORE_DEVICE: the desktop never sees these, and a copy
        // would bring them back.
        {"wheel mouse the user told the desktop to ignore",
         withUdev(traits("Logitech MX Master 3S", wheelMouse), {.mouse = true, .ignoredByDesktop = true}),
         Kind::ignored},
        {"game pad's touch surface a vendor rule hides from the desktop",
         withUdev(traits("Sony Interactive Entertainment DualSense Wireless Controller Touchpad", slottedPad),
                  {.touchpad = true, .ignoredByDesktop = true}),
         Kind::ignored},
    };
    for (const Row& row : rows) {
        // Kinds are compared by name so that a failure prints words instead of numbers. Making one
        // side a std::string has the text compared, not addresses.
        EXPECT_EQ(DeviceClassifier::name(DeviceClassifier::classify(row.device)), std::string(DeviceClassifier::name(row.kind)))
            << row.what;
        // What is expected comes from the row, not from the classifier's answer, so isTaken() is
        // checked on its own: a plain pointer or a slotlessTouchpad is recognised but still left
        // alone.
        EXPECT_EQ(DeviceClassifier::isTaken(DeviceClassifier::classify(row.device)),
                  row.kind == Kind::wheelPointer || row.kind == Kind::touchpad)
            << row.what;
    }
}

// The texts are hexadecimal, and a bit's position is the event code. Text that can't be read must
// give an empty set instead of a partial one.
TEST(DeviceTraits, ReadsSysfsCapabilityBitmasks)
{
    // 0x1943 has bits 0, 1, 6, 8, 11 and 12: X, Y, both wheels and their high-resolution forms.
    // REL_HWHEEL is bit 6.
    EXPECT_TRUE(parseCapabilities<REL_CNT>("1943").test(REL_HWHEEL));
    // REL_HWHEEL_HI_RES is bit 12, the leading 1 of 0x1943.
    EXPECT_TRUE(parseCapabilities<REL_CNT>("1943").test(REL_HWHEEL_HI_RES));
    // 0x103 has bits 0, 1 and 8: X, Y and the vertical wheel, so bit 6 is clear.
    EXPECT_FALSE(parseCapabilities<REL_CNT>("103").test(REL_HWHEEL));
    // ABS_MT_POSITION_X is bit 53, far beyond 32 bits, so the word has to be read at its full
    // 64-bit width. It lies in the second 6 from the left, which holds bits 53 and 54.
    EXPECT_TRUE(parseCapabilities<ABS_CNT>("660800011000003").test(ABS_MT_POSITION_X));
    // Key words are listed most significant first: BTN_LEFT is bit 272.
    EXPECT_TRUE(parseCapabilities<KEY_CNT>("1f0000 0 0 0 0").test(BTN_LEFT));
    // The first of the five 64-bit words starts at bit 256, and 0x1f0000 has bits 16 to 20, which
    // makes 272 to 276. KEY_ESC is bit 1 and belongs to the last word, which is 0.
    EXPECT_FALSE(parseCapabilities<KEY_CNT>("1f0000 0 0 0 0").test(KEY_ESC));
    // Empty text is no error, just a device without such capabilities.
    EXPECT_TRUE(parseCapabilities<REL_CNT>("").none());
    EXPECT_TRUE(parseCapabilities<REL_CNT>("zz").none());
    // A bad character in the middle voids the whole text. Keeping the 19 before it would set bits
    // 0, 3 and 4 and give the device axes it never listed.
    EXPECT_TRUE(parseCapabilities<REL_CNT>("19x3").none());
}

} // namespace
