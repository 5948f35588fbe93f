#pragma once

#include "platform/linux/input/DeviceClassifier.h"
#include "platform/linux/input/DeviceTraits.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

// Which event nodes in the input folder are devices to take. Each node is
// classified once: one found not to be a device Brisko takes is remembered
// (by its inode, since event numbers are reused) until it goes away. A node
// that a running udev has not finished with is not classified yet.
//
// Threading: scan() on the tap thread; the rest from any thread.
class DeviceDiscovery {
public:
    struct Found {
        std::string node;
        DeviceTraits traits;
        DeviceClassifier::Kind kind;
    };

    // Devices are found in `inputDirectory` and described by `sysRoot`'s
    // class/input (the system's /dev/input and /sys).
    DeviceDiscovery(std::string inputDirectory, std::string sysRoot);

    // The event nodes in the folder, by full path.
    std::vector<std::string> eventNodes() const;
    // The devices to take among the nodes present now, but for the `known` ones.
    std::vector<Found> scan(const std::vector<std::string>& known);
    // Whether any of `nodes` is neither one of `ours` nor known not to be taken.
    bool anyUnknown(const std::vector<std::string>& nodes, const std::vector<std::string>& ours) const;

private:
    const std::string inputDirectory;
    const std::string sysRoot;
    mutable std::mutex ignoredLock;
    std::set<std::string> ignoredNodes; // under ignoredLock
};
