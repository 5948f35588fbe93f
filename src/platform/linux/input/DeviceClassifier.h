#pragma once

#include "platform/linux/input/DeviceTraits.h"

#include <string_view>

// The one place that decides which input devices Brisko takes: the grab, the
// input-access check and the udev rule that grants access all follow it.
namespace DeviceClassifier {

enum class Kind {
    wheelPointer,     // a mouse or trackball with a horizontal wheel: taken
    pointer,          // a pointer without one: nothing to scrub
    keyboard,         // never: its keys would run through Brisko
    consumerControl,  // a receiver's media-key node, often with "AC Pan" (REL_HWHEEL)
    touchpad,         // with multi-touch slots, so two fingers can be told apart: taken
    slotlessTouchpad, // single-touch, or multi-touch without slots: no two fingers to follow
    touchscreen,
    tablet,
    joystick,
    brisko,           // Brisko's own frame keyboard and copies
    ignored,          // marked for the desktop to leave alone: a copy would bring it back
    other,
};

Kind classify(const DeviceTraits& traits);
// Whether a device with this name and physical path is Brisko's own.
bool isOwn(std::string_view name, std::string_view phys);
bool isTaken(Kind kind);
const char* name(Kind kind);

// Marks of Brisko's own devices: the frame keyboard by its name, copies (which
// keep their original's name and ids) by the start of their physical path.
inline constexpr const char* ownNamePrefix = "Brisko";
inline constexpr const char* copyPhysPrefix = "brisko-clone/";

} // namespace DeviceClassifier
