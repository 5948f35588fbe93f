#include "platform/linux/access/InputAccessCheck.h"

#include "platform/linux/input/DeviceClassifier.h"

#include <dirent.h>
#include <unistd.h>

bool InputAccessCheck::isTrusted(const std::string& devRoot, const std::string& sysRoot)
{
    if (::access((devRoot + "/uinput").c_str(), W_OK) != 0)
        return false;

    DIR* dir = ::opendir((sysRoot + "/class/input").c_str());
    if (!dir)
        return true;
    bool readable = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.starts_with("event"))
            continue;
        const std::optional<DeviceTraits> traits = DeviceTraits::fromSysfs(sysRoot, name);
        if (!traits || !DeviceClassifier::isTaken(DeviceClassifier::classify(*traits)))
            continue;
        if (::access((devRoot + "/input/" + name).c_str(), R_OK) != 0) {
            readable = false;
            break;
        }
    }
    ::closedir(dir);
    return readable;
}
