#pragma once

#include "GuestDevices.h"

#include <istream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Real devices written down as figures (devices/litest-devices.txt, whose
// header describes the format): what uinput needs to make each one, and what
// udev and libinput's quirks add to it on a real system.
namespace DeviceCatalog {

using Setting = std::pair<std::string, std::string>; // KEY, VALUE

struct Entry {
    std::string shortName;
    std::string deviceClass; // touchpad, mouse, trackball, pointingstick, absolute-pointer
    GuestDevices::Description description;
    std::vector<Setting> udevProperties;
    std::vector<Setting> quirks;
};

// A line the reader cannot take, with its number (from 1).
class ParseError : public std::runtime_error {
public:
    ParseError(int line, const std::string& what);
    int line() const { return line_; }

private:
    int line_;
};

// Every entry of the text, in its order; throws ParseError at the first line
// that is not of the format, and for an entry without a name or ids.
std::vector<Entry> read(std::istream& text);

} // namespace DeviceCatalog
