#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

// The names libinput accepts for event types, codes and input properties: it
// asks libevdev, whose tables are made from the kernel's header, as ours is
// (see this room's CMakeLists.txt for the names left out).
namespace EventCodeNames {

// EV_ABS and the other EV_ names.
std::optional<std::uint16_t> type(std::string_view name);

// A code by the name libinput looks up, with the type its prefix stands for:
// KEY_ and BTN_ (EV_KEY), ABS_, REL_ and SW_; no other prefix.
std::optional<std::pair<std::uint16_t, std::uint16_t>> code(std::string_view name);

// INPUT_PROP_BUTTONPAD and the other INPUT_PROP_ names.
std::optional<std::uint16_t> property(std::string_view name);

} // namespace EventCodeNames
