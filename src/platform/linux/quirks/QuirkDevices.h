#pragma once

#include <string>

// The parts of a QuirkDevice that are the machine's, not the device's.
namespace QuirkDevices {

// The firmware's DMI modalias ("dmi:bvn…:svnLENOVO:…"); "dmi:*", as libinput
// has it, where the kernel gives none.
std::string dmiModalias(const std::string& sysRoot = "/sys");

// The first string of the device tree's compatible list ("pine64,pinebook-pro");
// empty on machines without a device tree.
std::string deviceTreeCompatible(const std::string& sysRoot = "/sys");

} // namespace QuirkDevices
