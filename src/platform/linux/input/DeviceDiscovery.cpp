#include "platform/linux/input/DeviceDiscovery.h"

#include <algorithm>
#include <dirent.h>
#include <optional>
#include <string_view>
#include <utility>
#include <sys/stat.h>

namespace {

// Event numbers are reused: a node is the same device only while its inode is.
std::string nodeIdentity(const std::string& node)
{
    struct stat info {};
    if (::stat(node.c_str(), &info) != 0)
        return {};
    return node + ':' + std::to_string(info.st_rdev) + ':' + std::to_string(info.st_ino);
}

} // namespace

DeviceDiscovery::DeviceDiscovery(std::string folder, std::string sysfs)
    : inputDirectory(std::move(folder))
    , sysRoot(std::move(sysfs))
{
}

std::vector<std::string> DeviceDiscovery::eventNodes() const
{
    std::vector<std::string> nodes;
    DIR* dir = ::opendir(inputDirectory.c_str());
    if (!dir)
        return nodes;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::string_view(entry->d_name).starts_with("event"))
            nodes.push_back(inputDirectory + '/' + entry->d_name);
    }
    ::closedir(dir);
    return nodes;
}

std::vector<DeviceDiscovery::Found> DeviceDiscovery::scan(const std::vector<std::string>& known)
{
    std::vector<std::pair<std::string, std::string>> present; // node, identity
    for (std::string& node : eventNodes()) {
        std::string identity = nodeIdentity(node);
        present.emplace_back(std::move(node), std::move(identity));
    }
    std::set<std::string> stillIgnored;
    {
        const std::lock_guard guard(ignoredLock);
        for (const auto& [node, identity] : present) {
            if (ignoredNodes.contains(identity))
                stillIgnored.insert(identity);
        }
        ignoredNodes = stillIgnored;
    }
    std::vector<Found> found;
    for (const auto& [node, identity] : present) {
        if (std::find(known.begin(), known.end(), node) != known.end() || stillIgnored.contains(identity))
            continue;
        const std::optional<DeviceTraits> traits =
            DeviceTraits::fromSysfs(sysRoot, node.substr(node.find_last_of('/') + 1));
        // Left for udev's word, the arrival that follows: until udev is done
        // its database may still correct the kind, and on a touchpad the fuzz
        // that libinput's rule moves into a property can be gone from the
        // kernel before the property is there (systemd 257 runs the rule's
        // programs first), and a copy made then would lose it.
        if (traits && traits->udevPending)
            continue;
        const DeviceClassifier::Kind kind = traits ? DeviceClassifier::classify(*traits) : DeviceClassifier::Kind::other;
        if (!traits || !DeviceClassifier::isTaken(kind)) {
            const std::lock_guard guard(ignoredLock);
            ignoredNodes.insert(identity);
            continue;
        }
        found.push_back({node, *traits, kind});
    }
    return found;
}

bool DeviceDiscovery::anyUnknown(const std::vector<std::string>& nodes, const std::vector<std::string>& ours) const
{
    const std::lock_guard guard(ignoredLock);
    return std::any_of(nodes.begin(), nodes.end(), [&](const std::string& node) {
        return std::find(ours.begin(), ours.end(), node) == ours.end() && !ignoredNodes.contains(nodeIdentity(node));
    });
}
