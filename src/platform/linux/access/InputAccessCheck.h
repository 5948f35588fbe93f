#pragma once

#include <string>

// Whether this process may do Brisko's work: /dev/uinput writable, and every
// device that Brisko takes (DeviceClassifier) readable; nothing else is asked
// for, so a keyboard or a receiver's media-key node that stays unreadable, as
// the access rule leaves it, never holds Brisko back. Reads capabilities from
// sysfs, so no device is opened.
namespace InputAccessCheck {

bool isTrusted(const std::string& devRoot = "/dev", const std::string& sysRoot = "/sys");

} // namespace InputAccessCheck
