#pragma once

#include "engine/HostAppSet.h"
#include "engine/ScrubTuning.h"

// Everything the worker needs from the settings; always replaced whole.
struct ScrubConfig {
    bool enabled = true;
    HostAppSet apps = HostAppSet::all();
    ScrubTuning tuning;

    friend constexpr bool operator==(const ScrubConfig&, const ScrubConfig&) = default;
};
