/*
 * Times how long one sideways wheel detent takes to show up in a window's log. Each roll notes the
 * log's size and the clock, writes the detent, then searches the text added since for the arrival
 * stamp. Differences between the two stamps become the printed figures, while the raw stamps go to
 * a CSV file.
 */
#include "WaylandLatency.h"

#include "Eventually.h"
#include "SharedFile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Longer than the pause after which Brisko takes the next detent for a new
// gesture, which it must admit afresh.
constexpr auto betweenRolls = 600ms;

// The caller subtracts this from the log's received_us, so both must count microseconds on the
// same clock. 12 s and 345678901 ns give 12345678.
long long nowMicros()
{
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<long long>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

std::uintmax_t sizeOf(const std::string& path)
{
    // An unreadable or absent log counts as empty, so the search then starts at its beginning.
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    return error ? 0 : bytes;
}

// The arrival stamp of the first `arrival` event in the log's text.
std::optional<long long> firstArrival(const std::string& text, const std::string& arrival)
{
    std::istringstream lines(text);
    bool inEvent = false;
    for (std::string line; std::getline(lines, line);) {
        // A blank line has no leading space either, so it ends the current event too.
        if (!line.starts_with(' '))
            inEvent = line.starts_with(arrival + " event");
        else if (inEvent && line.starts_with("    received_us "))
            return std::stoll(line.substr(16));
    }
    return std::nullopt;
}

// Takes the nearest rank without interpolating: for ten values, 0.9 gives 0.9 * 9 + 0.5 = 8.6, so
// index 8. The values must not be empty, or size() - 1 wraps around.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

} // namespace

void measureRollToWindow(const std::string& path, const std::string& windowLog, const std::string& arrival,
                         GuestDevices::Mouse& mouse, int rolls, const std::string& logs, std::ostream& out)
{
    std::vector<double> milliseconds;
    int lost = 0;
    std::ofstream csv(logs + "/wayland-latency.csv", std::ios::app);
    for (int roll = 0; roll < rolls; ++roll) {
        std::this_thread::sleep_for(betweenRolls);
        // Taken before the write, so that events already logged cannot be mistaken for this
        // roll's.
        const std::uintmax_t before = sizeOf(windowLog);
        const long long written = nowMicros();
        mouse.rollSideways(1);
        std::optional<long long> arrived;
        eventually(2s, [&] { return (arrived = firstArrival(SharedFile::read(windowLog, before), arrival)).has_value(); });
        // A lost detent keeps its row with an empty last field, but stays out of the figures.
        csv << '"' << path << "\"," << roll << ',' << written << ',' << (arrived ? std::to_string(*arrived) : "") << '\n';
        if (arrived)
            milliseconds.push_back(static_cast<double>(*arrived - written) / 1000.0);
        else
            ++lost;
    }
    char line[160];
    if (milliseconds.empty())
        std::snprintf(line, sizeof line, "n 0");
    else
        std::snprintf(line, sizeof line, "n %zu, median %.1f, p90 %.1f, max %.1f ms", milliseconds.size(),
                      percentile(milliseconds, 0.5), percentile(milliseconds, 0.9),
                      *std::max_element(milliseconds.begin(), milliseconds.end()));
    out << "latency, " << path << ": detent to the window " << line;
    if (lost > 0)
        out << "; " << lost << " never arrived";
    out << "\n";
}
