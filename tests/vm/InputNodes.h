#pragma once

#include <string>

// Event nodes as the kernel sees them.
namespace InputNodes {
// The node's name in sysfs ("event4" of "/dev/input/event4").
std::string sysname(const std::string& devnode);
// The event node of the copy Brisko made of the newest device named `name`,
// or nothing while there is none.
std::string copyOf(const std::string& name);
// The event node of the newest device named `name` that is not a copy.
std::string original(const std::string& name);
// Whether someone holds the node grabbed: a grab of our own fails then. A free
// node is let go at once.
bool isGrabbed(const std::string& node);
// What the node still shows as down (the slots with a touch, the pad's button,
// BTN_TOUCH and BTN_TOOL_*), empty when nothing is: once the hand is off the
// pad, anything here is stuck, and the desktop's next gesture starts with it.
std::string stillDown(const std::string& node);
} // namespace InputNodes
