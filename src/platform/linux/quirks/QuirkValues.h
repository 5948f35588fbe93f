#pragma once

#include "platform/linux/quirks/DeviceQuirks.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// How libinput reads the value of a quirk, down to what it lets through: a
// value it would not take makes it refuse the whole set of files.
namespace QuirkValues {

// The pieces between separators, runs of separators counting as one and
// none at either end, as libinput splits a line at '=' and a list at ';'.
std::vector<std::string_view> split(std::string_view text, char separator);

// MatchVendor, MatchProduct, MatchVersion: "0x" and upper-case hex digits, at most 0xFFFF.
std::optional<std::uint16_t> hexId(std::string_view text);

// A Model line's value and libinput's other booleans: "1" or "0", nothing else.
std::optional<bool> flag(std::string_view text);

// A threshold: a decimal number (blanks and a '+' before it are let through, as
// by strtoul), cut to 32 bits as libinput stores it.
std::optional<std::uint32_t> count(std::string_view text);

// "high:low" with high above low, or "none" (0:0); anything after low is ignored, as by sscanf.
std::optional<QuirkRange> range(std::string_view text);

// AttrSizeHint and AttrResolutionHint: "WxH", both above zero.
bool isDimension(std::string_view text);

// AttrTrackpointMultiplier: digits, sign and point only, read as a finite number.
bool isDecimal(std::string_view text);

} // namespace QuirkValues
