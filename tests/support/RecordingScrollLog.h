/*
 * Collects log lines under a mutex; the info switch is a separate atomic that a test can flip
 * while a worker runs.
 */
#pragma once

#include "tap/ScrollLog.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// Keeps every line the worker writes. Thread-safe.
class RecordingScrollLog : public ScrollLog {
public:
    std::atomic<bool> infoEnabled{true};

    bool isInfoEnabled() const override { return infoEnabled; }
    // Stores the line even while infoEnabled is false: heeding the switch is the caller's part.
    void info(std::string_view line) override
    {
        const std::lock_guard guard(mutex);
        written.emplace_back(line);
    }
    std::vector<std::string> lines() const
    {
        const std::lock_guard guard(mutex);
        return written;
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> written;
};
