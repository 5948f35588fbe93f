#pragma once

#include <string>

// Event nodes as the kernel and the X server see them.
namespace InputNodes {
// The event node of the copy Brisko made of the device named `name`.
std::string copyOf(const std::string& name);
// Whether the X server has the node open.
bool openedByServer(const std::string& devnode);
// The event node of the device named `name` that is not a copy.
std::string original(const std::string& name);
} // namespace InputNodes
