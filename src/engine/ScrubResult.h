#pragma once

#include "engine/EventAction.h"

#include <cstdint>

struct ScrubResult {
    EventAction action = EventAction::pass;
    std::int64_t frames = 0; // positive steps forward; 0 posts nothing

    friend constexpr bool operator==(const ScrubResult&, const ScrubResult&) = default;
};
