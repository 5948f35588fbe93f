#pragma once

#include <chrono>
#include <memory>
#include <string>

// A display in front of a real X server that hands the server's answers to
// its clients late: all of them by a fixed delay (a slow or remote server, a
// machine under load), or, while held, every reply and whatever follows it
// until let go (a server that has stopped answering but still sends what it
// sent before). What clients send passes at once. The server's byte stream
// keeps its order, as xcb needs.
//
// Threading: the test's thread; relaying happens on a thread of its own.
class SlowDisplay {
public:
    // `display` is the real server's ":N".
    explicit SlowDisplay(const std::string& display);
    ~SlowDisplay();
    SlowDisplay(const SlowDisplay&) = delete;
    SlowDisplay& operator=(const SlowDisplay&) = delete;

    // ":M", for the clients.
    std::string display() const;

    void delayEverything(std::chrono::milliseconds delay);
    void holdReplies(bool held);

private:
    struct Relay;
    std::unique_ptr<Relay> relay;
};
