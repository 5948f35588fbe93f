/*
 * Parses a line-based text of input devices into entries, turning event, code and property names
 * into numbers through libevdev. read keeps one entry open from its device line to its end line
 * and hands the rest of each line to a helper chosen by the keyword. The helpers take the line
 * number along so that whatever they refuse is thrown as a ParseError naming that line; the first
 * such error ends the reading, and no entries are returned.
 */
#include "DeviceCatalog.h"

#include <libevdev/libevdev.h>

#include <optional>
#include <sstream>

namespace DeviceCatalog {

ParseError::ParseError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what)
    , line_(line)
{
}

namespace {

std::uint16_t eventType(int line, const std::string& name)
{
    const int type = libevdev_event_type_from_name(name.c_str());
    if (type < 0)
        throw ParseError(line, "unknown event type " + name);
    return static_cast<std::uint16_t>(type);
}

// The whole text must be a number: stol stops at the first character it cannot use, so "1e3"
// yields 1 with one character used out of three and is refused. A failed conversion sets used to
// 0, which would equal the size of an empty text, hence the separate check for that.
std::int32_t integer(int line, const std::string& text, int base = 10)
{
    std::size_t used = 0;
    long value = 0;
    try {
        value = std::stol(text, &used, base);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty())
        throw ParseError(line, "not a number: " + text);
    return static_cast<std::int32_t>(value);
}

// A code by its name, or by its number where the kernel's header names none
// (keyboards that report codes past KEY_MAX's named ones).
std::uint16_t eventCode(int line, std::uint16_t type, const std::string& name)
{
    // A leading digit selects the number form. Base 0 lets the prefix decide, so 0x118 gives 280
    // and 576 stays decimal.
    const bool numbered = !name.empty() && name[0] >= '0' && name[0] <= '9';
    const int code = numbered ? integer(line, name, 0) : libevdev_event_code_from_name(type, name.c_str());
    // An unknown name comes back as -1. The upper bound depends on the type: EV_REL ends at 0x0f,
    // so 0x10 is refused there though it is a valid key code.
    if (code < 0 || code > libevdev_event_type_get_max(type))
        throw ParseError(line, "unknown code " + name);
    return static_cast<std::uint16_t>(code);
}

std::vector<std::string> words(std::istringstream& rest)
{
    std::vector<std::string> found;
    for (std::string word; rest >> word;)
        found.push_back(word);
    return found;
}

Setting setting(int line, const std::string& text)
{
    const auto equals = text.find('=');
    // The key may not be empty but the value may. Only the first equals sign splits, so later ones
    // stay in the value.
    if (equals == std::string::npos || equals == 0)
        throw ParseError(line, "not KEY=VALUE: " + text);
    return {text.substr(0, equals), text.substr(equals + 1)};
}

void addCodes(int line, GuestDevices::Description& device, const std::vector<std::string>& fields)
{
    if (fields.size() < 2)
        throw ParseError(line, "an event line names its type and at least one code");
    const std::uint16_t type = eventType(line, fields[0]);
    if (type == EV_ABS)
        throw ParseError(line, "absolute axes go on abs lines, with their ranges");
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::uint16_t code = eventCode(line, type, fields[i]);
        switch (type) {
        case EV_KEY:
            device.keys.push_back(code);
            break;
        case EV_REL:
            device.relativeAxes.push_back(code);
            break;
        case EV_MSC:
            device.miscCodes.push_back(code);
            break;
        default:
            // Types without a list of their own keep the type beside the code, since the code
            // alone would be ambiguous.
            device.otherCodes.emplace_back(type, code);
        }
    }
}

GuestDevices::AbsoluteAxis axis(int line, const std::vector<std::string>& fields)
{
    if (fields.size() != 6)
        throw ParseError(line, "abs CODE MIN MAX FUZZ FLAT RESOLUTION");
    // The line gives fuzz, flat, resolution, while designated initializers must follow the order
    // of the struct's members; that is why the indices run 5, 3, 4.
    return {.code = eventCode(line, EV_ABS, fields[0]),
            .minimum = integer(line, fields[1]),
            .maximum = integer(line, fields[2]),
            .resolution = integer(line, fields[5]),
            .fuzz = integer(line, fields[3]),
            .flat = integer(line, fields[4])};
}

void setIds(int line, GuestDevices::Description& device, const std::vector<std::string>& fields)
{
    if (fields.size() != 4)
        throw ParseError(line, "id BUS VENDOR PRODUCT VERSION");
    // The pointers stand in the order of the line's fields, so the index of a field also picks its
    // target.
    std::uint16_t* const targets[] = {&device.bus, &device.vendor, &device.product, &device.version};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::int32_t value = integer(line, fields[i], 16);
        if (value < 0 || value > 0xffff)
            throw ParseError(line, "not a 16-bit id: " + fields[i]);
        *targets[i] = static_cast<std::uint16_t>(value);
    }
}

} // namespace

std::vector<Entry> read(std::istream& text)
{
    std::vector<Entry> entries;
    std::optional<Entry> open;
    bool hasIds = false;
    int number = 0;
    for (std::string line; std::getline(text, line);) {
        ++number;
        if (line.empty() || line.starts_with('#'))
            continue;
        // Only the first space separates, so a name such as "TPPS/2 IBM TrackPoint" keeps its own.
        // Without a space the whole line is the keyword and the rest is empty, as for "end".
        const auto space = line.find(' ');
        const std::string keyword = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        std::istringstream restWords(rest);
        if (keyword == "device") {
            if (open)
                throw ParseError(number, "device " + open->shortName + " has no end");
            if (rest.empty())
                throw ParseError(number, "a device without a short name");
            open = Entry{.shortName = rest};
            hasIds = false;
            continue;
        }
        if (!open)
            throw ParseError(number, "\"" + keyword + "\" outside a device");
        if (keyword == "end") {
            // The ids need a flag because zero is a valid id and could not show that the line was
            // missing.
            if (open->description.name.empty() || !hasIds)
                throw ParseError(number, "device " + open->shortName + " lacks its name or ids");
            // Moving the entry out leaves the optional engaged; without the reset the next device
            // line would be refused as a missing end.
            entries.push_back(std::move(*open));
            open.reset();
        } else if (keyword == "class") {
            open->deviceClass = rest;
        } else if (keyword == "name") {
            open->description.name = rest;
        } else if (keyword == "id") {
            setIds(number, open->description, words(restWords));
            hasIds = true;
        } else if (keyword == "event") {
            addCodes(number, open->description, words(restWords));
        } else if (keyword == "abs") {
            open->description.absoluteAxes.push_back(axis(number, words(restWords)));
        } else if (keyword == "prop") {
            for (const std::string& name : words(restWords)) {
                const int property = libevdev_property_from_name(name.c_str());
                if (property < 0)
                    throw ParseError(number, "unknown input property " + name);
                open->description.properties.push_back(static_cast<std::uint16_t>(property));
            }
        } else if (keyword == "udev") {
            open->udevProperties.push_back(setting(number, rest));
        } else if (keyword == "quirk") {
            open->quirks.push_back(setting(number, rest));
        } else {
            throw ParseError(number, "unknown keyword \"" + keyword + "\"");
        }
    }
    if (open)
        throw ParseError(number, "device " + open->shortName + " has no end");
    return entries;
}

} // namespace DeviceCatalog
