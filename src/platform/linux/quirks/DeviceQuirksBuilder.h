#pragma once

#include "platform/linux/quirks/DeviceQuirks.h"
#include "platform/linux/quirks/QuirkSetting.h"

#include <vector>

// The quirks of one device from the settings of the sections it matches,
// taken in the order libinput reads them: a later value of an attribute
// replaces an earlier one.
class DeviceQuirksBuilder {
public:
    void add(const QuirkSetting& setting);
    DeviceQuirks result() const;

private:
    DeviceQuirks quirks_;
    std::vector<CodeToggle> replacedCodes_;
    std::vector<CodeToggle> addedCodes_;
    std::vector<PropertyToggle> replacedProperties_;
    std::vector<PropertyToggle> addedProperties_;
};
