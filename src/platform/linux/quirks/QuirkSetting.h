#pragma once

#include "platform/linux/quirks/DeviceQuirks.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

// One Model or Attr line of a section, kept until a device matches it.

struct RangeSetting {
    std::optional<QuirkRange> DeviceQuirks::*field;
    QuirkRange value;
};

struct CountSetting {
    std::optional<std::uint32_t> DeviceQuirks::*field;
    std::uint32_t value;
};

struct FlagSetting {
    bool DeviceQuirks::*field;
    bool value;
};

// libinput 1.22's AttrEventCodeDisable and AttrInputPropDisable name what is
// taken away, and a later section's list replaces an earlier one whole. Later
// libinput has AttrEventCode and AttrInputProp instead: each entry says + or -,
// and the lists of all matching sections add up in order, so a later section
// can give back one code of an earlier one's.
struct CodeToggle {
    std::uint16_t type = 0;
    std::uint16_t code = 0; // 0xffff: the type itself
    bool enable = false;
};

struct CodeList {
    std::vector<CodeToggle> toggles;
    bool replacesEarlier = false;
};

struct PropertyToggle {
    std::uint16_t property = 0;
    bool enable = false;
};

struct PropertyList {
    std::vector<PropertyToggle> toggles;
    bool replacesEarlier = false;
};

// std::monostate: a key libinput knows whose value Brisko has no use for.
using QuirkSetting = std::variant<std::monostate, RangeSetting, CountSetting, FlagSetting, CodeList, PropertyList>;
