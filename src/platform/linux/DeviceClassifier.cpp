#include "platform/linux/DeviceClassifier.h"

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
    // Before anything that points: a keyboard with a built-in touchpad or
    // trackpoint on one node is still a keyboard.
    if (tags.keyboard)
        return Kind::keyboard;
    if (tags.touchscreen)
        return Kind::touchscreen;
    if (tags.tablet)
        return Kind::tablet;
    if (tags.touchpad)
        return Kind::touchpad;
    if (tags.joystick)
        return Kind::joystick;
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
    return kind == Kind::wheelPointer;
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
    case Kind::touchscreen:
        return "touchscreen";
    case Kind::tablet:
        return "tablet";
    case Kind::joystick:
        return "joystick";
    case Kind::brisko:
        return "Brisko's own";
    case Kind::other:
        break;
    }
    return "other";
}

} // namespace DeviceClassifier
