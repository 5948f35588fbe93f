#pragma once

#include "engine/EventAction.h"
#include "engine/ScrubResult.h"
#include "engine/ScrubTracker.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The built-in self tests of the gesture logic, run from the command line.
//
// Threading: runs on the main thread before any other thread of the program exists.
class SelfTest {
public:
    static constexpr std::string_view prefix = "--selftest-";
    static constexpr std::string_view trackerTest = "--selftest-tracker";

    // Walks the arguments (the program's path included). When one asks for a
    // self test, runs it, printing to `out`, and returns the process's exit
    // status; returns nothing when no argument asks for one.
    static std::optional<int> runIfRequested(std::span<const std::string_view> arguments, std::ostream& out);

    struct SwipeOutcome {
        std::int64_t frames = 0;
        std::vector<EventAction> actions;
    };

    // Feeds a whole synthetic trackpad gesture: may-begin, began, steps - 1
    // changed samples, ended.
    static SwipeOutcome swipe(ScrubTracker& tracker, double dx, double dy, int steps, const ScrubTuning& tuning,
                              bool modified, bool allowed);

    static std::string describe(const std::vector<EventAction>& actions);
    static std::string describe(const ScrubResult& result);

private:
    explicit SelfTest(std::ostream& out) : out_(out) {}

    int tracker();
    void trackpad();
    void trackpadDirectionFlip();
    void mouse();
    void check(std::string_view name, bool passed, std::string_view detail);

    std::ostream& out_;
    std::int64_t failures_ = 0;
};
