#pragma once

#include <cstdint>
#include <string_view>

// What the worker does with the scroll event behind a result.
enum class EventAction : std::uint8_t {
    pass = 0,            // deliver unchanged
    stripHorizontal = 1, // deliver without its sideways movement
    consume = 2,         // the application sees none of its scrolling
};

constexpr std::string_view caseName(EventAction action)
{
    switch (action) {
    case EventAction::pass:
        return "pass";
    case EventAction::stripHorizontal:
        return "stripHorizontal";
    case EventAction::consume:
        return "consume";
    }
    return {};
}
