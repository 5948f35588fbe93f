#include "WindowLog.h"

#include "SharedFile.h"

#include <filesystem>
#include <regex>
#include <sstream>

namespace WindowLog {

namespace {

// xev writes an event as a header line naming its kind ("KeyPress event,
// serial ...") and indented detail lines, with blank lines between events.
std::vector<std::string> blocks(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        if (line.front() != ' ')
            found.push_back(line);
        else if (!found.empty())
            found.back() += '\n' + line;
    }
    return found;
}

std::string label(const Event& event)
{
    switch (event.kind) {
    case Event::Kind::keyPress:
        return event.detail;
    case Event::Kind::buttonPress:
        return "b" + event.detail;
    case Event::Kind::motion:
        return "motion";
    default:
        return {};
    }
}

} // namespace

std::vector<Event> parse(const std::string& xevOutput)
{
    static const std::regex keysym(R"(keycode \d+ \(keysym 0x[0-9a-f]+, ([^)]+)\))");
    static const std::regex button(R"(button (\d+),)");
    std::vector<Event> events;
    for (const std::string& block : blocks(xevOutput)) {
        std::smatch match;
        if (block.starts_with("KeyPress event") || block.starts_with("KeyRelease event")) {
            if (std::regex_search(block, match, keysym))
                events.push_back({block.starts_with("KeyPress") ? Event::Kind::keyPress : Event::Kind::keyRelease,
                                  match[1]});
        } else if (block.starts_with("ButtonPress event") || block.starts_with("ButtonRelease event")) {
            if (std::regex_search(block, match, button))
                events.push_back(
                    {block.starts_with("ButtonPress") ? Event::Kind::buttonPress : Event::Kind::buttonRelease, match[1]});
        } else if (block.starts_with("MotionNotify event")) {
            events.push_back({Event::Kind::motion, {}});
        }
    }
    return events;
}

std::string summary(const std::vector<Event>& events)
{
    std::vector<std::pair<std::string, int>> runs;
    for (const Event& event : events) {
        const std::string name = label(event);
        if (name.empty())
            continue;
        if (!runs.empty() && runs.back().first == name)
            ++runs.back().second;
        else
            runs.emplace_back(name, 1);
    }
    std::string line;
    for (const auto& [name, count] : runs) {
        if (!line.empty())
            line += ' ';
        line += name;
        if (count > 1 && name != "motion")
            line += '*' + std::to_string(count);
    }
    return line;
}

Reader::Reader(std::string path)
    : path_(std::move(path))
{
}

std::uintmax_t Reader::size() const
{
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path_, error);
    return error ? 0 : bytes;
}

void Reader::skip()
{
    offset = size();
}

std::vector<Event> Reader::events() const
{
    return parse(SharedFile::read(path_, offset));
}

} // namespace WindowLog
