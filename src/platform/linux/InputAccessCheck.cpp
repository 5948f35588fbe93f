#include "platform/linux/InputAccessCheck.h"

#include "platform/linux/WheelDevice.h"

#include <dirent.h>
#include <fstream>
#include <linux/input.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

std::string readLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

} // namespace

bool InputAccessCheck::hasBit(const std::string& bitmask, unsigned bit)
{
    // Words of the machine's long, most significant first.
    std::vector<std::string> words;
    std::istringstream stream(bitmask);
    for (std::string word; stream >> word;)
        words.push_back(word);
    constexpr unsigned bitsPerWord = sizeof(long) * 8;
    const std::size_t index = bit / bitsPerWord;
    if (index >= words.size())
        return false;
    try {
        const unsigned long value = std::stoul(words[words.size() - 1 - index], nullptr, 16);
        return (value >> (bit % bitsPerWord)) & 1UL;
    } catch (const std::exception&) {
        return false;
    }
}

bool InputAccessCheck::isTrusted(const std::string& devRoot, const std::string& sysRoot)
{
    if (::access((devRoot + "/uinput").c_str(), W_OK) != 0)
        return false;

    const std::string classFolder = sysRoot + "/class/input";
    DIR* dir = ::opendir(classFolder.c_str());
    if (!dir)
        return true;
    bool readable = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.starts_with("event"))
            continue;
        // Brisko's own copies of the mice are its to read already.
        if (readLine(classFolder + '/' + name + "/device/phys").starts_with(WheelDevices::clonePhysPrefix))
            continue;
        const std::string capabilities = classFolder + '/' + name + "/device/capabilities/";
        const std::string rel = readLine(capabilities + "rel");
        const bool wheel = hasBit(rel, REL_HWHEEL) || hasBit(rel, REL_HWHEEL_HI_RES);
        if (!wheel || hasBit(readLine(capabilities + "abs"), ABS_MT_POSITION_X))
            continue;
        if (::access((devRoot + "/input/" + name).c_str(), R_OK) != 0) {
            readable = false;
            break;
        }
    }
    ::closedir(dir);
    return readable;
}
