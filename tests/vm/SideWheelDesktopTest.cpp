// The mouse side wheel on the whole desktop input stack: a mouse through the
// kernel, Brisko's copy, udev and the X server's libinput into real windows.
// Run inside the test VM by side-wheel-session.sh:
//   side_wheel_desktop_tests BRISKO LOGS NAME ID PID [NAME ID PID...]
// with the windows "Resolve" (Resolve's class), "ResolveByPath" (no class;
// its process is /opt/resolve/bin/resolve), "Browser", and one for each Linux
// editor by its name ("Kdenlive"…) with that editor's class.

#include "DesktopCases.h"
#include "DesktopSession.h"
#include "Eventually.h"
#include "GuestDevices.h"
#include "InputNodes.h"
#include "Verdicts.h"
#include "WheelLatency.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>

using namespace std::chrono_literals;
using GuestDevices::Keyboard;
using GuestDevices::Mouse;

namespace {

const std::string mouseName = GuestDevices::mxMaster3S().name;

// The devices the cases use; the mouse can be unplugged and plugged again.
struct Hardware {
    Keyboard keyboard;
    std::unique_ptr<Mouse> mouse = std::make_unique<Mouse>();
};

Hardware* hardware = nullptr;

Mouse& mouse()
{
    return *hardware->mouse;
}

// An action that only moves the mouse.
DesktopCase::Action rolls(std::function<void(Mouse&)> gesture)
{
    return [gesture](DesktopSession&, std::ostream&) {
        gesture(mouse());
        return true;
    };
}

// Starts Brisko afresh with these settings, then acts.
DesktopCase::Action afterStartWith(std::string settings, std::function<void(Mouse&)> gesture)
{
    return [settings, gesture](DesktopSession& session, std::ostream& out) {
        if (!session.startBrisko(settings, {mouseName})) {
            out << "Brisko did not take the mouse after starting; ";
            return false;
        }
        gesture(mouse());
        return true;
    };
}

// Plugs in another mouse, waits until Brisko takes it, acts with it, and
// unplugs it.
DesktopCase::Action whilePlugged(GuestDevices::Description description, std::function<void(Mouse&)> gesture)
{
    return [description, gesture](DesktopSession& session, std::ostream& out) {
        Mouse plugged(description);
        if (!session.waitForCopy(description.name)) {
            out << "Brisko did not take " << description.name << "; ";
            return false;
        }
        gesture(plugged);
        session.waitForQuiet();
        return true;
    };
}

std::vector<DesktopCase> cases()
{
    const std::string resolve = "Resolve";
    const std::string byPath = "ResolveByPath";
    const std::string browser = "Browser";
    std::vector<DesktopCase> all{
        {"roll the side wheel right 3 detents over Resolve", resolve, resolve, {},
         rolls([](Mouse& m) { m.rollSideways(3); }), {{resolve, "Right*3"}}},
        {"roll it left 2 detents over Resolve", resolve, resolve, {},
         rolls([](Mouse& m) { m.rollSideways(-2); }), {{resolve, "Left*2"}}},
        {"a free-spinning wheel: 8 notches of a quarter detent", resolve, resolve, {},
         rolls([](Mouse& m) { m.rollSidewaysFinely(30, 8); }), {{resolve, "Right*2"}}},
        {"scroll the main wheel down over Resolve", resolve, resolve, {},
         rolls([](Mouse& m) { m.scroll(-2); }), {{resolve, "b5*2"}}},
        {"roll sideways with Shift held", resolve, resolve, {KEY_LEFTSHIFT},
         rolls([](Mouse& m) { m.rollSideways(2); }), {{resolve, "b7*2"}}},
        {"roll sideways with Control held", resolve, resolve, {KEY_LEFTCTRL},
         rolls([](Mouse& m) { m.rollSideways(2); }), {{resolve, "b7*2"}}},
        {"roll sideways with Alt held", resolve, resolve, {KEY_LEFTALT},
         rolls([](Mouse& m) { m.rollSideways(-2); }), {{resolve, "b6*2"}}},
        {"roll sideways with Super held", resolve, resolve, {KEY_LEFTMETA},
         rolls([](Mouse& m) { m.rollSideways(2); }), {{resolve, "b7*2"}}},
        {"roll sideways over the browser in front", browser, browser, {},
         rolls([](Mouse& m) { m.rollSideways(3); }), {{browser, "b7*3"}}},
        {"roll over Resolve known by its executable", byPath, byPath, {},
         rolls([](Mouse& m) { m.rollSideways(2); }), {{byPath, "Right*2"}}},
        {"move and click through the copy over Resolve", resolve, resolve, {},
         rolls([](Mouse& m) {
             for (int i = 0; i < 3; ++i)
                 m.move(4, 0);
             m.click(BTN_LEFT);
             m.click(BTN_RIGHT);
         }),
         {{resolve, "motion b1 b3"}}},
        {"roll over the browser while Resolve is in front", resolve, browser, {},
         rolls([](Mouse& m) { m.rollSideways(2); }), {{browser, "b7*2"}}},
        {"unplug the mouse, plug it in again, roll", resolve, resolve, {},
         [](DesktopSession& session, std::ostream& out) {
             hardware->mouse.reset();
             // Unplugged, and plugged in again once the desktop let go of it.
             if (!eventually(5s, [] { return InputNodes::original(mouseName).empty(); })) {
                 out << "the mouse did not go away; ";
                 return false;
             }
             hardware->mouse = std::make_unique<Mouse>();
             if (!session.waitForCopy(mouseName)) {
                 out << "Brisko did not take the mouse again; ";
                 return false;
             }
             mouse().rollSideways(2);
             return true;
         },
         {{resolve, "Right*2"}}},
        {"plug in a tilt-wheel mouse without high resolution and tilt it left", resolve, resolve, {},
         whilePlugged(GuestDevices::g502(), [](Mouse& m) { m.rollSideways(-3); }), {{resolve, "Left*3"}}},
        {"roll an MX Master 3, whose wheel the kernel reports inverted, right over the browser", browser, browser, {},
         whilePlugged(GuestDevices::mxMaster3(), [](Mouse& m) { m.rollSideways(2); }), {{browser, "b7*2"}}},
        {"roll the MX Master 3 right over Resolve", resolve, resolve, {},
         whilePlugged(GuestDevices::mxMaster3(), [](Mouse& m) { m.rollSideways(2); }), {{resolve, "Right*2"}}},
        {"quit Brisko (SIGTERM) in the middle of a roll, roll and click on", resolve, resolve, {},
         [](DesktopSession& session, std::ostream& out) {
             // No pause: the detents are still queued or on their way when
             // the signal comes, and must be scrubbed all the same.
             mouse().rollSideways(2);
             if (const int status = session.endBrisko(SIGTERM); status != 0)
                 out << "Brisko did not end cleanly (status " << status << "); ";
             if (!session.waitForServer(mouseName)) {
                 out << "the X server did not get the mouse back; ";
                 return false;
             }
             mouse().rollSideways(2);
             mouse().click(BTN_LEFT);
             return true;
         },
         {{resolve, "Right*2 b7*2 b1"}}},
        {"start with reverse on at double speed", resolve, resolve, {},
         afterStartWith("[General]\nmouse.reverse=true\nmouse.speed=2\n", [](Mouse& m) { m.rollSideways(2); }),
         {{resolve, "Left*4"}}},
        {"start with Resolve unticked", resolve, resolve, {},
         afterStartWith("[General]\napp.resolve=false\n", [](Mouse& m) { m.rollSideways(2); }),
         {{resolve, "b7*2"}}},
        {"start with the side wheel off", resolve, resolve, {},
         afterStartWith("[General]\nmouse.enabled=false\n", [](Mouse& m) { m.rollSideways(2); }),
         {{resolve, "b7*2"}}},
        {"start with scrubbing off", resolve, resolve, {},
         afterStartWith("[General]\nenabled=false\n", [](Mouse& m) { m.rollSideways(2); }),
         {{resolve, "b7*2"}}},
        {"start with Kdenlive unticked and roll over it", "Kdenlive", "Kdenlive", {},
         afterStartWith("[General]\napp.kdenlive=false\n", [](Mouse& m) { m.rollSideways(2); }),
         {{"Kdenlive", "b7*2"}}},
        {"start with the defaults again and roll", resolve, resolve, {},
         afterStartWith("", [](Mouse& m) { m.rollSideways(1); }), {{resolve, "Right"}}},
    };
    // Each editor steps with the bare arrows, known by its window's class.
    for (const char* editor : {"Blender", "Flowblade", "Kdenlive", "Natron", "Olive", "Shotcut"}) {
        all.push_back({std::string("roll right 2 detents, then left 1, over ") + editor, editor, editor, {},
                       rolls([](Mouse& m) {
                           m.rollSideways(2);
                           m.rollSideways(-1);
                       }),
                       {{editor, "Right*2 Left"}}});
    }
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::cerr << "usage: side_wheel_desktop_tests BRISKO LOGS NAME ID PID [NAME ID PID...]\n";
        return 2;
    }
    try {
        DesktopSession session(argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc));
        Hardware devices;
        hardware = &devices;
        if (!session.waitForServer(mouseName) || !session.waitForServer(GuestDevices::usbKeyboard().name))
            return failedToStart(std::cout, "the X server took the virtual mouse and keyboard");
        if (!session.startBrisko("", {mouseName}))
            return failedToStart(std::cout, "Brisko took the mouse and made its keyboard", "its log:\n" + session.briskoLog());
        // DESKTOP_LATENCY=N times N rolls on each path instead of running
        // the cases: figures to read, not to pass or fail.
        if (const char* latency = std::getenv("DESKTOP_LATENCY")) {
            measureWheelLatency(session, mouse(), devices.keyboard, std::max(std::atoi(latency), 1), argv[2],
                                std::cout);
            session.endBrisko(SIGTERM);
            return 0;
        }
        // DESKTOP_CASES narrows the run to the cases whose text contains it,
        // repeated DESKTOP_REPEAT times: for chasing a fault.
        std::vector<DesktopCase> chosen;
        const char* only = std::getenv("DESKTOP_CASES");
        const int repeat = std::getenv("DESKTOP_REPEAT") ? std::atoi(std::getenv("DESKTOP_REPEAT")) : 1;
        for (int round = 0; round < repeat; ++round) {
            for (const DesktopCase& c : cases()) {
                if (!only || c.what.find(only) != std::string::npos)
                    chosen.push_back(c);
            }
        }
        const int failed = runDesktopCases(session, devices.keyboard, chosen, std::cout);
        if (session.brisko() && session.brisko()->running())
            std::cout << "Brisko idle with the tap running: " << session.brisko()->contextSwitchesPerSecond(std::chrono::seconds(10))
                      << " (context switches a second, by thread, under software emulation; a file read that"
                         " waits on the VM's shared root counts too)\n";
        session.endBrisko(SIGTERM);
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        return failedToStart(std::cout, error.what());
    }
}
