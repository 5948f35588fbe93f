#pragma once

#include <string>

// Commands the guest's drivers run through the shell.
namespace GuestShell {
// Whether the command succeeded.
bool run(const std::string& command);
// What the command printed on its standard output.
std::string output(const std::string& command);
} // namespace GuestShell
