#include "platform/linux/quirks/QuirkValues.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view skipBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// sscanf's %d: blanks, a sign, digits; `text` is left at what follows.
std::optional<std::int32_t> leadingInt(std::string_view& text)
{
    text = skipBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{})
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

} // namespace

std::vector<std::string_view> QuirkValues::split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        if (end != 0)
            pieces.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return pieces;
}

std::optional<std::uint16_t> QuirkValues::hexId(std::string_view text)
{
    if (!text.starts_with("0x") || text.size() == 2
        || text.find_first_not_of("0123456789ABCDEF", 2) != std::string_view::npos)
        return std::nullopt;
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    if (error != std::errc{} || value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<bool> QuirkValues::flag(std::string_view text)
{
    if (text == "1")
        return true;
    if (text == "0")
        return false;
    return std::nullopt;
}

std::optional<std::uint32_t> QuirkValues::count(std::string_view text)
{
    text = skipBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()
        || value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<QuirkRange> QuirkValues::range(std::string_view text)
{
    if (text == "none")
        return QuirkRange{};
    const std::optional<std::int32_t> upper = leadingInt(text);
    if (!upper || !text.starts_with(':'))
        return std::nullopt;
    text.remove_prefix(1);
    const std::optional<std::int32_t> lower = leadingInt(text);
    if (!lower || *lower >= *upper)
        return std::nullopt;
    return QuirkRange{.upper = *upper, .lower = *lower};
}

bool QuirkValues::isDimension(std::string_view text)
{
    const std::optional<std::int32_t> width = leadingInt(text);
    if (!width || !text.starts_with('x'))
        return false;
    text.remove_prefix(1);
    const std::optional<std::int32_t> height = leadingInt(text);
    return height && *width > 0 && *height > 0;
}

bool QuirkValues::isDecimal(std::string_view text)
{
    if (text.empty() || text.find_first_not_of("0123456789+-.") != std::string_view::npos)
        return false;
    if (text.front() == '+' && text.size() > 1 && text[1] != '+' && text[1] != '-')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && (value == 0.0 || std::isnormal(value));
}
