#include "platform/linux/quirks/LibinputQuirks.h"

#include "platform/linux/quirks/DeviceQuirksBuilder.h"
#include "platform/linux/quirks/QuirksFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The data files in the order libinput reads them: its scandir sorts by
// version, so 9-x.quirks comes before 10-x.quirks.
std::vector<fs::path> dataFiles(const fs::path& directory)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().filename().string().ends_with(".quirks"))
            files.push_back(entry->path());
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return ::strverscmp(a.filename().c_str(), b.filename().c_str()) < 0;
    });
    return files;
}

} // namespace

LibinputQuirks LibinputQuirks::load(const std::string& dataDirectory, const std::string& overrideFile)
{
    LibinputQuirks quirks;
    std::vector<fs::path> files = dataFiles(dataDirectory);
    if (files.empty()) {
        quirks.problem_ = dataDirectory + ": no quirks files";
        return quirks;
    }
    files.push_back(overrideFile);
    for (const fs::path& file : files) {
        quirks.problem_ = QuirksFile::read(file, quirks.sections_);
        if (!quirks.problem_.empty()) {
            quirks.sections_.clear();
            break;
        }
    }
    return quirks;
}

LibinputQuirks LibinputQuirks::loadSystem()
{
    std::error_code error;
    const bool packaged = fs::is_directory("/usr/share/libinput", error);
    return load(packaged ? "/usr/share/libinput" : "/usr/local/share/libinput", "/etc/libinput/local-overrides.quirks");
}

DeviceQuirks LibinputQuirks::forDevice(const QuirkDevice& device) const
{
    DeviceQuirksBuilder builder;
    for (const QuirkSection& section : sections_) {
        if (!section.match.matches(device))
            continue;
        for (const QuirkSetting& setting : section.settings)
            builder.add(setting);
    }
    return builder.result();
}

const std::string& LibinputQuirks::problem() const
{
    return problem_;
}
