#include "InputNodes.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/input.h>
#include <optional>
#include <vector>
#include <sys/ioctl.h>
#include <unistd.h>

namespace InputNodes {

std::string sysname(const std::string& devnode)
{
    return devnode.substr(devnode.rfind('/') + 1);
}

namespace {

struct Node {
    std::string devnode;
    int inputNumber = -1; // the kernel numbers devices in the order they appear
};

// A file that is missing or cannot be read gives an empty string, so a device without a physical
// path counts as no copy.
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
        // The device link resolves to a directory such as input12, and the digits after the first
        // five letters give 12. A name of another form gives -1, which loses to any numbered
        // device.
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
    // With the source at input7 and the copy at input9 the copy's node is returned. Once the
    // source comes back as input12, the copy at input9 no longer counts.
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

std::string InputNodes::stillDown(const std::string& node)
{
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "unreadable";
    std::string down;
    const auto add = [&](const std::string& what) { down += (down.empty() ? "" : " ") + what; };
    input_absinfo slots{};
    // The maximum is the highest slot index, not a count: a maximum of 4 means five slots, and
    // with the leading code the request holds six integers.
    if (::ioctl(fd, EVIOCGABS(ABS_MT_SLOT), &slots) == 0) {
        // EVIOCGMTSLOTS fills a code followed by one value a slot.
        std::vector<std::int32_t> request(static_cast<std::size_t>(std::max(slots.maximum, 0)) + 2);
        request[0] = ABS_MT_TRACKING_ID;
        if (::ioctl(fd, EVIOCGMTSLOTS(request.size() * sizeof(std::int32_t)), request.data()) >= 0) {
            for (std::size_t slot = 1; slot < request.size(); ++slot) {
                // An empty slot has the tracking id -1. Element 0 holds the code, so element 1 is
                // slot 0.
                if (request[slot] >= 0)
                    add("slot " + std::to_string(slot - 1) + " (tracking id " + std::to_string(request[slot]) + ")");
            }
        }
    }
    // The kernel fills one bit for each key code: BTN_LEFT is 272, found in byte 34 at bit 0.
    std::vector<unsigned char> keys(KEY_CNT / 8 + 1);
    if (::ioctl(fd, EVIOCGKEY(keys.size()), keys.data()) >= 0) {
        for (const auto& [code, name] : {std::pair{BTN_LEFT, "BTN_LEFT"}, std::pair{BTN_TOUCH, "BTN_TOUCH"},
                                         std::pair{BTN_TOOL_FINGER, "BTN_TOOL_FINGER"},
                                         std::pair{BTN_TOOL_DOUBLETAP, "BTN_TOOL_DOUBLETAP"},
                                         std::pair{BTN_TOOL_TRIPLETAP, "BTN_TOOL_TRIPLETAP"},
                                         std::pair{BTN_TOOL_QUADTAP, "BTN_TOOL_QUADTAP"},
                                         std::pair{BTN_TOOL_QUINTTAP, "BTN_TOOL_QUINTTAP"}}) {
            if ((keys[code / 8] >> (code % 8)) & 1)
                add(name);
        }
    }
    ::close(fd);
    return down;
}
