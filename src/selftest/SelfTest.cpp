#include "selftest/SelfTest.h"

namespace {

std::string qualified(EventAction action)
{
    return "Brisko.EventAction." + std::string(caseName(action));
}

} // namespace

std::optional<int> SelfTest::runIfRequested(std::span<const std::string_view> arguments, std::ostream& out)
{
    for (std::string_view argument : arguments) {
        if (!argument.starts_with(prefix))
            continue;
        if (argument == trackerTest)
            return SelfTest(out).tracker();
        out << "unknown selftest " << argument << '\n';
        return 2;
    }
    return std::nullopt;
}

int SelfTest::tracker()
{
    trackpad();
    mouse();
    trackpadDirectionFlip();
    if (failures_ == 0)
        out_ << "ALL PASS\n";
    else
        out_ << failures_ << " FAILED\n";
    out_.flush();
    return failures_ == 0 ? 0 : 1;
}

void SelfTest::check(std::string_view name, bool passed, std::string_view detail)
{
    out_ << (passed ? "PASS" : "FAIL") << "  " << name;
    if (!detail.empty())
        out_ << "  (" << detail << ')';
    out_ << '\n';
    if (!passed)
        ++failures_;
}

SelfTest::SwipeOutcome SelfTest::swipe(ScrubTracker& tracker, double dx, double dy, int steps,
                                       const ScrubTuning& tuning, bool modified, bool allowed)
{
    SwipeOutcome outcome;
    outcome.actions.reserve(static_cast<std::size_t>(steps) + 2);
    const auto feed = [&](std::int64_t phase, double sampleDX, double sampleDY) {
        const ScrollSample sample{.dx = sampleDX,
                                  .dy = sampleDY,
                                  .continuous = true,
                                  .phase = phase,
                                  .momentumPhase = 0,
                                  .modified = modified,
                                  .time = 0};
        const ScrubResult result = tracker.handle(sample, tuning, [allowed] { return allowed; });
        outcome.frames += result.frames;
        outcome.actions.push_back(result.action);
    };
    feed(ScrollPhase::mayBegin, 0, 0);
    feed(ScrollPhase::began, dx, dy);
    for (int i = 1; i < steps; ++i)
        feed(ScrollPhase::changed, dx, dy);
    feed(ScrollPhase::ended, 0, 0);
    return outcome;
}

std::string SelfTest::describe(const std::vector<EventAction>& actions)
{
    std::string text = "[";
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += qualified(actions[i]);
    }
    return text + "]";
}

std::string SelfTest::describe(const ScrubResult& result)
{
    return "ScrubResult(action: " + qualified(result.action) + ", frames: " + std::to_string(result.frames) + ")";
}
