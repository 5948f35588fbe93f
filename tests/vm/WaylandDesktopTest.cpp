// The mouse side wheel on a Wayland desktop's whole input stack: a mouse
// through the kernel, Brisko's copy, udev and the compositor's own libinput
// (labwc) into native Wayland windows and Resolve's X11 window under
// XWayland, with the frame keys from Brisko's keyboard through the same path.
// Run inside the test VM by wayland-session.sh:
//   wayland_desktop_tests BRISKO LOGS COMPOSITOR_PID MODIFIER_SERVICE NAME APP_ID [NAME APP_ID...]
// with MODIFIER_SERVICE "none" when the build has none, and the windows
// "Kdenlive" (a native editor), "Browser" (a native browser) and "Resolve".

#include "BriskoProcess.h"
#include "Eventually.h"
#include "GuestDevices.h"
#include "GuestShell.h"
#include "InputNodes.h"
#include "KeyMonitor.h"
#include "Verdicts.h"
#include "WaylandDesktop.h"
#include "WaylandLatency.h"
#include "WindowLog.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using GuestDevices::Mouse;

namespace {

constexpr const char* frameKeyboard = "Brisko frame keys";

struct Window {
    std::string name;
    std::string appId;
    WindowLog::Reader log;
};

struct Known {
    std::string front; // what Brisko's log names as the front application
    bool x11 = false; // an X11 window, whose held keys XWayland tells Brisko
};
const std::map<std::string, Known> known{
    {"Kdenlive", {"org.kde.kdenlive"}},
    {"Browser", {"(not a host application)"}},
    {"Resolve", {"com.blackmagic-design.DaVinciResolve", true}},
};

struct Session {
    Session(std::string logFolder, pid_t compositor)
        : logs(std::move(logFolder))
        , desktop(compositor)
    {
    }

    std::string logs;
    WaylandDesktop desktop;
    std::vector<Window> windows;
    std::unique_ptr<BriskoProcess> brisko;
    std::unique_ptr<KeyMonitor> frameKeys;
    // The desktop's own input devices, plugged in once the compositor runs.
    GuestDevices::Keyboard keyboard;
    Mouse mouse;

    Window& window(const std::string& name)
    {
        for (Window& each : windows) {
            if (each.name == name)
                return each;
        }
        throw std::invalid_argument("no window named " + name);
    }

    std::map<std::string, std::string> received() const
    {
        std::map<std::string, std::string> now;
        for (const Window& each : windows) {
            if (std::string line = WindowLog::summary(each.log.events()); !line.empty())
                now[each.name] = line;
        }
        return now;
    }

    void forgetReceived()
    {
        if (frameKeys)
            frameKeys->takePresses();
        for (Window& each : windows)
            each.log.skip();
    }

    // Until no window's log has grown for `quiet`, at most `limit`.
    void waitForQuiet(std::chrono::milliseconds quiet = 400ms, std::chrono::milliseconds limit = 5s)
    {
        const auto sizes = [this] {
            std::vector<std::uintmax_t> now;
            for (const Window& each : windows)
                now.push_back(each.log.size());
            return now;
        };
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::vector<std::uintmax_t> last = sizes();
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            if (const std::vector<std::uintmax_t> now = sizes(); now != last) {
                last = now;
                quietSince = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - quietSince >= quiet) {
                return;
            }
        }
    }

    bool compositorReads(const std::string& devnode) const { return !devnode.empty() && desktop.reads(devnode); }

    bool lastLineHas(const std::string& prefix, const std::string& text, std::chrono::milliseconds limit = 5s) const
    {
        return eventually(limit, [&] { return brisko->lastLine(prefix).find(prefix + text) != std::string::npos; });
    }

    // The window in front as the compositor has it, and as Brisko follows it;
    // then the pointer nudged, so the compositor hands the pointer to the
    // window now under it, as a hand on the mouse does.
    bool bringToFront(Window& front)
    {
        if (!desktop.focus(front.appId) || !lastLineHas("front application: ", known.at(front.name).front))
            return false;
        mouse.move(1, 0);
        mouse.move(-1, 0);
        return true;
    }

    // Brisko started with its defaults; whether it took the mouse and made its
    // keyboard, the compositor reads both, its focus reports are live and its
    // panel is up.
    bool startBrisko(const std::string& binary)
    {
        brisko = std::make_unique<BriskoProcess>(binary, "/tmp/brisko-home", "", logs + "/brisko.log");
        bool ready = eventually(10s, [&] { return compositorReads(InputNodes::original(frameKeyboard)); });
        frameKeys = std::make_unique<KeyMonitor>(InputNodes::original(frameKeyboard));
        ready = eventually(10s, [&] { return compositorReads(InputNodes::copyOf(mouse.name())); }) && ready;
        ready = lastLineHas("the compositor's focus reports ", "are live", 10s) && ready;
        // With no tray on this desktop the panel opens as a window at start
        // and, once the compositor maps it, takes the focus; the cases move
        // it on from there.
        return lastLineHas("panel shown ", "as a window", 10s) && brisko->waitForFront(brisko->pid(), 10s) && ready;
    }
};

int noticeLines(const BriskoProcess& brisko)
{
    const std::string log = brisko.log();
    int lines = 0;
    for (std::size_t at = log.find("panel notice:"); at != std::string::npos; at = log.find("panel notice:", at + 1))
        ++lines;
    return lines;
}

// One thing a user does with a window in front and what each window must
// receive from it (WindowLog::summary's form; a window not named receives
// nothing).
struct WaylandCase {
    std::string what;
    std::string front;
    std::vector<std::uint16_t> held; // keys held on the keyboard meanwhile
    std::function<void(Mouse&)> act;
    std::map<std::string, std::string> received;
    std::string skipped = {}; // why the case cannot run in this build, if it cannot
};

std::string describe(const std::map<std::string, std::string>& received)
{
    std::string text;
    for (const auto& [window, line] : received)
        text += (text.empty() ? "" : ", ") + window + ": " + line;
    return text.empty() ? "nothing" : text;
}

std::vector<WaylandCase> cases(bool modifierService)
{
    const std::string noService = modifierService
        ? std::string()
        : "this build has no modifier service (brisko-modifiers), the only witness of a modifier held over a native "
          "Wayland window";
    const auto roll = [](int detents) { return [detents](Mouse& m) { m.rollSideways(detents); }; };
    return {
        {"roll the side wheel right 3 detents over the native Kdenlive in front", "Kdenlive", {}, roll(3),
         {{"Kdenlive", "Right*3"}}},
        {"roll it left 2 detents over the native Kdenlive", "Kdenlive", {}, roll(-2), {{"Kdenlive", "Left*2"}}},
        {"roll right 3 detents over Resolve under XWayland", "Resolve", {}, roll(3), {{"Resolve", "Right*3"}}},
        {"scroll the main wheel down over the native Kdenlive", "Kdenlive", {},
         [](Mouse& m) { m.scroll(-2); }, {{"Kdenlive", "b5*2"}}},
        {"roll right 3 detents over the native browser in front", "Browser", {}, roll(3), {{"Browser", "b7*3"}}},
        // XWayland has the keyboard over an X11 window, and tells the keys held.
        {"roll left 2 detents over Resolve under XWayland with Alt held", "Resolve", {KEY_LEFTALT}, roll(-2),
         {{"Resolve", "b6*2"}}},
        {"roll right 2 detents over Resolve under XWayland with Control held", "Resolve", {KEY_LEFTCTRL}, roll(2),
         {{"Resolve", "b7*2"}}},
        // What the modifier cases expect of the editor, where nothing scrubs.
        {"roll right 2 detents over the native browser with Alt held", "Browser", {KEY_LEFTALT}, roll(2),
         {{"Browser", "b7*2"}}},
        {"roll right 2 detents over the native browser with Shift held", "Browser", {KEY_LEFTSHIFT}, roll(2),
         {{"Browser", "b7*2"}}},
        {"roll over the native Kdenlive with Alt held", "Kdenlive", {KEY_LEFTALT}, roll(2), {{"Kdenlive", "b7*2"}},
         noService},
        {"roll over the native Kdenlive with Shift held", "Kdenlive", {KEY_LEFTSHIFT}, roll(2),
         {{"Kdenlive", "b7*2"}}, noService},
    };
}

// The empty string when every window received what it must, else what went wrong.
std::string run(Session& session, const WaylandCase& c, std::map<std::string, std::string>& received)
{
    std::string problems;
    if (!session.bringToFront(session.window(c.front)))
        problems += c.front + " did not come to the front (Brisko's last: "
            + session.brisko->lastLine("front application: ") + "); ";
    // Over an X11 window Brisko reads the keys held from XWayland's keyboard
    // state, which says when it has them.
    const bool told = !c.held.empty() && known.at(c.front).x11;
    for (std::uint16_t key : c.held)
        session.keyboard.press(key);
    if (told && !session.lastLineHas("modifiers held: ", "true"))
        problems += "Brisko did not see the modifier; ";
    session.waitForQuiet();
    session.forgetReceived();
    c.act(session.mouse);
    eventually(5s, [&] { return session.received() == c.received; });
    session.waitForQuiet();
    received = session.received();
    for (auto key = c.held.rbegin(); key != c.held.rend(); ++key)
        session.keyboard.release(*key);
    if (told && !session.lastLineHas("modifiers held: ", "false"))
        problems += "Brisko did not see the modifier let go; ";
    if (received != c.received)
        problems += "received other events (Brisko's keyboard sent: " + session.frameKeys->takePresses() + "); ";
    return problems;
}

int runCases(Session& session, bool modifierService, std::ostream& out)
{
    Verdicts verdicts(out);
    for (const WaylandCase& c : cases(modifierService)) {
        if (!c.skipped.empty()) {
            verdicts.skip(c.what + ": " + c.skipped);
            continue;
        }
        std::map<std::string, std::string> received;
        const std::string problems = run(session, c, received);
        std::string detail = "received: " + describe(received);
        if (!problems.empty())
            detail += "\n      expected: " + describe(c.received) + "\n      " + problems;
        verdicts.verdict(problems.empty(), c.what, detail);
    }
    // The panel, opened through the call a second launch of Brisko makes, says
    // what labwc keeps from Brisko: its window list tells the front window,
    // not the one under the pointer.
    const int before = noticeLines(*session.brisko);
    GuestShell::run("dbus-send --session --type=method_call --dest=org.brisko.Brisko /org/brisko/Brisko "
                    "org.brisko.Brisko.ShowPanel");
    const bool shown = eventually(5s, [&] { return noticeLines(*session.brisko) > before; });
    const std::string notice = shown ? session.brisko->lastLine("panel notice:") : "(the panel told nothing)";
    verdicts.verdict(notice.find("which window is under the pointer") != std::string::npos,
                     "the panel says labwc does not tell the window under the pointer", "its notice: " + notice);
    return verdicts.finish();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7 || (argc - 5) % 2 != 0) {
        std::cerr << "usage: wayland_desktop_tests BRISKO LOGS COMPOSITOR_PID MODIFIER_SERVICE NAME APP_ID...\n";
        return 2;
    }
    try {
        const std::string logs = argv[2];
        Session session(logs, static_cast<pid_t>(std::atol(argv[3])));
        for (int i = 5; i + 1 < argc; i += 2)
            session.windows.push_back({argv[i], argv[i + 1], WindowLog::Reader(logs + "/window-" + argv[i] + ".log")});
        const bool modifierService = std::string(argv[4]) != "none";
        if (!eventually(10s, [&] { return session.compositorReads(InputNodes::original(session.mouse.name())); })
            || !eventually(10s, [&] { return session.compositorReads(InputNodes::original(session.keyboard.name())); }))
            return failedToStart(std::cout, "labwc's libinput took the virtual mouse and keyboard");
        if (!session.startBrisko(argv[1]))
            return failedToStart(std::cout, "Brisko took the mouse, made its keyboard and followed labwc's window list",
                                 "its log:\n" + session.brisko->log());
        // DESKTOP_LATENCY=N times N rolls on each path instead of running the
        // cases: figures to read, not to pass or fail.
        if (const char* latency = std::getenv("DESKTOP_LATENCY")) {
            const int rolls = std::max(std::atoi(latency), 1);
            struct Path {
                const char* what;
                const char* window;
                const char* arrival;
            };
            for (const Path& path : {Path{"scrubbed: the frame key at the native Kdenlive", "Kdenlive", "KeyPress"},
                                     Path{"passed through: the scroll at the native browser", "Browser", "ButtonPress"}}) {
                Window& window = session.window(path.window);
                if (!session.bringToFront(window)) {
                    std::cout << "latency: " << path.window << " did not come to the front\n";
                    continue;
                }
                session.waitForQuiet();
                measureRollToWindow(path.what, window.log.path(), path.arrival, session.mouse, rolls, logs, std::cout);
            }
            session.brisko->end(SIGTERM);
            return 0;
        }
        const int failed = runCases(session, modifierService, std::cout);
        session.brisko->end(SIGTERM);
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        return failedToStart(std::cout, error.what());
    }
}
