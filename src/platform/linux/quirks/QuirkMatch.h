#pragma once

#include "platform/linux/quirks/QuirkDevice.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Match lines of one section: a device matches when it matches every one.
class QuirkMatch {
public:
    // False when libinput would refuse the line: a key it does not know, a
    // value it cannot read, or a key the section already has.
    bool add(std::string_view key, std::string_view value);

    bool empty() const;
    bool matches(const QuirkDevice& device) const;

private:
    std::optional<std::string> name_;
    std::optional<std::string> uniq_; // libinput 1.26 on
    std::optional<std::uint16_t> bus_;
    std::optional<std::uint16_t> vendor_;
    // One product in libinput 1.22; later ones take a list ("0x4082;0xB023").
    std::optional<std::vector<std::uint16_t>> products_;
    std::optional<std::uint16_t> version_;
    std::optional<std::string> dmi_;
    std::optional<std::string> udevType_;
    std::optional<std::string> deviceTree_;
};
