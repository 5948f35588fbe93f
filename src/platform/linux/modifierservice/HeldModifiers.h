#pragma once

#include <cstddef>
#include <cstdint>
#include <linux/input-event-codes.h>

// Which of Shift, Control, Alt and Super a keyboard's key state holds, as
// ModifierReply's bits. The state is EVIOCGKEY's bitmap of keys down.
namespace HeldModifiers {

inline constexpr std::size_t longBits = sizeof(unsigned long) * 8;
inline constexpr std::size_t stateLongs = (KEY_MAX + longBits) / longBits;

using KeyState = unsigned long[stateLongs];

std::uint8_t fromKeyState(const KeyState& keys);

} // namespace HeldModifiers
