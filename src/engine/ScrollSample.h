#pragma once

#include <cstdint>

// One scroll event as the tracker sees it. A sample with neither phase nor
// momentum phase comes from a plain wheel and takes the side-wheel path.
struct ScrollSample {
    double dx = 0;                  // points when continuous, else lines; negative steps forward
    double dy = 0;                  // same unit; only its magnitude matters
    bool continuous = true;         // precise (pixel) deltas
    std::int64_t phase = 0;         // 0 none, 1 began, 2 changed, 4 ended, 8 cancelled, 128 may-begin
    std::int64_t momentumPhase = 0; // 0 none, 1 begin, 2 continue, 3 end
    bool modified = false;          // Shift, Control, Alt/Option or Super/Command held
    double time = 0;                // seconds on a monotonic clock
};

namespace ScrollPhase {
inline constexpr std::int64_t none = 0;
inline constexpr std::int64_t began = 1;
inline constexpr std::int64_t changed = 2;
inline constexpr std::int64_t ended = 4;
inline constexpr std::int64_t cancelled = 8;
inline constexpr std::int64_t mayBegin = 128;
} // namespace ScrollPhase

namespace MomentumPhase {
inline constexpr std::int64_t none = 0;
inline constexpr std::int64_t began = 1;
inline constexpr std::int64_t changed = 2;
inline constexpr std::int64_t ended = 3;
} // namespace MomentumPhase
