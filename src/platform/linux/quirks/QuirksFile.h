#pragma once

#include "platform/linux/quirks/QuirkSection.h"

#include <filesystem>
#include <string>
#include <vector>

// One quirks file, read line by line as libinput reads it.
namespace QuirksFile {

// Appends the file's sections to `sections` and returns "" when libinput
// would take the file; otherwise returns why it would refuse it ("path:line:
// what"). A file that is not there is taken, with no sections, as libinput
// takes a missing local override.
std::string read(const std::filesystem::path& path, std::vector<QuirkSection>& sections);

} // namespace QuirksFile
