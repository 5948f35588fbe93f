#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// A real X server (Xvfb) that a test starts, stops, kills and starts again on
// the same display, as a compositor does with XWayland. Its display number is
// taken from a range that servers picking the lowest free number (with-xvfb.sh)
// do not reach first, so tests running side by side keep out of each other's way.
//
// Threading: the test's thread. Lifetime: the server ends with the object.
class XvfbServer {
public:
    // Starts at once on a free display; `extraArguments` go to every start.
    explicit XvfbServer(std::vector<std::string> extraArguments = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool isRunning() const { return pid > 0; }
    // ":N", the same for every start.
    std::string display() const { return ":" + std::to_string(number); }

    // Starts it again on the same display; whether it became ready.
    bool start();
    // Ends it at once, as a crash would; its clients see their sockets close.
    void kill();
    // Freezes and thaws it: its clients' requests go unanswered meanwhile.
    void pause();
    void resume();

private:
    bool startOn(int displayNumber);

    std::vector<std::string> arguments;
    int number = -1;
    pid_t pid = -1;
};
