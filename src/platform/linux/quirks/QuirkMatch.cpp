#include "platform/linux/quirks/QuirkMatch.h"

#include "platform/linux/quirks/QuirkValues.h"

#include <linux/input.h>

#include <algorithm>
#include <array>
#include <fnmatch.h>

namespace {

struct BusName {
    std::string_view name;
    std::uint16_t bus;
};

// The buses a section can name; a device on any other bus matches no
// section that names one.
constexpr std::array<BusName, 6> busNames{{{"usb", BUS_USB},
                                           {"bluetooth", BUS_BLUETOOTH},
                                           {"ps2", BUS_I8042},
                                           {"rmi", BUS_RMI},
                                           {"i2c", BUS_I2C},
                                           {"spi", BUS_SPI}}};

constexpr std::array<std::string_view, 7> udevTypes{"touchpad", "mouse",  "pointingstick", "keyboard",
                                                    "joystick", "tablet", "tablet-pad"};

// A section's value, unless the section already has one for this key.
template <typename T>
bool setOnce(std::optional<T>& slot, std::optional<T> value)
{
    if (slot || !value)
        return false;
    slot = std::move(value);
    return true;
}

bool globMatches(const std::optional<std::string>& pattern, const std::string& text)
{
    return !pattern || ::fnmatch(pattern->c_str(), text.c_str(), 0) == 0;
}

std::optional<std::vector<std::uint16_t>> productList(std::string_view value)
{
    std::vector<std::uint16_t> products;
    for (const std::string_view piece : QuirkValues::split(value, ';')) {
        const std::optional<std::uint16_t> product = QuirkValues::hexId(piece);
        if (!product)
            return std::nullopt;
        products.push_back(*product);
    }
    return products;
}

} // namespace

bool QuirkMatch::add(std::string_view key, std::string_view value)
{
    if (key == "MatchName")
        return setOnce(name_, std::optional<std::string>(value));
    if (key == "MatchUniq")
        return setOnce(uniq_, std::optional<std::string>(value));
    if (key == "MatchBus") {
        const auto* found =
            std::find_if(busNames.begin(), busNames.end(), [&](const BusName& b) { return b.name == value; });
        return setOnce(bus_, found == busNames.end() ? std::nullopt : std::optional(found->bus));
    }
    if (key == "MatchVendor")
        return setOnce(vendor_, QuirkValues::hexId(value));
    if (key == "MatchProduct")
        return setOnce(products_, productList(value));
    if (key == "MatchVersion")
        return setOnce(version_, QuirkValues::hexId(value));
    if (key == "MatchDMIModalias")
        return value.starts_with("dmi:") && setOnce(dmi_, std::optional<std::string>(value));
    if (key == "MatchUdevType") {
        const bool known = std::find(udevTypes.begin(), udevTypes.end(), value) != udevTypes.end();
        return known && setOnce(udevType_, std::optional<std::string>(value));
    }
    if (key == "MatchDeviceTree")
        return setOnce(deviceTree_, std::optional<std::string>(value));
    return false;
}

bool QuirkMatch::empty() const
{
    return !name_ && !uniq_ && !bus_ && !vendor_ && !products_ && !version_ && !dmi_ && !udevType_ && !deviceTree_;
}

bool QuirkMatch::matches(const QuirkDevice& device) const
{
    const auto hasUdevType = [&](const std::string& type) {
        return std::find(device.udevTypes.begin(), device.udevTypes.end(), type) != device.udevTypes.end();
    };
    // libinput has no device tree string on a machine without one, and then
    // no MatchDeviceTree, not even "*", matches.
    const bool deviceTreeMatches =
        !deviceTree_ || (!device.deviceTreeCompatible.empty() && globMatches(deviceTree_, device.deviceTreeCompatible));
    // Nor does a MatchUniq line match a device without a unique id.
    const bool uniqMatches = !uniq_ || (!device.uniq.empty() && globMatches(uniq_, device.uniq));
    return globMatches(name_, device.name) && uniqMatches && (!bus_ || *bus_ == device.bus)
           && (!vendor_ || *vendor_ == device.vendor)
           && (!products_ || std::find(products_->begin(), products_->end(), device.product) != products_->end())
           && (!version_ || *version_ == device.version) && globMatches(dmi_, device.dmiModalias)
           && (!udevType_ || hasUdevType(*udevType_)) && deviceTreeMatches;
}
