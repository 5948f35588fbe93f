#include "platform/linux/input/DeviceClassifier.h"

namespace DeviceClassifier {

namespace {

// udev's own test: a keyboard has every key from Escape through D (codes 1 to
// 31); a node with only some keys is media keys or buttons.
bool hasKeyboardKeys(const DeviceTraits& traits)
{
    for (unsigned code = KEY_ESC; code <= KEY_D; ++code) {
        if (!traits.keys.test(code))
            return false;
    }
    return true;
}

bool hasHorizontalWheel(const DeviceTraits& traits)
{
    return traits.relativeAxes.test(REL_HWHEEL) || traits.relativeAxes.test(REL_HWHEEL_HI_RES);
}

// Two fingers are told apart only through slots. A device that also lists the
// code just below ABS_MT_SLOT claims every axis there is: libevdev and libinput
// call that fake multi-touch and ignore its slots, and so does Brisko.
bool hasTouchSlots(const DeviceTraits& traits)
{
    return traits.absoluteAxes.test(ABS_MT_SLOT) && !traits.absoluteAxes.test(ABS_MT_SLOT - 1)
        && traits.absoluteAxes.test(ABS_MT_POSITION_X);
}

// What udev would say, from the capabilities alone: for a system without udev,
// or a device it has not seen yet.
DeviceTraits::UdevTags fromCapabilities(const DeviceTraits& traits)
{
    const bool direct = traits.properties.test(INPUT_PROP_DIRECT);
    const bool pen = traits.keys.test(BTN_TOOL_PEN) || traits.keys.test(BTN_STYLUS);
    return {
        .mouse = traits.relativeAxes.test(REL_X) && traits.relativeAxes.test(REL_Y) && traits.keys.test(BTN_LEFT),
        .keyboard = hasKeyboardKeys(traits),
        .touchpad = !direct && traits.absoluteAxes.test(ABS_MT_POSITION_X) && traits.keys.test(BTN_TOOL_FINGER),
        .touchscreen = direct && !pen,
        .tablet = pen,
        .joystick = traits.keys.test(BTN_JOYSTICK) || traits.keys.test(BTN_GAMEPAD),
    };
}

} // namespace

Kind classify(const DeviceTraits& traits)
{
    if (isOwn(traits.name, traits.phys))
        return Kind::brisko;
    // udev's verdict where it has one, since the rule that grants access reads
    // the same; its hardware database may correct what the capabilities say.
    const DeviceTraits::UdevTags tags = traits.udev.value_or(fromCapabilities(traits));
    if (tags.ignoredByDesktop)
        return Kind::ignored;
    // Before anything that points: a keyboard with a built-in touchpad or
    // trackpoint on one node is still a keyboard.
    if (tags.keyboard)
        return Kind::keyboard;
    if (tags.touchscreen)
        return Kind::touchscreen;
    // libwacom's rules tag a pen tablet's touch surface a tablet as well as a
    // touchpad, and libinput makes a touchpad of it.
    if (tags.tablet && !tags.touchpad)
        return Kind::tablet;
    // Before the touchpad: whatever udev also calls a joystick, the access rule
    // never grants, so neither may the grab take it.
    if (tags.joystick)
        return Kind::joystick;
    if (tags.touchpad)
        return hasTouchSlots(traits) ? Kind::touchpad : Kind::slotlessTouchpad;
    if (tags.mouse)
        return hasHorizontalWheel(traits) ? Kind::wheelPointer : Kind::pointer;
    if (hasHorizontalWheel(traits))
        return Kind::consumerControl;
    return Kind::other;
}

bool isOwn(std::string_view name, std::string_view phys)
{
    return name.starts_with(ownNamePrefix) || phys.starts_with(copyPhysPrefix);
}

bool isTaken(Kind kind)
{
    return kind == Kind::wheelPointer || kind == Kind::touchpad;
}

const char* name(Kind kind)
{
    switch (kind) {
    case Kind::wheelPointer:
        return "wheel pointer";
    case Kind::pointer:
        return "pointer";
    case Kind::keyboard:
        return "keyboard";
    case Kind::consumerControl:
        return "consumer control";
    case Kind::touchpad:
        return "touchpad";
    case Kind::slotlessTouchpad:
        return "touchpad without slots";
    case Kind::touchscreen:
        return "touchscreen";
    case Kind::tablet:
        return "tablet";
    case Kind::joystick:
        return "joystick";
    case Kind::brisko:
        return "Brisko's own";
    case Kind::ignored:
        return "ignored by the desktop";
    case Kind::other:
        break;
    }
    return "other";
}

} // namespace DeviceClassifier
