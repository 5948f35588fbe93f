#include "InputNodes.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/input.h>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace InputNodes {

namespace {

struct Node {
    std::string devnode;
    int inputNumber = -1; // the kernel numbers devices in the order they appear
};

std::string firstLine(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The newest device named `name` whose physical path does or does not start
// with Brisko's mark for copies.
std::optional<Node> newest(const std::string& name, bool copy)
{
    std::optional<Node> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", error)) {
        const std::string node = entry.path().filename();
        if (!node.starts_with("event"))
            continue;
        const std::filesystem::path device = entry.path() / "device";
        if (firstLine(device / "name") != name || firstLine(device / "phys").starts_with("brisko-clone/") != copy)
            continue;
        const std::string input = std::filesystem::canonical(device, error).filename();
        const int number = input.starts_with("input") ? std::stoi(input.substr(5)) : -1;
        if (!found || number > found->inputNumber)
            found = Node{"/dev/input/" + node, number};
    }
    return found;
}

} // namespace

std::string copyOf(const std::string& name)
{
    const std::optional<Node> source = newest(name, false);
    const std::optional<Node> copy = newest(name, true);
    // A copy older than its source is what is left of a device unplugged.
    return source && copy && copy->inputNumber > source->inputNumber ? copy->devnode : std::string();
}

std::string original(const std::string& name)
{
    const std::optional<Node> source = newest(name, false);
    return source ? source->devnode : std::string();
}

} // namespace InputNodes

bool InputNodes::isGrabbed(const std::string& node)
{
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::ioctl(fd, EVIOCGRAB, 1) == 0;
    if (free)
        ::ioctl(fd, EVIOCGRAB, 0);
    ::close(fd);
    return !free;
}
