#pragma once

#include "platform/linux/quirks/DeviceQuirks.h"
#include "platform/linux/quirks/QuirkDevice.h"
#include "platform/linux/quirks/QuirkSection.h"

#include <string>
#include <vector>

// libinput's quirks files, read once, asked about each device as it is taken.
class LibinputQuirks {
public:
    // Reads every *.quirks file of `dataDirectory` (libinput's: /usr/share/libinput) in name order and then
    // `overrideFile` (/etc/libinput/local-overrides.quirks), as libinput does. A file libinput would refuse makes
    // libinput drop every quirk: then so does this (and says so through `problem()`).
    static LibinputQuirks load(const std::string& dataDirectory, const std::string& overrideFile);
    // The system's own: libinput's data directory (try /usr/share/libinput, then /usr/local/share/libinput) and /etc/libinput/local-overrides.quirks.
    static LibinputQuirks loadSystem();

    DeviceQuirks forDevice(const QuirkDevice& device) const;
    const std::string& problem() const; // empty when every file was read

private:
    std::vector<QuirkSection> sections_;
    std::string problem_;
};
