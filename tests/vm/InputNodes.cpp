#include "InputNodes.h"

#include <filesystem>
#include <fstream>

namespace InputNodes {

namespace {

std::string firstLine(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The node of the first device named `name` whose physical path does or does
// not start with Brisko's mark for copies.
std::string find(const std::string& name, bool copy)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", error)) {
        const std::string node = entry.path().filename();
        if (!node.starts_with("event"))
            continue;
        const std::filesystem::path device = entry.path() / "device";
        if (firstLine(device / "name") != name)
            continue;
        if (firstLine(device / "phys").starts_with("brisko-clone/") == copy)
            return "/dev/input/" + node;
    }
    return {};
}

} // namespace

std::string copyOf(const std::string& name)
{
    return find(name, true);
}

std::string original(const std::string& name)
{
    return find(name, false);
}

bool openedByServer(const std::string& devnode)
{
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        if (firstLine(process.path() / "comm") != "Xorg")
            continue;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", error)) {
            if (std::filesystem::read_symlink(fd.path(), error) == devnode)
                return true;
        }
    }
    return false;
}

} // namespace InputNodes
