/*
 * Looks up input event nodes in udev and turns them into plain values that outlive the udev
 * objects they were read from. Every lookup goes through the one context made at construction, and
 * each device reference is held by a smart pointer that releases it on every return path. The
 * candidate list is built by enumerating event nodes and running each through the same identity
 * lookup that serves a single node, then adding the classifier's verdict and udev's state.
 */
#include "platform/linux/copies/UdevInputNodes.h"

#include "platform/linux/input/DeviceClassifier.h"
#include "platform/linux/input/DeviceTraits.h"

#include <libudev.h>

namespace {

using Device = std::unique_ptr<udev_device, decltype(&udev_device_unref)>;

Device eventNode(udev* context, const std::string& node)
{
    // A failed lookup gives a null pointer, for which unique_ptr never calls the deleter, so
    // callers need only test the result.
    return {udev_device_new_from_subsystem_sysname(context, "input", node.c_str()), udev_device_unref};
}

std::string attribute(udev_device* device, const char* name)
{
    // libudev keeps ownership of this string, so it is copied out before the device is released. A
    // missing attribute becomes empty text, so two devices that both lack it compare equal there.
    const char* value = udev_device_get_sysattr_value(device, name);
    return value ? value : "";
}

// Brisko takes the device, by the classifier that decides what it grabs.
bool taken(const std::string& node)
{
    const std::optional<DeviceTraits> traits = DeviceTraits::fromSysfs("/sys", node);
    // Unreadable traits count as not taken. A node whose traits carry the copy mark classifies as
    // brisko, so it gets false here yet still stays in the candidate list.
    return traits && DeviceClassifier::isTaken(DeviceClassifier::classify(*traits));
}

} // namespace

UdevInputNodes::UdevInputNodes()
    : context(udev_new())
{
}

UdevInputNodes::~UdevInputNodes()
{
    if (context)
        udev_unref(context);
}

std::optional<CopyOriginal::Identity> UdevInputNodes::identity(const std::string& node) const
{
    const Device device = eventNode(context, node);
    // The parent is owned by the node's device and goes with it.
    udev_device* input = device ? udev_device_get_parent_with_subsystem_devtype(device.get(), "input", nullptr)
                                : nullptr;
    if (!input)
        return std::nullopt;
    return CopyOriginal::Identity{.name = attribute(input, "name"),
                                  .phys = attribute(input, "phys"),
                                  .bus = attribute(input, "id/bustype"),
                                  .vendor = attribute(input, "id/vendor"),
                                  .product = attribute(input, "id/product"),
                                  .version = attribute(input, "id/version")};
}

std::vector<CopyOriginal::Candidate> UdevInputNodes::candidates(const std::string& except) const
{
    std::vector<CopyOriginal::Candidate> found;
    const std::unique_ptr<udev_enumerate, decltype(&udev_enumerate_unref)> enumerate(udev_enumerate_new(context),
                                                                                      udev_enumerate_unref);
    // Subsystem and name must both match: "event*" admits event4 but not its parent input device
    // or a mouse0 node. Any failure yields an empty list.
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "input") < 0
        || udev_enumerate_add_match_sysname(enumerate.get(), "event*") < 0
        || udev_enumerate_scan_devices(enumerate.get()) < 0)
        return found;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        const Device device(udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)), udev_device_unref);
        const char* sysname = device ? udev_device_get_sysname(device.get()) : nullptr;
        if (!sysname || sysname == except)
            continue;
        // A node that vanished since the scan has no identity and is skipped.
        const std::optional<CopyOriginal::Identity> said = identity(sysname);
        if (!said)
            continue;
        // Only a positive answer counts as initialized; zero means not yet, and a negative one is
        // an error.
        found.push_back({.node = sysname,
                         .identity = *said,
                         .taken = taken(sysname),
                         .initialized = udev_device_get_is_initialized(device.get()) > 0});
    }
    return found;
}

std::vector<CarriedProperties::Property> UdevInputNodes::properties(const std::string& node) const
{
    std::vector<CarriedProperties::Property> all;
    const Device device = eventNode(context, node);
    if (!device)
        return all;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device.get()))
    {
        const char* value = udev_list_entry_get_value(entry);
        all.emplace_back(udev_list_entry_get_name(entry), value ? value : "");
    }
    return all;
}
