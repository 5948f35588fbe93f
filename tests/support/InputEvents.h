/*
 * Builds evdev events with a zero timestamp and reduces events to type, code and value, so that
 * two streams compare equal whatever times they carry.
 */
#pragma once

#include <linux/input.h>

#include <cstdint>
#include <ostream>
#include <vector>

// Evdev events for tests, and a comparable form of them without timestamps.
namespace InputEvents {

using Events = std::vector<input_event>;

inline input_event event(std::uint16_t type, std::uint16_t code, std::int32_t value)
{
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

inline input_event syn()
{
    return event(EV_SYN, SYN_REPORT, 0);
}

struct Code {
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
    friend bool operator==(const Code&, const Code&) = default;
    friend void PrintTo(const Code& c, std::ostream* out) { *out << c.type << '/' << c.code << '=' << c.value; }
};

// Keeps order and duplicates, so equal results mean the same events in the same sequence.
inline std::vector<Code> codes(const Events& events)
{
    std::vector<Code> out;
    for (const input_event& e : events)
        out.push_back({e.type, e.code, e.value});
    return out;
}

} // namespace InputEvents
