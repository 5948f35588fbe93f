#pragma once

#include <istream>
#include <string>

// The platform a test runs on, as its results name it: the release of the
// test root it runs in (BRISKO_PLATFORM, which enter-platform.sh and
// run-in-vm.sh set), else the machine's own, from its os-release file
// ("debian-12").
std::string testPlatform();

// The same from BRISKO_PLATFORM's value (null when unset) and an os-release
// file: ID and VERSION_ID, or VERSION_CODENAME for a release with no number.
std::string testPlatform(const char* named, std::istream& osRelease);
