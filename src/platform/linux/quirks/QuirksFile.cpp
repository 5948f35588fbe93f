#include "platform/linux/quirks/QuirksFile.h"

#include "platform/linux/quirks/QuirkKeys.h"
#include "platform/linux/quirks/QuirkValues.h"

#include <fstream>
#include <string_view>
#include <system_error>

namespace {

// Where a section is, as libinput's reader tracks it: a section opens with
// Match lines, then Model and Attr lines, and only then may the next begin.
enum class Expect { section, match, matchOrValue, valueOrSection };

// The line without its comment and the blanks before it.
std::string_view withoutComment(std::string_view line)
{
    const std::size_t hash = line.find('#');
    if (hash == std::string_view::npos)
        return line;
    line = line.substr(0, hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// A Key=value line into the section; false when libinput would refuse it.
bool readValueLine(std::string_view line, QuirkSection& section)
{
    const std::vector<std::string_view> parts = QuirkValues::split(line, '=');
    if (parts.size() != 2 || parts[1].front() == '"' || parts[1].front() == '\'')
        return false;
    const std::string_view key = parts[0];
    const std::string_view value = parts[1];
    if (key.starts_with("Match"))
        return section.match.add(key, value);
    if (!key.starts_with("Model") && !key.starts_with("Attr"))
        return false;
    std::optional<QuirkSetting> setting = QuirkKeys::read(key, value);
    if (!setting)
        return false;
    if (!std::holds_alternative<std::monostate>(*setting))
        section.settings.push_back(std::move(*setting));
    return true;
}

// Why libinput would refuse the line where the reader is, or "".
std::string readLine(std::string_view line, Expect& expect, std::vector<QuirkSection>& sections)
{
    if (line.back() == ' ' || line.back() == '\t')
        return "blanks at the end of the line";
    if (line.front() == '[') {
        if (line.back() != ']')
            return "no ] closes the section's name";
        if (expect != Expect::section && expect != Expect::valueOrSection)
            return "the section before has no Match line or no Model or Attr line";
        sections.emplace_back();
        expect = Expect::match;
        return "";
    }
    if (line.front() < 'A' || line.front() > 'Z')
        return "a line starts with neither [ nor a capital letter";
    const bool isMatch = line.starts_with("Match");
    switch (expect) {
    case Expect::section:
        return "a line comes before the first [section]";
    case Expect::match:
        if (!isMatch)
            return "a section does not open with a Match line";
        expect = Expect::matchOrValue;
        break;
    case Expect::matchOrValue:
        if (!isMatch)
            expect = Expect::valueOrSection;
        break;
    case Expect::valueOrSection:
        if (isMatch)
            return "a Match line comes after a Model or Attr line";
        break;
    }
    if (!readValueLine(line, sections.back()))
        return "libinput cannot read \"" + std::string(line) + "\"";
    return "";
}

} // namespace

std::string QuirksFile::read(const std::filesystem::path& path, std::vector<QuirkSection>& sections)
{
    std::error_code error;
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found)
        return "";
    std::ifstream in(path);
    if (!in)
        return path.string() + ": cannot be opened";
    Expect expect = Expect::section;
    int lineNumber = 0;
    for (std::string text; std::getline(in, text);) {
        ++lineNumber;
        const std::string_view line = withoutComment(text);
        if (line.empty())
            continue;
        if (std::string why = readLine(line, expect, sections); !why.empty())
            return path.string() + ":" + std::to_string(lineNumber) + ": " + why;
    }
    if (expect != Expect::valueOrSection)
        return path.string() + ": the file has no section, or its last has no Match line or no Model or Attr line";
    return "";
}
