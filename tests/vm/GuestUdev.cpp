/*
 * Looks up a device node through libudev and reads its properties and tags. Each query gets its
 * own udev_device from device() and releases it on return, so no answer is cached between calls;
 * only the udev context is shared. A node that udev cannot find gives an empty map, an empty
 * string or false.
 */
#include "GuestUdev.h"

#include "InputNodes.h"

// The ID_BUS rules match only while it is empty, so a bus already set stays. The last two literals
// have no newline between them because they form one rule.
const char* const GuestUdev::parentRules =
    R"(SUBSYSTEM=="input", KERNEL=="event*", ENV{ID_BUS}=="", ATTRS{phys}=="usb-*", ENV{ID_BUS}="usb")"
    "\n"
    R"(SUBSYSTEM=="input", KERNEL=="event*", ENV{ID_BUS}=="", ATTRS{phys}=="isa0060/serio*", ENV{ID_BUS}="i8042")"
    "\n"
    R"(SUBSYSTEM=="input", KERNEL=="event*", ENV{ID_BUS}=="", ATTRS{phys}=="rmi4-*", ENV{ID_BUS}="rmi")"
    "\n"
    R"(SUBSYSTEM=="input", KERNEL=="event*", ENV{ID_INPUT_MOUSE}=="1", ATTRS{phys}=="isa0060/serio*", )"
    R"(IMPORT{builtin}="hwdb 'mouse:ps2::name:$attr{device/name}:'")"
    "\n";

GuestUdev::Device GuestUdev::device(const std::string& devnode) const
{
    const std::string sysname = InputNodes::sysname(devnode);
    return {udev_device_new_from_subsystem_sysname(context.get(), sysname == "uinput" ? "misc" : "input",
                                                   sysname.c_str()),
            udev_device_unref};
}

std::map<std::string, std::string> GuestUdev::properties(const std::string& devnode) const
{
    std::map<std::string, std::string> all;
    const Device found = device(devnode);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, found ? udev_device_get_properties_list_entry(found.get()) : nullptr)
    {
        const char* value = udev_list_entry_get_value(entry);
        // A null value is stored as an empty string, since a std::string must not be assigned from
        // null.
        all[udev_list_entry_get_name(entry)] = value ? value : "";
    }
    return all;
}

std::string GuestUdev::property(const std::string& devnode, const char* name) const
{
    const Device found = device(devnode);
    const char* value = found ? udev_device_get_property_value(found.get(), name) : nullptr;
    return value ? value : "";
}

bool GuestUdev::tagged(const std::string& devnode, const char* tag) const
{
    const Device found = device(devnode);
    return found && udev_device_has_tag(found.get(), tag);
}

bool GuestUdev::taggedNow(const std::string& devnode, const char* tag) const
{
    const Device found = device(devnode);
    return found && udev_device_has_current_tag(found.get(), tag);
}
