#include "platform/linux/copies/CarriedProperties.h"

#include <algorithm>
#include <array>

namespace CarriedProperties {

namespace {

// The node's own identity: the kernel's uevent keys and what udev records of
// the node itself. A copy with its original's would name the original's node,
// links and tags. A copy's UNIQ is Brisko's mark, which libinput's quirks
// match (81-brisko-copies-properties.rules).
constexpr std::array identity{
    std::string_view("ACTION"),     std::string_view("CURRENT_TAGS"), std::string_view("DEVGID"),
    std::string_view("DEVLINKS"),   std::string_view("DEVMODE"),      std::string_view("DEVNAME"),
    std::string_view("DEVPATH"),    std::string_view("DEVTYPE"),      std::string_view("DEVUID"),
    std::string_view("DRIVER"),     std::string_view("MAJOR"),        std::string_view("MINOR"),
    std::string_view("MODALIAS"),   std::string_view("SEQNUM"),       std::string_view("SUBSYSTEM"),
    std::string_view("SYNTH_UUID"), std::string_view("TAGS"),         std::string_view("UNIQ"),
    std::string_view("USEC_INITIALIZED"),
};

// Where a device belongs: logind's seat and the seat's owner, the Wayland
// seat, and the hint that makes libinput leave the device alone. ID_FOR_SEAT
// is built from the path and names the original's place on the bus.
constexpr std::array placement{
    std::string_view("ID_AUTOSEAT"), std::string_view("ID_FOR_SEAT"), std::string_view("ID_SEAT"),
    std::string_view("LIBINPUT_IGNORE_DEVICE"), std::string_view("WL_SEAT"),
};

// ID_PATH*: the original's place on its bus (by-path links, seat names).
// SYSTEMD_*: units that systemd starts for the device. BRISKO_*: Brisko's own
// marks, which the copy sets for itself.
constexpr std::array prefixes{std::string_view("ID_PATH"), std::string_view("SYSTEMD_"),
                              std::string_view("BRISKO_")};

// udev's own reading of a program's output.
constexpr std::size_t outputLimit = 16 * 1024 - 1;

bool isKey(std::string_view key)
{
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// udev takes a line's value from the "=" to its end, without the white space
// around it, and a value in matching quotes without them; it refuses an empty
// one. A value is printed so that udev's reading gives it back unchanged, or
// not at all.
const char* unprintable(std::string_view value)
{
    if (value.empty())
        return "empty";
    if (value.find_first_of("\n\r") != std::string_view::npos || value.find('\0') != std::string_view::npos)
        return "a line break";
    if (isSpace(value.front()) || isSpace(value.back()))
        return "white space at an end";
    return nullptr;
}

std::string line(std::string_view key, std::string_view value)
{
    std::string text(key);
    text += '=';
    // udev would take a leading quote for the start of a quoted value:
    // quotes around it keep it whole.
    const bool quote = value.front() == '"' || value.front() == '\'';
    if (quote)
        text += '\'';
    text += value;
    if (quote)
        text += '\'';
    text += '\n';
    return text;
}

} // namespace

bool carries(std::string_view key)
{
    if (!isKey(key))
        return false;
    const auto is = [key](std::string_view name) { return key == name; };
    if (std::any_of(identity.begin(), identity.end(), is) || std::any_of(placement.begin(), placement.end(), is))
        return false;
    return std::none_of(prefixes.begin(), prefixes.end(), [key](std::string_view p) { return key.starts_with(p); });
}

Import render(const std::vector<Property>& original, const std::vector<std::string>& copyKeys)
{
    Import import;
    const auto add = [&import](const std::string& key, const std::string& text) {
        if (import.text.size() + text.size() > outputLimit) {
            import.left.push_back(key + " (past udev's limit on a program's output)");
            return;
        }
        import.text += text;
    };
    for (const auto& [key, value] : original) {
        if (!carries(key)) {
            if (!isKey(key))
                import.left.push_back("a key that is not A-Z, 0-9 and _ (\"" + key + "\")");
            continue;
        }
        if (const char* why = unprintable(value)) {
            import.left.push_back(key + " (" + why + ")");
            continue;
        }
        add(key, line(key, value));
    }
    // udev takes a value that is empty between quotes for "no such
    // property"; a bare empty one it ignores.
    for (const std::string& key : copyKeys) {
        const bool originalHasIt = std::any_of(original.begin(), original.end(),
                                               [&key](const Property& property) { return property.first == key; });
        if (carries(key) && !originalHasIt)
            add(key, key + "=''\n");
    }
    return import;
}

} // namespace CarriedProperties
