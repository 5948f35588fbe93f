#pragma once

#include "platform/linux/quirks/QuirkSetting.h"

#include <optional>
#include <string_view>
#include <vector>

// The ';'-separated lists of AttrEventCode* and AttrInputProp*. With
// `signedEntries` each entry starts with + or - (AttrEventCode, AttrInputProp);
// without, as libinput 1.22's *Disable and *Enable keys have them, each entry
// reads as taken away. Nothing when libinput would refuse the list.
namespace EventCodeLists {

// Entries: EV_ABS (the whole type), ABS_X and the other names libinput looks
// up, or EV_KEY:0x110 (a type and a code in hex); at most 32.
std::optional<std::vector<CodeToggle>> eventCodes(std::string_view text, bool signedEntries);

// Entries: INPUT_PROP_BUTTONPAD and the like, or a number in hex; at most INPUT_PROP_CNT.
std::optional<std::vector<PropertyToggle>> inputProperties(std::string_view text, bool signedEntries);

} // namespace EventCodeLists
