#include "platform/linux/quirks/EventCodeLists.h"

#include "platform/linux/quirks/EventCodeNames.h"
#include "platform/linux/quirks/QuirkValues.h"

#include <linux/input.h>

#include <cctype>
#include <charconv>

namespace {

constexpr std::size_t maxEventCodes = 32;
constexpr std::uint16_t wholeType = 0xffff;

// Takes the leading + or - off an entry; false when a signed entry has none.
bool takeSign(std::string_view& entry, bool signedEntries, bool& enable)
{
    enable = false;
    if (!signedEntries)
        return true;
    if (entry.empty() || (entry.front() != '+' && entry.front() != '-'))
        return false;
    enable = entry.front() == '+';
    entry.remove_prefix(1);
    return true;
}

// libevdev's highest code of a type; none for the types it gives no maximum.
std::optional<unsigned> maxCode(std::uint16_t type)
{
    switch (type) {
    case EV_SYN: return SYN_MAX;
    case EV_KEY: return KEY_MAX;
    case EV_REL: return REL_MAX;
    case EV_ABS: return ABS_MAX;
    case EV_MSC: return MSC_MAX;
    case EV_SW: return SW_MAX;
    case EV_LED: return LED_MAX;
    case EV_SND: return SND_MAX;
    case EV_REP: return REP_MAX;
    case EV_FF: return FF_MAX;
    default: return std::nullopt;
    }
}

// strtoul in base 16, as libinput reads "EV_KEY:0x110" and a property number:
// blanks, a '+' and "0x" may come first; the whole rest must be hex digits.
std::optional<unsigned> hexNumber(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X")))
        text.remove_prefix(2);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> typeAndCode(std::string_view entry)
{
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos) {
        if (const std::optional<std::uint16_t> type = EventCodeNames::type(entry))
            return std::pair{*type, wholeType};
        return EventCodeNames::code(entry);
    }
    const std::string_view typeName = entry.substr(0, colon);
    if (typeName.empty() || typeName.size() > 12
        || typeName.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") != std::string_view::npos)
        return std::nullopt;
    const std::optional<std::uint16_t> type = EventCodeNames::type(typeName);
    const std::optional<unsigned> code = hexNumber(entry.substr(colon + 1));
    if (!type || !code || !maxCode(*type) || *code > *maxCode(*type))
        return std::nullopt;
    return std::pair{*type, static_cast<std::uint16_t>(*code)};
}

} // namespace

std::optional<std::vector<CodeToggle>> EventCodeLists::eventCodes(std::string_view text, bool signedEntries)
{
    const std::vector<std::string_view> entries = QuirkValues::split(text, ';');
    if (entries.empty() || entries.size() > maxEventCodes)
        return std::nullopt;
    std::vector<CodeToggle> toggles;
    for (std::string_view entry : entries) {
        bool enable = false;
        if (!takeSign(entry, signedEntries, enable))
            return std::nullopt;
        const std::optional<std::pair<std::uint16_t, std::uint16_t>> found = typeAndCode(entry);
        if (!found)
            return std::nullopt;
        toggles.push_back({.type = found->first, .code = found->second, .enable = enable});
    }
    return toggles;
}

std::optional<std::vector<PropertyToggle>> EventCodeLists::inputProperties(std::string_view text, bool signedEntries)
{
    const std::vector<std::string_view> entries = QuirkValues::split(text, ';');
    if (entries.empty() || entries.size() > INPUT_PROP_CNT)
        return std::nullopt;
    std::vector<PropertyToggle> toggles;
    for (std::string_view entry : entries) {
        bool enable = false;
        if (!takeSign(entry, signedEntries, enable))
            return std::nullopt;
        std::optional<std::uint16_t> property = EventCodeNames::property(entry);
        if (const std::optional<unsigned> number = hexNumber(entry)) {
            if (*number > INPUT_PROP_MAX)
                return std::nullopt;
            property = static_cast<std::uint16_t>(*number);
        }
        if (!property)
            return std::nullopt;
        toggles.push_back({.property = *property, .enable = enable});
    }
    return toggles;
}
