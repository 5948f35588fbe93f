#pragma once

#include <string>

// Whether this process may do Brisko's work: /dev/uinput writable, and every
// pointer with a horizontal wheel readable (touchpads are never taken and
// Brisko's own copies are Brisko's, so neither counts). Reads device
// capabilities from sysfs, so no device is opened.
namespace InputAccessCheck {

bool isTrusted(const std::string& devRoot = "/dev", const std::string& sysRoot = "/sys");

// A sysfs capability bitmask ("1943", or words "0 1943") has bit `bit` set.
bool hasBit(const std::string& bitmask, unsigned bit);

} // namespace InputAccessCheck
