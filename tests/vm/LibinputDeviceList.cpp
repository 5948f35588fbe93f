#include "LibinputDeviceList.h"

#include <sstream>

namespace LibinputDeviceList {

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::map<std::string, std::vector<Line>> read(const std::string& output)
{
    std::map<std::string, std::vector<Line>> devices;
    std::vector<Line> block;
    std::string node;
    const auto close = [&] {
        if (!node.empty())
            devices[node] = std::move(block);
        block.clear();
        node.clear();
    };
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (trimmed(line).empty()) {
            close();
            continue;
        }
        // A value may hold colons ("Device: HID 04b3:3109"), a name never.
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        Line entry{trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1))};
        if (entry.first == "Kernel")
            node = entry.second;
        else
            block.push_back(std::move(entry));
    }
    close();
    return devices;
}

} // namespace LibinputDeviceList
