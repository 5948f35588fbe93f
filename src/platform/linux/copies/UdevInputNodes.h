#pragma once

#include "platform/linux/copies/CarriedProperties.h"
#include "platform/linux/copies/CopyOriginal.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct udev;

// The system's input event nodes as udev knows them: what each says of itself
// (from its input device's sysfs attributes, read through libudev) and the
// properties udev gave it. One thread; nodes are named by their kernel name
// ("event4"), never by a path.
class UdevInputNodes {
public:
    UdevInputNodes();
    ~UdevInputNodes();
    UdevInputNodes(const UdevInputNodes&) = delete;
    UdevInputNodes& operator=(const UdevInputNodes&) = delete;

    bool ready() const { return context != nullptr; }
    // Nothing when the node is gone or has no input device above it.
    std::optional<CopyOriginal::Identity> identity(const std::string& node) const;
    // Every event node but `except`, as a possible original.
    std::vector<CopyOriginal::Candidate> candidates(const std::string& except) const;
    std::vector<CarriedProperties::Property> properties(const std::string& node) const;

private:
    udev* context = nullptr;
};
