#pragma once

#include "tap/ScrollLog.h"

#include <string>
#include <unistd.h>

// The worker's log line on standard error (the journal under a systemd
// session), written without Qt so the tap thread never calls into it. Whether
// info lines are wanted is decided once, on the main thread, from the
// "brisko.scroll" logging category.
class StderrScrollLog : public ScrollLog {
public:
    explicit StderrScrollLog(bool infoEnabled) : enabled(infoEnabled) {}

    bool isInfoEnabled() const override { return enabled; }
    void info(std::string_view line) override
    {
        // One write per line, so lines from different threads never interleave.
        char buffer[512];
        const std::string_view prefix = "brisko.scroll: ";
        const std::size_t length = std::min(line.size(), sizeof buffer - prefix.size() - 1);
        std::copy(prefix.begin(), prefix.end(), buffer);
        std::copy(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(length), buffer + prefix.size());
        buffer[prefix.size() + length] = '\n';
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, buffer, prefix.size() + length + 1);
    }

private:
    const bool enabled;
};
