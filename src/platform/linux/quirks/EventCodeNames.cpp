#include "platform/linux/quirks/EventCodeNames.h"

#include <linux/input.h>

#include <algorithm>
#include <array>

namespace {

struct Name {
    std::string_view name;
    std::uint16_t value;
};

constexpr Name names[] = {
#include "EventCodeNameList.inc"
};

std::optional<std::uint16_t> lookUp(std::string_view name)
{
    const auto* found = std::find_if(std::begin(names), std::end(names), [&](const Name& n) { return n.name == name; });
    if (found == std::end(names))
        return std::nullopt;
    return found->value;
}

} // namespace

std::optional<std::uint16_t> EventCodeNames::type(std::string_view name)
{
    return name.starts_with("EV_") ? lookUp(name) : std::nullopt;
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> EventCodeNames::code(std::string_view name)
{
    struct Prefix {
        std::string_view prefix;
        std::uint16_t type;
    };
    static constexpr std::array<Prefix, 5> prefixes{{
        {"KEY_", EV_KEY}, {"BTN_", EV_KEY}, {"ABS_", EV_ABS}, {"REL_", EV_REL}, {"SW_", EV_SW}}};
    for (const Prefix& p : prefixes) {
        if (!name.starts_with(p.prefix))
            continue;
        if (const std::optional<std::uint16_t> code = lookUp(name))
            return std::pair{p.type, *code};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::uint16_t> EventCodeNames::property(std::string_view name)
{
    return name.starts_with("INPUT_PROP_") ? lookUp(name) : std::nullopt;
}
