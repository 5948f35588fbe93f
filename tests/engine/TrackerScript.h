/*
 * Turns a list of samples with expected answers into checks on a ScrubTracker. The sample builders
 * fill in the fields a test does not care about, and runScript feeds the steps in order, comparing
 * action, frames and number of questions.
 */
#pragma once

#include "engine/ScrubTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One sample of a scripted run and what the tracker must answer for it.
struct ScriptStep {
    ScrollSample sample;
    ScrubResult expected;
    bool asked = false;   // the tracker must call `allowed` during this sample
    bool answer = true;   // what `allowed` answers if called
};

// The time stays 0. For momentum, pass phase 0 and a nonzero momentumPhase.
inline ScrollSample trackpadSample(std::int64_t phase, double dx, double dy = 0, std::int64_t momentumPhase = 0)
{
    return {.dx = dx, .dy = dy, .continuous = true, .phase = phase, .momentumPhase = momentumPhase, .modified = false, .time = 0};
}

// Both phases are 0, which sets a wheel apart from a trackpad; continuous = false makes the travel
// count in lines.
inline ScrollSample wheelSample(double time, double dx, double dy = 0, bool continuous = true)
{
    return {.dx = dx, .dy = dy, .continuous = continuous, .phase = 0, .momentumPhase = 0, .modified = false, .time = time};
}

// The tracker keeps its state between calls, so a test can change tuning in mid-gesture by
// splitting the script. Step numbers in failure messages restart at 0 with each call.
inline void runScript(ScrubTracker& tracker, const std::vector<ScriptStep>& steps, const ScrubTuning& tuning = {})
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ScriptStep& step = steps[i];
        int calls = 0;
        const ScrubResult result = tracker.handle(step.sample, tuning, [&] {
            ++calls;
            return step.answer;
        });
        EXPECT_EQ(result.action, step.expected.action) << "step " << i;
        EXPECT_EQ(result.frames, step.expected.frames) << "step " << i;
        EXPECT_EQ(calls, step.asked ? 1 : 0) << "step " << i;
    }
}

constexpr ScrubResult passed{EventAction::pass, 0};
constexpr ScrubResult stripped{EventAction::stripHorizontal, 0};
// Zero frames is a valid answer: the sample is swallowed although it completes no frame.
constexpr ScrubResult consumed(std::int64_t frames)
{
    return {EventAction::consume, frames};
}
