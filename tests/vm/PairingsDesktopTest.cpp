// The desktop's libinput pairs devices with each other: a laptop's touchpad
// with its keyboard (disable-while-typing), with its TrackPoint (the top
// strip's buttons), with its lid and tablet-mode switches (the pad is
// suspended), and a pen with the finger node of its tablet (touch is ignored
// while the pen is near). Each case plugs in real hardware's devices and runs
// libinput twice: on the originals alone, and with Brisko's tap running, which
// takes the touchpad and makes its copy (the grabbed original stays in the
// seat, as a desktop keeps it). The copy must pair as its original did: the
// same pairing messages, logged by or about the same roles, and the same
// behaviour when the pairing is put to work.
// Run inside the VM by pairings-session.sh:
//   input_pairings_desktop_tests PACKAGE_FILES COPY_PROPERTIES
// (tests/vm/guest/package-files.sh and the brisko-copy-properties program)

#include "Eventually.h"
#include "GuestDevices.h"
#include "GuestShell.h"
#include "InputNodes.h"
#include "LibinputLog.h"
#include "PairedHardware.h"
#include "Verdicts.h"

#include "platform/linux/input/LinuxEventServices.h"
#include "tap/TapWorker.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using GuestDevices::Description;
using GuestDevices::event;
using GuestShell::run;

namespace {

// What real parents give the originals, and never the copies: the bus as
// udev names it, through which the hardware database finds a touchpad's
// integration. It runs after Brisko's 61-brisko-copies.rules has marked the copies.
const char* const originalsRule =
    R"(SUBSYSTEM=="input", KERNEL=="event*", ENV{BRISKO_COPY}!="1", ENV{ID_BUS}=="", ATTRS{phys}=="usb-*", ENV{ID_BUS}="usb")"
    "\n"
    R"(SUBSYSTEM=="input", KERNEL=="event*", ENV{BRISKO_COPY}!="1", ENV{ID_BUS}=="", ATTRS{phys}=="isa0060/serio*|synaptics-pt/*", ENV{ID_BUS}="i8042")"
    "\n";

// The messages through which libinput 1.22 says that it paired two devices
// (evdev-mt-touchpad.c, evdev-tablet.c, at debug level).
const std::vector<std::string> pairingMarks{"palm: dwt activated with", "lid: activated for",
                                            "tablet-mode: activated for", "touch-arbitration: activated for",
                                            "tablet-rotation:", "touchpad-rotation:"};

// Pairings that libinput 1.28 and later make with one touch surface of a
// group only, the first they meet, which with Brisko is the grabbed original
// (libinput 1.22 makes them with every one): known and filed, where the
// platform's libinput pairs so.
const std::vector<std::pair<std::string, std::string>> pairedOnceFaults{
    {"tablet-rotation:",
     "a pen turns only the first touch surface of its group with it when set left-handed (libinput's "
     "tablet-rotation), and with Brisko that is the grabbed original: a left-handed pen leaves the copy unturned"},
};

// The known fault of a pairing found once where each pad node was expected.
std::string knownFaultOf(const std::string& line, std::size_t found, std::size_t expected)
{
    for (const auto& [mark, fault] : pairedOnceFaults) {
        if (line.find(mark) != std::string::npos && found == 1 && expected > 1)
            return fault;
    }
    return {};
}

bool isPairing(const std::string& text)
{
    return std::any_of(pairingMarks.begin(), pairingMarks.end(),
                       [&](const std::string& mark) { return text.starts_with(mark); });
}

int eventNumber(const std::string& devnode)
{
    return std::stoi(InputNodes::sysname(devnode).substr(5));
}

// One libinput context on the case's devices, and who is who in it.
class Seat {
public:
    Seat(std::map<std::string, std::string> rolesByNode, const std::string& logPath)
        : roles(std::move(rolesByNode))
    {
        std::vector<std::string> nodes;
        for (const auto& [node, role] : roles)
            nodes.push_back(node);
        // In the order the kernel made them, as udev enumerates them for a seat.
        std::sort(nodes.begin(), nodes.end(),
                  [](const std::string& a, const std::string& b) { return eventNumber(a) < eventNumber(b); });
        log = std::make_unique<LibinputLog::DebugEvents>(nodes, LibinputLog::Reading::verbose, logPath);
        reading = log->waitUntilReading(30s);
    }

    bool reading = false;

    // Pairing messages as "ROLE: TEXT", the device that logged them by its role.
    std::multiset<std::string> pairings() const
    {
        std::multiset<std::string> found;
        for (const LibinputLog::Message& message : LibinputLog::messages(log->output())) {
            if (isPairing(message.text))
                found.insert(roleOf(message.node) + ": " + message.text);
        }
        return found;
    }
    bool logged(const std::string& role, const std::string& text) const
    {
        for (const LibinputLog::Message& message : LibinputLog::messages(log->output())) {
            if (roleOf(message.node) == role && message.text.starts_with(text))
                return true;
        }
        return false;
    }
    LibinputLog::Summary of(const std::string& role) const { return LibinputLog::parse(eventsOf(role)); }
    // Whether the device printed an event of this type ("TABLET_TOOL_PROXIMITY").
    bool printed(const std::string& role, const std::string& type) const
    {
        return eventsOf(role).find(type) != std::string::npos;
    }
    void skip() { log->skip(); }

private:
    std::string eventsOf(const std::string& role) const
    {
        for (const auto& [node, named] : roles) {
            if (named == role)
                return LibinputLog::eventsOf(log->output(), InputNodes::sysname(node));
        }
        return {};
    }
    std::string roleOf(const std::string& node) const
    {
        const auto found = roles.find("/dev/input/" + node);
        return found == roles.end() ? node : found->second;
    }

    std::map<std::string, std::string> roles;
    std::unique_ptr<LibinputLog::DebugEvents> log;
};

const std::string touchpadRole = "touchpad";
// The node Brisko grabbed: still in the seat, silent.
const std::string grabbedRole = "touchpad's grabbed original";

// What a user does that shows a pairing at work, and whether it showed:
// the same acts in both runs, one observation each.
struct Observation {
    std::string what;
    bool held = false;
};

struct Scene {
    GuestDevices::Touchpad& pad;
    std::map<std::string, std::unique_ptr<GuestDevices::Device>>& partners;
    Seat& seat;

    GuestDevices::Device& partner(const std::string& role) { return *partners.at(role); }
    // A short movement of one finger, and whether libinput moved the pointer
    // for it: the wait is a bound for a pad that moves, which a suppressed pad
    // sits out.
    bool nudgeMoves()
    {
        seat.skip();
        pad.nudge();
        return eventually(3s, [&] { return seat.of(touchpadRole).motion > 0; });
    }
};

struct Partner {
    std::string role;
    Description device;
};

struct Case {
    std::string name;
    Description pad;
    std::vector<Partner> partners;
    // libinput logs most pairings, but not the TrackPoint's: only its
    // behaviour shows that one.
    bool logged;
    std::function<std::vector<Observation>(Scene&)> drive;
};

std::vector<Observation> typing(Scene& scene)
{
    auto& keyboard = scene.partner("keyboard");
    keyboard.frame({event(EV_MSC, MSC_SCAN, 0x1e), event(EV_KEY, KEY_A, 1)});
    const bool movedWhileTyping = scene.nudgeMoves();
    keyboard.frame({event(EV_MSC, MSC_SCAN, 0x1e), event(EV_KEY, KEY_A, 0)});
    // Past the 500 ms that libinput waits after the last key.
    std::this_thread::sleep_for(1s);
    return {{"a touch while a key is held moves no pointer", !movedWhileTyping},
            {"the pad moves the pointer once typing stopped", scene.nudgeMoves()}};
}

// A click with a finger on the top strip's left third.
std::vector<Observation> topButtonClick(Scene& scene)
{
    scene.seat.skip();
    scene.pad.land({{-30, -30}});
    scene.pad.rest(60ms);
    scene.pad.pressButton();
    scene.pad.rest(60ms);
    scene.pad.releaseButton();
    scene.pad.liftAll();
    const auto pressed = [&](const std::string& role) { return scene.seat.of(role).buttons; };
    eventually(3s, [&] { return pressed("trackpoint") + pressed(touchpadRole) > 0; });
    return {{"a click on the top strip is the TrackPoint's button", pressed("trackpoint") == 1},
            {"and not the pad's", pressed(touchpadRole) == 0}};
}

// Flips a switch of the partner `role`, which suspends the pad and resumes it.
std::function<std::vector<Observation>(Scene&)> suspendingSwitch(std::string role, std::uint16_t code,
                                                                 std::string log)
{
    return [=](Scene& scene) -> std::vector<Observation> {
        auto& device = scene.partner(role);
        device.frame({event(EV_SW, code, 1)});
        const bool suspended =
            eventually(3s, [&] { return scene.seat.logged(touchpadRole, log + ": suspending touchpad"); });
        const bool movedSuspended = scene.nudgeMoves();
        device.frame({event(EV_SW, code, 0)});
        const bool resumed = eventually(3s, [&] { return scene.seat.logged(touchpadRole, log + ": resume touchpad"); });
        return {{"the " + role + " on suspends the pad", suspended},
                {"a touch then moves no pointer", !movedSuspended},
                {"the " + role + " off resumes it", resumed},
                {"and the pad moves the pointer again", scene.nudgeMoves()}};
    };
}

std::vector<Observation> penNear(Scene& scene)
{
    auto& pen = scene.partner("pen");
    constexpr int toolId = 0x100802; // the Grip Pen, as the wacom driver reports it in ABS_MISC
    constexpr int serial = 578837976;
    pen.frame({event(EV_ABS, ABS_X, 22000), event(EV_ABS, ABS_Y, 14000), event(EV_ABS, ABS_DISTANCE, 40),
               event(EV_ABS, ABS_TILT_X, 70), event(EV_ABS, ABS_TILT_Y, 60), event(EV_ABS, ABS_MISC, toolId),
               event(EV_MSC, MSC_SERIAL, serial), event(EV_KEY, BTN_TOOL_PEN, 1)});
    const bool near = eventually(3s, [&] { return scene.seat.printed("pen", "TABLET_TOOL_PROXIMITY"); });
    const bool movedNearPen = scene.nudgeMoves();
    pen.frame({event(EV_ABS, ABS_X, 0), event(EV_ABS, ABS_Y, 0), event(EV_ABS, ABS_DISTANCE, 0),
               event(EV_ABS, ABS_TILT_X, 0), event(EV_ABS, ABS_TILT_Y, 0), event(EV_ABS, ABS_MISC, 0),
               event(EV_MSC, MSC_SERIAL, serial), event(EV_KEY, BTN_TOOL_PEN, 0)});
    // libinput lets touches back 90 ms after the pen left.
    std::this_thread::sleep_for(500ms);
    return {{"the pen came near", near},
            {"a touch while the pen is near moves no pointer", !movedNearPen},
            {"the pad moves the pointer once the pen left", scene.nudgeMoves()}};
}

struct Run {
    bool reading = false;
    std::multiset<std::string> pairings;
    std::vector<Observation> observations;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: input_pairings_desktop_tests PACKAGE_FILES COPY_PROPERTIES\n";
        return 2;
    }
    Verdicts verdicts(std::cout);
    const auto finish = [&] { return verdicts.finish() == 0 ? 0 : 1; };
    if (!run(std::string(argv[1]) + " install " + argv[2]) || !run("udevadm settle --timeout=60")) {
        verdicts.verdict(false, "the package's files installed");
        return finish();
    }
    std::ofstream("/etc/udev/rules.d/62-test-originals.rules") << originalsRule;
    if (!run("udevadm control --reload-rules")) {
        verdicts.verdict(false, "udev read the test's rule");
        return finish();
    }

    using namespace PairedHardware;
    const std::vector<Case> cases{
        {"disable-while-typing", thinkpadClickpad(), {{"keyboard", atKeyboard()}}, true, typing},
        {"TrackPoint and top buttons", thinkpadClickpad(), {{"trackpoint", trackPoint()}}, false, topButtonClick},
        {"lid switch", thinkpadClickpad(), {{"lid switch", lidSwitch()}}, true,
         suspendingSwitch("lid switch", SW_LID, "lid")},
        {"tablet-mode switch", thinkpadClickpad(), {{"tablet-mode switch", thinkpadExtraButtons()}}, true,
         suspendingSwitch("tablet-mode switch", SW_TABLET_MODE, "tablet-mode")},
        {"pen and touch arbitration", GuestDevices::intuos5Finger(), {{"pen", GuestDevices::intuos5Pen()}}, true,
         penNear},
    };
    const std::string logs = std::getenv("VM_LOGS") ? std::getenv("VM_LOGS") : "/vm-out";
    int caseNumber = 0;
    for (const Case& row : cases) {
        ++caseNumber;
        std::cout << "== " << row.name << std::endl;
        std::map<std::string, std::unique_ptr<GuestDevices::Device>> partners;
        for (const Partner& partner : row.partners)
            partners[partner.role] = std::make_unique<GuestDevices::Device>(partner.device);
        GuestDevices::Touchpad pad(row.pad);
        run("udevadm settle --timeout=60");

        const auto play = [&](std::map<std::string, std::string> roles, const std::string& log) {
            Seat seat(std::move(roles), logs + "/pairings-" + std::to_string(caseNumber) + "-" + log + ".log");
            Run result{seat.reading, seat.pairings(), {}};
            Scene scene{pad, partners, seat};
            if (seat.reading)
                result.observations = row.drive(scene);
            return result;
        };
        std::map<std::string, std::string> roles{{pad.devnode(), touchpadRole}};
        for (const auto& [role, device] : partners)
            roles[device->devnode()] = role;
        const Run alone = play(roles, "alone");

        auto services = std::make_shared<LinuxEventServices>(LinuxEventServices::Options{});
        auto worker = TapWorker::create(services);
        if (!worker->start()) {
            verdicts.verdict(false, row.name + ": Brisko's tap started");
            continue;
        }
        const bool taken = eventually(10s, [&] { return !InputNodes::copyOf(pad.name()).empty(); });
        run("udevadm settle --timeout=60");
        bool partnersFree = true;
        for (const auto& [role, device] : partners)
            partnersFree = partnersFree && !InputNodes::isGrabbed(device->devnode());
        verdicts.verdict(partnersFree, row.name + ": Brisko leaves the " + row.partners.front().role + " alone");
        if (taken) {
            roles[pad.devnode()] = grabbedRole;
            roles[InputNodes::copyOf(pad.name())] = touchpadRole;
        }
        std::cout << "      " << pad.name() << (taken ? ": taken, its copy in the seat" : ": not taken") << std::endl;
        const Run brisko = play(roles, "brisko");
        worker->stop();

        verdicts.verdict(alone.reading && brisko.reading, row.name + ": libinput read every device in both runs");
        // The pad's own pairings, and those its partners made with it: each
        // partner pairs once with every pad node in the seat, the grabbed
        // original as well as the copy.
        const std::size_t padNodes = taken ? 2 : 1;
        for (const std::string& line : std::set<std::string>(alone.pairings.begin(), alone.pairings.end())) {
            const bool bySelf = line.starts_with(touchpadRole + ": ");
            const std::size_t expected = (bySelf ? 1 : padNodes) * alone.pairings.count(line);
            const std::size_t found = brisko.pairings.count(line);
            verdicts.verdict(found == expected,
                             row.name + ": \"" + line + "\" " + std::to_string(found) + " time(s) with Brisko, "
                                 + std::to_string(expected) + " expected",
                             {}, knownFaultOf(line, found, expected));
        }
        if (row.logged && alone.pairings.empty())
            verdicts.verdict(false, row.name + ": libinput paired the originals (no pairing message)");
        for (const std::string& line : brisko.pairings) {
            if (!alone.pairings.contains(line) && !line.starts_with(grabbedRole))
                verdicts.verdict(false, row.name + ": with Brisko only: \"" + line + "\"");
        }
        for (std::size_t i = 0; i < alone.observations.size(); ++i) {
            const Observation& before = alone.observations[i];
            const bool after = i < brisko.observations.size() && brisko.observations[i].held;
            verdicts.verdict(before.held, row.name + ": without Brisko, " + before.what);
            verdicts.verdict(after == before.held, row.name + ": with Brisko's copy, " + before.what + (after ? "" : ": no"));
        }
    }
    return finish();
}
