#include "LibinputLog.h"

#include "Eventually.h"
#include "SharedFile.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace LibinputLog {

namespace {

// An event line: a mark ('-' on the first line of a device), the kernel's
// name of the device, the event's type and its details.
const std::regex eventLine(R"(^.(event\d+)\s+([A-Z_]+)\s+(.*)$)");

double number(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

Summary parse(const std::string& output)
{
    static const std::regex scroll(R"(vert\s+(-?[0-9.]+)/-?[0-9.]+(\*?)\s+horiz\s+(-?[0-9.]+)/-?[0-9.]+(\*?))");
    static const std::regex fingers(R"(\+?-?[0-9.]+s\s+(\d+))");
    static const std::regex time(R"(^\+?(-?[0-9.]+)s)");
    Summary summary;
    std::optional<double> firstGesture;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Messages libinput logs about a device come between the events.
        if (line.find("Touch jump detected") != std::string::npos)
            ++summary.touchJumps;
        if (line.find("is outside expected range") != std::string::npos)
            ++summary.outOfRange;
        if (line.find("received a double tracking ID") != std::string::npos)
            ++summary.doubleTrackingIds;
        std::smatch match;
        if (!std::regex_match(line, match, eventLine))
            continue;
        const std::string type = match[2];
        const std::string detail = match[3];
        std::smatch stamp;
        const std::optional<double> at =
            std::regex_search(detail, stamp, time) ? std::optional(number(stamp[1])) : std::nullopt;
        if (type == "POINTER_SCROLL_FINGER") {
            std::smatch axes;
            if (!std::regex_search(detail, axes, scroll))
                continue;
            // A stop (a zero on an axis that was scrolling) moves nothing.
            if (axes[2] == "*" && number(axes[1]) != 0) {
                ++summary.verticalScrolls;
                if (!summary.verticalScrollStart && firstGesture && at)
                    summary.verticalScrollStart = *at - *firstGesture;
            }
            if (axes[4] == "*" && number(axes[3]) != 0)
                ++summary.horizontalScrolls;
        } else if (type == "POINTER_SCROLL_WHEEL") {
            std::smatch axes;
            if (std::regex_search(detail, axes, scroll)
                && ((axes[2] == "*" && number(axes[1]) != 0) || (axes[4] == "*" && number(axes[3]) != 0)))
                ++summary.wheelScrolls;
        } else if (type == "POINTER_BUTTON") {
            if (detail.find(" pressed") != std::string::npos)
                ++summary.buttons;
            if (detail.find(" released") != std::string::npos)
                ++summary.releases;
        } else if (type == "POINTER_MOTION") {
            ++summary.motion;
        } else if (type.starts_with("GESTURE_") && type.ends_with("_BEGIN")) {
            if (!firstGesture)
                firstGesture = at;
            const std::string kind = type.substr(8, type.size() - 8 - 6);
            std::smatch count;
            summary.gestures.push_back(kind + (std::regex_search(detail, count, fingers) ? count[1].str() : ""));
        }
    }
    return summary;
}

std::string describe(const Summary& summary)
{
    std::ostringstream line;
    line << "scroll-v " << summary.verticalScrolls << " scroll-h " << summary.horizontalScrolls << " buttons "
         << summary.buttons << " motion " << summary.motion << " gestures";
    if (summary.gestures.empty())
        line << " -";
    std::string last;
    int run = 0;
    const auto flush = [&] {
        if (run > 0)
            line << ' ' << last << (run > 1 ? "*" + std::to_string(run) : "");
    };
    for (const std::string& gesture : summary.gestures) {
        if (gesture != last) {
            flush();
            last = gesture;
            run = 0;
        }
        ++run;
    }
    flush();
    if (summary.releases > 0)
        line << " releases " << summary.releases;
    if (summary.wheelScrolls > 0)
        line << " wheel " << summary.wheelScrolls;
    if (summary.touchJumps > 0)
        line << " jumps " << summary.touchJumps;
    if (summary.outOfRange > 0)
        line << " out-of-range " << summary.outOfRange;
    if (summary.doubleTrackingIds > 0)
        line << " double-ids " << summary.doubleTrackingIds;
    return line.str();
}

std::string kinds(const Summary& summary)
{
    std::vector<std::string> found;
    if (summary.verticalScrolls > 0)
        found.push_back("scroll-v");
    if (summary.horizontalScrolls > 0)
        found.push_back("scroll-h");
    if (summary.buttons > 0)
        found.push_back("button");
    if (summary.motion > 0)
        found.push_back("motion");
    // The set drops repeats and sorts, so the text does not depend on how often or in which order
    // gestures came. Holds are left out, and a summary with holds alone reads "nothing".
    std::set<std::string> gestures;
    for (const std::string& gesture : summary.gestures) {
        if (!gesture.starts_with("HOLD"))
            gestures.insert(gesture);
    }
    found.insert(found.end(), gestures.begin(), gestures.end());
    std::string text;
    for (const std::string& kind : found)
        text += (text.empty() ? "" : " ") + kind;
    return text.empty() ? "nothing" : text;
}

std::vector<Message> messages(const std::string& output)
{
    // Info messages stand alone; debug-events puts "  ... " or the count of
    // events so far ("  13: ") before each debug message.
    static const std::regex messageLine(R"(^(?:\s*(?:\.\.\.|\d+:)\s+)?(event\d+)\s+- (.*)$)");
    std::vector<Message> found;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, messageLine))
            found.push_back({match[1], match[2]});
    }
    return found;
}

std::string eventsOf(const std::string& output, const std::string& node)
{
    std::string kept;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, eventLine) && match[1] == node)
            kept += line + '\n';
    }
    return kept;
}

std::vector<DeviceEntry> parseDeviceList(const std::string& output)
{
    std::vector<DeviceEntry> entries;
    std::istringstream lines(output);
    std::string line;
    bool open = false;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        // An empty line or one without a colon closes the entry, and the next key opens a new one.
        // A "Device" key opens one in any case, so entries need no gap between them.
        if (line.empty() || colon == std::string::npos) {
            open = false;
            continue;
        }
        const std::string key = line.substr(0, colon);
        // Only the first colon splits the line, so a value may hold colons itself. A key with
        // nothing but spaces after it gets an empty value.
        const auto start = line.find_first_not_of(' ', colon + 1);
        const std::string value = start == std::string::npos ? std::string() : line.substr(start);
        if (key == "Device" || !open) {
            entries.emplace_back();
            open = true;
        }
        entries.back()[key] = value;
    }
    return entries;
}

namespace {

// Starts the command with its output (and errors) going to `logPath`.
pid_t spawn(std::vector<std::string> command, const std::string& logPath)
{
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot start " + command.front());
    // Only the child gets here. execvp returns only when it fails, and _exit then ends the child
    // without running the exit handlers or flushing the stream buffers it shares in copy with the
    // parent.
    if (child == 0) {
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        std::vector<char*> arguments;
        for (std::string& argument : command)
            arguments.push_back(argument.data());
        // execvp finds the end of the arguments by this null pointer.
        arguments.push_back(nullptr);
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    return child;
}

void end(pid_t child)
{
    // kill takes 0 for the whole process group and -1 for every process it may signal, so such
    // values must not reach it.
    if (child <= 0)
        return;
    ::kill(child, SIGTERM);
    // Waiting reaps the child, so no zombie stays behind and its log is complete on return. It
    // blocks until the child has exited.
    int status = 0;
    ::waitpid(child, &status, 0);
}

} // namespace

DebugEvents::DebugEvents(std::string devnode, Reading reading, std::string logPath)
    : DebugEvents(std::vector<std::string>{std::move(devnode)}, reading, std::move(logPath))
{
}

DebugEvents::DebugEvents(std::vector<std::string> devnodes, Reading reading, std::string logPath)
    : devnode_(devnodes.at(0))
    , devices(devnodes.size())
    , reading_(reading)
    , path(std::move(logPath))
{
    // Line by line, so that a look never ends in the middle of an event.
    std::vector<std::string> command{"stdbuf", "-oL", "libinput", "debug-events"};
    for (const std::string& node : devnodes)
        command.insert(command.end(), {"--device", node});
    if (reading == Reading::tapping)
        command.push_back("--enable-tap");
    if (reading == Reading::verbose)
        command.push_back("--verbose");
    // Emptied before the process starts, or a log left by an earlier run at
    // this path would read as this one's until the child truncates it.
    std::ofstream(path, std::ios::trunc);
    pid = spawn(command, path);
    if (std::getenv("DESKTOP_RECORD"))
        recorder = spawn({"libinput", "record", devnode_}, path + ".yml");
}

DebugEvents::~DebugEvents()
{
    end(pid);
    end(recorder);
}

bool DebugEvents::waitUntilReading(std::chrono::milliseconds limit)
{
    return eventually(limit, [this] {
        const std::string text = SharedFile::read(path);
        std::size_t added = 0;
        for (auto at = text.find("DEVICE_ADDED"); at != std::string::npos; at = text.find("DEVICE_ADDED", at + 1))
            ++added;
        return added >= devices;
    });
}

bool DebugEvents::stale() const
{
    const std::string text = SharedFile::read(path);
    return text.find("DEVICE_REMOVED") != std::string::npos
        || text.find("log rate limit exceeded") != std::string::npos;
}

std::uintmax_t DebugEvents::size() const
{
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    // A log that cannot be measured counts as empty, which makes skip set the mark to the start.
    return error ? 0 : bytes;
}

void DebugEvents::skip()
{
    offset = size();
}

std::string DebugEvents::output() const
{
    std::string text = SharedFile::read(path, offset);
    // A line still being written is read next time.
    text.erase(text.find_last_of('\n') + 1);
    return text;
}

} // namespace LibinputLog
