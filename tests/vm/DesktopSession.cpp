#include "DesktopSession.h"

#include "Eventually.h"
#include "InputNodes.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

DesktopSession::DesktopSession(std::string binary, std::string logFolder, const std::vector<std::string>& triples)
    : briskoBinary(std::move(binary))
    , logs(std::move(logFolder))
{
    if (triples.size() % 3 != 0)
        throw std::invalid_argument("windows come as NAME ID PID");
    for (std::size_t i = 0; i < triples.size(); i += 3) {
        windows_.push_back({triples[i], static_cast<std::uint32_t>(std::stoul(triples[i + 1], nullptr, 0)),
                            static_cast<pid_t>(std::stol(triples[i + 2])),
                            WindowLog::Reader(logs + "/window-" + triples[i] + ".log")});
    }
}

DesktopSession::Window& DesktopSession::window(const std::string& name)
{
    for (Window& window : windows_) {
        if (window.name == name)
            return window;
    }
    throw std::invalid_argument("no window named " + name);
}

bool DesktopSession::startBrisko(const std::string& settings, const std::vector<std::string>& devices)
{
    if (brisko_)
        endBrisko(SIGTERM);
    ++starts;
    brisko_ = std::make_unique<BriskoProcess>(briskoBinary, "/tmp/brisko-home", settings,
                                              logs + "/brisko-" + std::to_string(starts) + ".log");
    bool ready = waitForCopy(frameKeyboard);
    frameKeys = std::make_unique<KeyMonitor>(InputNodes::original(frameKeyboard));
    for (const std::string& device : devices)
        ready = waitForCopy(device) && ready;
    for (const Window& window : windows_) {
        if (window.id == desktop_.activeWindow())
            ready = brisko_->waitForFront(window.pid, 5s) && ready;
    }
    return ready;
}

int DesktopSession::endBrisko(int signal)
{
    if (!brisko_)
        return -1;
    const int status = brisko_->end(signal);
    return status;
}

std::string DesktopSession::framesPosted()
{
    return frameKeys ? frameKeys->takePresses() : std::string();
}

std::string DesktopSession::briskoLog() const
{
    return brisko_ ? brisko_->log() : std::string();
}

bool DesktopSession::waitForCopy(const std::string& device, std::chrono::milliseconds limit)
{
    // The frame keyboard is Brisko's own device, not a copy.
    const bool own = device == frameKeyboard;
    return eventually(limit, [&] {
        const std::string node = own ? InputNodes::original(device) : InputNodes::copyOf(device);
        return !node.empty() && desktop_.serverUses(node);
    });
}

bool DesktopSession::waitForServer(const std::string& device, std::chrono::milliseconds limit)
{
    return eventually(limit, [&] {
        const std::string node = InputNodes::original(device);
        return !node.empty() && desktop_.serverUses(node);
    });
}

bool DesktopSession::bringToFront(Window& window)
{
    if (desktop_.activeWindow() != window.id) {
        desktop_.activate(window.id);
        if (!eventually(5s, [&] { return desktop_.activeWindow() == window.id; }))
            return false;
    }
    return !brisko_ || !brisko_->running() || brisko_->waitForFront(window.pid, 5s);
}

void DesktopSession::waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto sizes = [this] {
        std::vector<std::uintmax_t> now;
        for (const Window& window : windows_)
            now.push_back(window.log.size());
        return now;
    };
    std::vector<std::uintmax_t> last = sizes();
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        const std::vector<std::uintmax_t> now = sizes();
        if (now != last) {
            last = now;
            quietSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quietSince >= quiet) {
            return;
        }
    }
}

void DesktopSession::forgetReceived()
{
    framesPosted();
    for (Window& window : windows_)
        window.log.skip();
}

bool DesktopSession::waitForLog(const std::string& prefix, const std::string& value, std::chrono::milliseconds limit)
{
    return brisko_ && eventually(limit, [&] { return brisko_->lastLine(prefix).ends_with(value); });
}
