#include "ReplayTrace.h"

#include "engine/ScrubTracker.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

const char* const replayTraceHelp = R"(usage: brisko-replay [TRACE]

Replays a recorded scroll trace through Brisko's scrub engine and prints one
line per sample. Reads TRACE, or standard input when no file is named.

Input: one record per line, fields separated by spaces or tabs. Blank lines and
lines starting with '#' are skipped.

  time phase momentumPhase dx dy continuous modified allowed
      a sample. time, dx, dy: decimal numbers (seconds, deltas);
      phase, momentumPhase: signed integers; continuous, modified, allowed:
      0 or 1 (allowed is the front-application answer if the engine asks).

  set KEY VALUE
      a setting, taking effect from the next sample. KEY is one of
      trackpad.enabled, trackpad.speed, trackpad.reverse, trackpad.momentum,
      mouse.enabled, mouse.speed, mouse.reverse; flags are 0 or 1, speeds
      decimal numbers. Tuning starts with both devices on, speed 1, no
      reverse, momentum off.

Output per sample: ACTION FRAMES ASKED
  ACTION  pass, stripHorizontal or consume
  FRAMES  signed frame count
  ASKED   1 if the engine asked for the front application, else 0

Exit status: 0 when the whole trace was replayed, 2 at the first malformed
line (reported on standard error with its line number).
)";

namespace {

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

template <class Number>
std::optional<Number> parseNumber(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<bool> parseFlag(std::string_view text)
{
    if (text == "0")
        return false;
    if (text == "1")
        return true;
    return std::nullopt;
}

// Applies a "set KEY VALUE" record; returns the problem when it is malformed.
std::optional<std::string> applySetting(const std::vector<std::string_view>& fields, ScrubTuning& tuning)
{
    if (fields.size() != 3)
        return "a setting needs exactly 3 fields (set KEY VALUE), got " + std::to_string(fields.size());
    const std::string_view key = fields[1];
    const std::string_view value = fields[2];

    struct FlagKey {
        std::string_view name;
        bool ScrubTuning::*top;
        bool DeviceTuning::*device;
        DeviceTuning ScrubTuning::*owner;
    };
    const std::array<FlagKey, 5> flags{{
        {"trackpad.enabled", nullptr, &DeviceTuning::enabled, &ScrubTuning::trackpad},
        {"trackpad.reverse", nullptr, &DeviceTuning::reverse, &ScrubTuning::trackpad},
        {"trackpad.momentum", &ScrubTuning::momentum, nullptr, nullptr},
        {"mouse.enabled", nullptr, &DeviceTuning::enabled, &ScrubTuning::mouse},
        {"mouse.reverse", nullptr, &DeviceTuning::reverse, &ScrubTuning::mouse},
    }};
    for (const FlagKey& flag : flags) {
        if (key != flag.name)
            continue;
        const auto parsed = parseFlag(value);
        if (!parsed)
            return "setting " + std::string(key) + " takes 0 or 1, got '" + std::string(value) + "'";
        if (flag.top)
            tuning.*flag.top = *parsed;
        else
            (tuning.*flag.owner).*flag.device = *parsed;
        return std::nullopt;
    }

    DeviceTuning* speedOwner = key == "trackpad.speed" ? &tuning.trackpad : key == "mouse.speed" ? &tuning.mouse : nullptr;
    if (!speedOwner)
        return "unknown setting '" + std::string(key) + "'";
    const auto speed = parseNumber<double>(value);
    if (!speed)
        return "setting " + std::string(key) + " takes a decimal number, got '" + std::string(value) + "'";
    speedOwner->speed = *speed;
    return std::nullopt;
}

// Parses a sample record; returns the problem when it is malformed.
std::optional<std::string> parseSample(const std::vector<std::string_view>& fields, ScrollSample& sample, bool& allowed)
{
    if (fields.size() != 8)
        return "a sample needs 8 fields (time phase momentumPhase dx dy continuous modified allowed), got "
            + std::to_string(fields.size());
    const auto bad = [&](std::size_t index, std::string_view what) {
        static constexpr std::array<std::string_view, 8> names{"time", "phase", "momentumPhase", "dx",
                                                               "dy", "continuous", "modified", "allowed"};
        return std::string(names[index]) + " must be " + std::string(what) + ", got '" + std::string(fields[index])
            + "'";
    };
    const auto time = parseNumber<double>(fields[0]);
    if (!time)
        return bad(0, "a decimal number");
    const auto phase = parseNumber<std::int64_t>(fields[1]);
    if (!phase)
        return bad(1, "a signed integer");
    const auto momentumPhase = parseNumber<std::int64_t>(fields[2]);
    if (!momentumPhase)
        return bad(2, "a signed integer");
    const auto dx = parseNumber<double>(fields[3]);
    if (!dx)
        return bad(3, "a decimal number");
    const auto dy = parseNumber<double>(fields[4]);
    if (!dy)
        return bad(4, "a decimal number");
    const auto continuous = parseFlag(fields[5]);
    if (!continuous)
        return bad(5, "0 or 1");
    const auto modified = parseFlag(fields[6]);
    if (!modified)
        return bad(6, "0 or 1");
    const auto answer = parseFlag(fields[7]);
    if (!answer)
        return bad(7, "0 or 1");

    sample = {.dx = *dx,
              .dy = *dy,
              .continuous = *continuous,
              .phase = *phase,
              .momentumPhase = *momentumPhase,
              .modified = *modified,
              .time = *time};
    allowed = *answer;
    return std::nullopt;
}

} // namespace

int replayTrace(std::istream& input, std::ostream& output, std::ostream& errors)
{
    ScrubTracker tracker;
    ScrubTuning tuning;
    std::string line;
    for (long lineNumber = 1; std::getline(input, line); ++lineNumber) {
        const std::vector<std::string_view> fields = splitFields(line);
        if (fields.empty() || fields.front().starts_with('#'))
            continue;

        std::optional<std::string> problem;
        if (fields.front() == "set") {
            problem = applySetting(fields, tuning);
        } else {
            ScrollSample sample;
            bool allowed = false;
            problem = parseSample(fields, sample, allowed);
            if (!problem) {
                bool asked = false;
                const ScrubResult result = tracker.handle(sample, tuning, [&] {
                    asked = true;
                    return allowed;
                });
                output << caseName(result.action) << ' ' << result.frames << ' ' << (asked ? 1 : 0) << '\n';
            }
        }
        if (problem) {
            output.flush();
            errors << "brisko-replay: line " << lineNumber << ": " << *problem << '\n';
            return 2;
        }
    }
    return 0;
}
