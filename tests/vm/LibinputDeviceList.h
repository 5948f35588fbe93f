#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// What `libinput list-devices` says of each device: its lines ("Tap-to-click",
// "disabled") in the order printed, keyed by the event node on its Kernel line.
namespace LibinputDeviceList {

using Line = std::pair<std::string, std::string>; // what, the value (trimmed)

std::map<std::string, std::vector<Line>> read(const std::string& output);

} // namespace LibinputDeviceList
