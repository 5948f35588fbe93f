#include "WheelLatency.h"

#include "InputArrivals.h"
#include "WindowLog.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Kind = InputArrivals::Arrival::Kind;

namespace {

// Longer than the pause after which Brisko takes the next detent for a new
// gesture, which it must admit afresh.
constexpr auto betweenRolls = 600ms;
// A brisk roll of the wheel.
constexpr auto betweenDetents = 30ms;
constexpr int detentsInLongRoll = 5;

struct Path {
    std::string name;
    std::string window;
    Kind kind;
    // Done before each roll (a key on the other keyboard, say).
    std::function<void()> beforeRoll = {};
};

struct Sample {
    std::string path;
    int roll = 0;
    int detent = 0; // within its roll
    std::int64_t writtenMicros = 0;
    std::optional<InputArrivals::Arrival> arrival;
};

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

std::string figures(const std::vector<double>& values)
{
    char line[128];
    std::snprintf(line, sizeof line, "n %zu, median %.1f, p90 %.1f, max %.1f ms", values.size(),
                  percentile(values, 0.5), percentile(values, 0.9),
                  values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()));
    return line;
}

// Writes the roll's detents at a brisk pace, each stamped just before its write,
// then collects what they became (the reader stamped each on arrival).
void roll(const Path& path, int rollIndex, int detents, GuestDevices::Mouse& mouse, InputArrivals& arrivals,
          std::vector<Sample>& samples)
{
    if (path.beforeRoll)
        path.beforeRoll();
    std::this_thread::sleep_for(betweenRolls);
    arrivals.clear();
    std::vector<Sample> written;
    auto next = std::chrono::steady_clock::now();
    for (int detent = 0; detent < detents; ++detent) {
        std::this_thread::sleep_until(next);
        written.push_back({path.name, rollIndex, detent, InputArrivals::nowMicros(), std::nullopt});
        mouse.rollSideways(1);
        next += betweenDetents;
    }
    for (Sample& sample : written) {
        sample.arrival = arrivals.next(path.kind, 2s);
        samples.push_back(sample);
    }
}

double millisecondsBetween(std::int64_t from, std::int64_t to)
{
    return static_cast<double>(to - from) / 1000.0;
}

// The event's server time less the write's CLOCK_MONOTONIC in whole
// milliseconds: the server's stamp is its GetTimeInMillis, which is
// CLOCK_MONOTONIC on Linux, cut to 32 bits.
double toServerStamp(const Sample& sample)
{
    const auto written = static_cast<std::uint32_t>(sample.writtenMicros / 1000);
    return static_cast<double>(static_cast<std::int32_t>(sample.arrival->serverTime - written));
}

void report(const std::string& path, const std::vector<Sample>& samples, std::ostream& out)
{
    struct Group {
        const char* what;
        std::function<bool(const Sample&)> holds;
    };
    const Group groups[] = {
        {"one-detent rolls", [](const Sample& s) { return s.detent == 0 && s.roll >= 0; }},
        {"first detents of long rolls", [](const Sample& s) { return s.detent == 0 && s.roll < 0; }},
        {"later detents of long rolls", [](const Sample& s) { return s.detent > 0; }},
    };
    for (const Group& group : groups) {
        std::vector<double> total;
        std::vector<double> toStamp;
        std::vector<double> stampToDelivery;
        int lost = 0;
        for (const Sample& sample : samples) {
            if (sample.path != path || !group.holds(sample))
                continue;
            if (!sample.arrival) {
                ++lost;
                continue;
            }
            total.push_back(millisecondsBetween(sample.writtenMicros, sample.arrival->receivedMicros));
            toStamp.push_back(toServerStamp(sample));
            stampToDelivery.push_back(static_cast<double>(
                static_cast<std::int32_t>(static_cast<std::uint32_t>(sample.arrival->receivedMicros / 1000)
                                          - sample.arrival->serverTime)));
        }
        out << "  " << group.what << ": detent to delivery " << figures(total) << "\n"
            << "    detent to the event's server stamp " << figures(toStamp)
            << "; stamp to delivery " << figures(stampToDelivery);
        if (lost > 0)
            out << "; " << lost << " never arrived";
        out << "\n";
    }
}

} // namespace

void measureWheelLatency(DesktopSession& session, GuestDevices::Mouse& mouse, GuestDevices::Keyboard& keyboard,
                         int rolls, const std::string& logs, std::ostream& out)
{
    InputArrivals arrivals;
    // Right arrow (KEY_RIGHT and the X server's offset of 8) and the valuator
    // the libinput driver scrolls sideways on.
    const std::vector<Path> paths{
        {"scrubbed: the frame key at Resolve", "Resolve", Kind::key},
        {"passed through: the scroll at Browser", "Browser", Kind::scroll},
        // Each roll after a key on the other keyboard: the X server moves the
        // core keyboard back to Brisko's at the first frame key.
        {"scrubbed after a key on the other keyboard", "Resolve", Kind::key,
         [&keyboard] {
             keyboard.press(KEY_LEFTSHIFT);
             keyboard.release(KEY_LEFTSHIFT);
         }},
    };
    std::vector<Sample> samples;
    for (const Path& path : paths) {
        DesktopSession::Window& window = session.window(path.window);
        if (!session.bringToFront(window)) {
            out << "latency: " << path.window << " did not come to the front\n";
            continue;
        }
        session.desktop().pointAt(window.id);
        session.waitForQuiet();
        session.forgetReceived();
        for (int i = 0; i < rolls; ++i)
            roll(path, i, 1, mouse, arrivals, samples);
        // Long rolls are numbered below zero, to tell them apart.
        for (int i = 0; i < std::max(rolls / 4, 5); ++i)
            roll(path, -1 - i, detentsInLongRoll, mouse, arrivals, samples);
        session.waitForQuiet();
        out << "latency, " << path.name << " (the window received "
            << WindowLog::summary(window.log.events()) << "):\n";
        report(path.name, samples, out);
    }
    std::ofstream csv(logs + "/wheel-latency.csv");
    csv << "path,roll,detent,written_us,server_ms,received_us\n";
    for (const Sample& sample : samples) {
        csv << '"' << sample.path << "\"," << sample.roll << ',' << sample.detent << ',' << sample.writtenMicros << ',';
        if (sample.arrival)
            csv << sample.arrival->serverTime << ',' << sample.arrival->receivedMicros;
        else
            csv << ',';
        csv << '\n';
    }
}
