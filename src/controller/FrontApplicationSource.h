#pragma once

#include "tap/RunningApplication.h"

#include <functional>
#include <optional>

// Where the controller learns which application is in front. On Linux the X11
// focus tracker; in tests a double.
//
// Threading: main thread only; the observer is called on the main thread.
class FrontApplicationSource {
public:
    using Observer = std::function<void(const std::optional<RunningApplication>&)>;

    virtual ~FrontApplicationSource() = default;

    // The application in front now; nothing when there is none or it cannot be told.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Calls `observer` on every later activation, for the life of the source.
    virtual void observeActivations(Observer observer) = 0;
};
