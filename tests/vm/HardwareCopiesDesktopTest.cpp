// What the desktop's libinput makes of a hardware mouse, and of Brisko's copy
// of it: the same clicks and the same scrolling. The mice are made through
// uhid with real hardware's report descriptors, so the kernel's own HID
// drivers make their nodes and libinput takes them for hardware, with the
// button debouncing and the wheel's filtering it gives hardware; Brisko's tap
// takes each and makes its copy through uinput. Each case plays the same hand
// on the mouse twice, with libinput reading the mouse alone and then the copy,
// and both must come out as libinput treats the hardware: a switch that
// bounces clicks once, a wheel touched from rest does not scroll, and a whole
// detent does.
// Run inside the VM by hardware-session.sh:
//   hardware_copies_desktop_tests PACKAGE_FILES COPY_PROPERTIES_PROGRAM
// (tests/vm/guest/package-files.sh and the built brisko-copy-properties)

#include "Eventually.h"
#include "GuestShell.h"
#include "HidHardware.h"
#include "InputNodes.h"
#include "LibinputLog.h"
#include "UhidDevice.h"

#include "platform/linux/input/LinuxEventServices.h"
#include "tap/TapWorker.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using GuestShell::output;
using GuestShell::run;
using HidHardware::Mouse;

namespace {

// The hand on a mouse, report by report, in real time: the kernel stamps
// each report as it arrives, and libinput's debouncing and wheel filtering go
// by those stamps.
class Hand {
public:
    Hand(UhidDevice& played, const Mouse& kind)
        : device(played)
        , mouse(kind)
    {
    }

    void press() { send(left, 0, 0); }
    void release() { send(0, 0, 0); }
    // The wheel turned `units` of the mouse's own, one report each.
    void turn(int units, std::chrono::milliseconds apart)
    {
        for (int i = 0; i < units; ++i) {
            send(held, 0, 1);
            std::this_thread::sleep_for(apart);
        }
    }
    void nudgePointer() { send(held, 1, 0); }
    void wait(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

private:
    static constexpr std::uint16_t left = 0x01;

    void send(std::uint16_t buttons, int dx, int wheel)
    {
        held = buttons;
        device.send(mouse.report(buttons, dx, wheel, 0));
    }

    UhidDevice& device;
    const Mouse& mouse;
    std::uint16_t held = 0;
};

struct Case {
    std::string what;
    Mouse (*mouse)();
    std::function<void(Hand&)> act;
    // What libinput makes of it on the hardware.
    int presses;
    int releases;
    bool scrolls;
};

// A worn switch: it opens for 3 ms before it closes for good, so the mouse
// reports press, release, press within 6 ms (libinput's debouncing takes
// such a bounce, within its 25 ms, for one press).
void bouncingClick(Hand& hand)
{
    hand.press();
    hand.wait(3ms);
    hand.release();
    hand.wait(3ms);
    hand.press();
    hand.wait(120ms);
    hand.release();
}

void cleanClick(Hand& hand)
{
    hand.press();
    hand.wait(120ms);
    hand.release();
}

const std::vector<Case> cases{
    {"a click", HidHardware::microsoftTransceiver, cleanClick, 1, 1, false},
    {"a click whose switch bounces for 3 ms", HidHardware::microsoftTransceiver, bouncingClick, 1, 1, false},
    {"the resting wheel touched by 1/12 of a detent", HidHardware::microsoftTransceiver,
     [](Hand& hand) { hand.turn(1, 20ms); }, 0, 0, false},
    {"the wheel rolled a whole detent", HidHardware::microsoftTransceiver, [](Hand& hand) { hand.turn(12, 8ms); },
     0, 0, true},
    {"a click whose switch bounces for 3 ms", HidHardware::mxMaster3, bouncingClick, 1, 1, false},
    // ModelScrollOnMiddleClick (libinput 1.30 on) keeps the MX Master's wheel
    // accumulating from rest for any movement; older libinput always did.
    {"the resting wheel turned by 5/15 of a detent", HidHardware::mxMaster3,
     [](Hand& hand) { hand.turn(5, 20ms); }, 0, 0, false},
    {"the wheel rolled a whole detent", HidHardware::mxMaster3, [](Hand& hand) { hand.turn(15, 8ms); }, 0, 0, true},
};

std::string firstLine(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The platform, as every suite's results name it.
std::string platform()
{
    if (const char* named = std::getenv("BRISKO_PLATFORM"))
        return named;
    std::string id, codename;
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);) {
        if (line.starts_with("VERSION_ID="))
            id = line.substr(11);
        if (line.starts_with("VERSION_CODENAME="))
            codename = line.substr(17);
    }
    if (id == "\"12\"")
        return "debian-12";
    return id.empty() ? "sid" : codename;
}

struct Outcome {
    bool read = false;
    LibinputLog::Summary summary;
};

// libinput reading one node while the hand plays on the mouse. A nudge of
// the pointer closes the run: once libinput shows it, it has shown all that
// came before, and its 25 ms timers have long run out.
Outcome play(const std::string& node, Hand& hand, const Case& row, const std::string& log)
{
    LibinputLog::DebugEvents events(node, LibinputLog::Reading::verbose, log);
    Outcome outcome;
    if (!events.waitUntilReading(60s))
        return outcome;
    // The wheel comes to rest in libinput's eyes after 500 ms without movement.
    hand.wait(700ms);
    row.act(hand);
    hand.wait(300ms);
    hand.nudgePointer();
    outcome.read = eventually(30s, [&] { return events.summary().motion > 0; });
    outcome.summary = events.summary();
    return outcome;
}

std::string counts(const LibinputLog::Summary& summary)
{
    return "presses " + std::to_string(summary.buttons) + ", releases " + std::to_string(summary.releases)
         + ", scrolls " + std::to_string(summary.wheelScrolls);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: hardware_copies_desktop_tests PACKAGE_FILES COPY_PROPERTIES_PROGRAM\n";
        return 2;
    }
    int passed = 0;
    int failed = 0;
    const std::string where = platform();
    const auto verdict = [&](bool ok, const std::string& what) {
        (ok ? passed : failed) += 1;
        std::cout << (ok ? "PASS " : "FAIL ") << "[" << where << "] " << what << std::endl;
    };
    std::cout << "      " << where << ", " << output("libinput --version") << std::flush;
    // What real parents give the originals: udev's bus from the USB path.
    std::ofstream("/etc/udev/rules.d/60-zz-test-parents.rules")
        << R"(SUBSYSTEM=="input", KERNEL=="event*", ENV{ID_BUS}=="", ATTRS{phys}=="usb-*", ENV{ID_BUS}="usb")" << '\n';
    if (!run("udevadm control --reload-rules") || !run(std::string(argv[1]) + " install " + argv[2])) {
        verdict(false, "the package's files installed");
        return 1;
    }
    const std::string logs = std::getenv("VM_LOGS") ? std::getenv("VM_LOGS") : "/vm-out";
    int caseNumber = 0;
    for (const Case& row : cases) {
        ++caseNumber;
        const Mouse mouse = row.mouse();
        const std::string name = mouse.description.name + ": " + row.what;
        UhidDevice device(mouse.description);
        const std::string node = device.node();
        if (node.empty()) {
            verdict(false, name + ": the kernel's driver made no node");
            continue;
        }
        run("udevadm settle --timeout=60");
        if (mouse.firmware && !eventually(30s, [&] { return mouse.firmware->highResolutionWheel(); })) {
            verdict(false, name + ": the kernel switched the wheel to high resolution");
            continue;
        }
        Hand hand(device, mouse);
        const std::string prefix = logs + "/hardware-" + std::to_string(caseNumber);
        const Outcome alone = play(node, hand, row, prefix + "-alone.log");

        auto services = std::make_shared<LinuxEventServices>(LinuxEventServices::Options{});
        auto worker = TapWorker::create(services);
        if (!worker->start()) {
            verdict(false, name + ": Brisko's tap started");
            continue;
        }
        const std::string kernelName = firstLine("/sys/class/input/" + InputNodes::sysname(node) + "/device/name");
        const bool taken = eventually(10s, [&] { return !InputNodes::copyOf(kernelName).empty(); });
        run("udevadm settle --timeout=60");
        const Outcome copied =
            taken ? play(InputNodes::copyOf(kernelName), hand, row, prefix + "-copy.log") : Outcome{};
        worker->stop();

        const auto matches = [&](const Outcome& outcome) {
            return outcome.read && outcome.summary.buttons == row.presses && outcome.summary.releases == row.releases
                && (outcome.summary.wheelScrolls > 0) == row.scrolls;
        };
        const std::string expected = "expected presses " + std::to_string(row.presses) + ", releases "
                                   + std::to_string(row.releases) + (row.scrolls ? ", scrolls" : ", no scroll");
        verdict(matches(alone), name + ", without Brisko: " + (alone.read ? counts(alone.summary) : "libinput read nothing") + " (" + expected + ")");
        verdict(taken && matches(copied),
                name + ", through Brisko's copy: "
                    + (!taken ? "not taken" : copied.read ? counts(copied.summary) : "libinput read nothing") + " ("
                    + expected + ")");
    }
    run(std::string(argv[1]) + " remove");
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
