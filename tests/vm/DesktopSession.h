#pragma once

#include "BriskoProcess.h"
#include "GuestDesktop.h"
#include "KeyMonitor.h"
#include "WindowLog.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The test VM's desktop as the cases use it: the windows that record what they
// receive, Brisko's process, and waiting for the stack to settle.
class DesktopSession {
public:
    struct Window {
        std::string name;
        std::uint32_t id = 0;
        pid_t pid = 0;
        WindowLog::Reader log;
    };

    // `windows` as NAME ID PID triples; their logs are LOGS/window-NAME.log.
    DesktopSession(std::string brisko, std::string logs, const std::vector<std::string>& windows);

    GuestDesktop& desktop() { return desktop_; }
    std::vector<Window>& windows() { return windows_; }
    Window& window(const std::string& name);

    // Starts Brisko with the given settings file text (a running one ends
    // first) and waits until it holds a copy of each named device, its frame
    // keyboard is made, and the X server has opened both.
    bool startBrisko(const std::string& settings, const std::vector<std::string>& devices);
    // Ends Brisko with the signal; its exit status.
    int endBrisko(int signal);
    BriskoProcess* brisko() { return brisko_.get(); }
    // The frame keys Brisko posted since the last look, as its keyboard sent them.
    std::string framesPosted();
    std::string briskoLog() const;

    // Waits until Brisko's copy of the device exists and the X server reads it.
    bool waitForCopy(const std::string& device, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits until the X server reads the device itself (a new one, or one let go).
    bool waitForServer(const std::string& device, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Brings a window to the front and waits until the window manager and
    // Brisko (when it runs) both say so.
    bool bringToFront(Window& window);
    // Waits until no window's log has grown for `quiet`, at most `limit`.
    void waitForQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(400),
                      std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Forgets what every window received so far.
    void forgetReceived();
    // Waits until Brisko's last line containing `prefix` ends with `value`.
    bool waitForLog(const std::string& prefix, const std::string& value,
                    std::chrono::milliseconds limit = std::chrono::seconds(5));

    static constexpr const char* frameKeyboard = "Brisko frame keys";

private:
    std::string briskoBinary;
    std::string logs;
    int starts = 0;
    GuestDesktop desktop_;
    std::vector<Window> windows_;
    std::unique_ptr<BriskoProcess> brisko_;
    std::unique_ptr<KeyMonitor> frameKeys;
};
