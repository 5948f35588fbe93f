#pragma once

#include <string_view>

// Where the worker writes its one log line per admitted gesture. Injected by
// the application; called on the tap thread, so an implementation must be
// thread-safe and must not block.
class ScrollLog {
public:
    virtual ~ScrollLog() = default;

    virtual bool isInfoEnabled() const = 0;
    virtual void info(std::string_view line) = 0;
};
