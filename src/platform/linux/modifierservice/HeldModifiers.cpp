#include "platform/linux/modifierservice/HeldModifiers.h"

#include "platform/linux/modifiers/ModifierReply.h"

#include <array>
#include <utility>

namespace {

bool down(const HeldModifiers::KeyState& keys, unsigned code)
{
    return (keys[code / HeldModifiers::longBits] >> (code % HeldModifiers::longBits)) & 1UL;
}

// Both keys of each pair. Right Alt is AltGr in most layouts other than US
// English, which no editor reads as Alt; but the service cannot tell the
// layout, and the two mistakes differ: counting AltGr leaves an AltGr-held
// scroll unscrubbed, while missing Alt would send an arrow key that combines
// with it (Alt+Left moves a strip in Blender). Caps Lock is a lock, not held.
constexpr std::array<std::pair<unsigned, std::uint8_t>, 8> modifierKeys{{
    {KEY_LEFTSHIFT, ModifierReply::shift},
    {KEY_RIGHTSHIFT, ModifierReply::shift},
    {KEY_LEFTCTRL, ModifierReply::control},
    {KEY_RIGHTCTRL, ModifierReply::control},
    {KEY_LEFTALT, ModifierReply::alt},
    {KEY_RIGHTALT, ModifierReply::alt},
    {KEY_LEFTMETA, ModifierReply::super},
    {KEY_RIGHTMETA, ModifierReply::super},
}};

} // namespace

namespace HeldModifiers {

std::uint8_t fromKeyState(const KeyState& keys)
{
    std::uint8_t held = 0;
    for (const auto& [code, bit] : modifierKeys)
        if (down(keys, code))
            held |= bit;
    return held;
}

} // namespace HeldModifiers
