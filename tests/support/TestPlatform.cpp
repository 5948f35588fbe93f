#include "TestPlatform.h"

#include <cstdlib>
#include <fstream>
#include <map>

namespace {

// os-release's KEY=VALUE lines, a value quoted or not.
std::map<std::string, std::string> fields(std::istream& in)
{
    std::map<std::string, std::string> found;
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos || line.starts_with('#'))
            continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        found[line.substr(0, equals)] = value;
    }
    return found;
}

} // namespace

std::string testPlatform(const char* named, std::istream& osRelease)
{
    if (named && *named)
        return named;
    std::map<std::string, std::string> release = fields(osRelease);
    const std::string id = release["ID"].empty() ? "linux" : release["ID"];
    const std::string version = release["VERSION_ID"].empty() ? release["VERSION_CODENAME"] : release["VERSION_ID"];
    return version.empty() ? id : id + "-" + version;
}

std::string testPlatform()
{
    std::ifstream osRelease("/etc/os-release");
    return testPlatform(std::getenv("BRISKO_PLATFORM"), osRelease);
}
