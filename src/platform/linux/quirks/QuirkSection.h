#pragma once

#include "platform/linux/quirks/QuirkMatch.h"
#include "platform/linux/quirks/QuirkSetting.h"

#include <vector>

// One [Section] of a quirks file: what it matches, and the settings it gives
// a matching device, in the order of its lines.
struct QuirkSection {
    QuirkMatch match;
    std::vector<QuirkSetting> settings;
};
