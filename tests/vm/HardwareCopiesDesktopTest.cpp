// What the desktop's libinput makes of hardware mice and touchpads, and of
// Brisko's copies of them: the same clicks and the same scrolling. The
// devices are made through uhid with real hardware's report descriptors, so
// the kernel's own HID drivers make their nodes and libinput takes them for
// hardware, with the button debouncing and the wheel filtering it gives
// hardware; Brisko's tap takes each and makes its copy through uinput. Each
// case plays the same hand twice, with libinput reading the device alone and
// then the copy, and both must come out as libinput treats the hardware: a
// mouse switch that bounces clicks once, a wheel touched from rest does not
// scroll, a whole detent does; a touchpad's swipe scrolls and its button
// clicks once.
// Run inside the VM by hardware-session.sh:
//   hardware_copies_desktop_tests PACKAGE_FILES COPY_PROPERTIES_PROGRAM
// (tests/vm/guest/package-files.sh and the built brisko-copy-properties)

#include "Eventually.h"
#include "GuestShell.h"
#include "HidHardware.h"
#include "InputNodes.h"
#include "LibinputLog.h"
#include "UhidDevice.h"
#include "Verdicts.h"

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
using HidHardware::Finger;
using HidHardware::Mouse;
using HidHardware::Touchpad;

namespace {

void wait(std::chrono::milliseconds time)
{
    std::this_thread::sleep_for(time);
}

// The hand on a mouse, report by report, in real time: the kernel stamps
// each report as it arrives, and libinput's debouncing and wheel filtering go
// by those stamps.
class MouseHand {
public:
    MouseHand(UhidDevice& played, const Mouse& kind)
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
            wait(apart);
        }
    }
    void nudgePointer() { send(held, 1, 0); }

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

// Fingers on a touchpad, reported every 7 ms as the pad scans them.
class PadHand {
public:
    PadHand(UhidDevice& played, const Touchpad& kind)
        : device(played)
        , pad(kind)
    {
    }

    // Fingers side by side, `apart` millimetres, come down at the pad's centre.
    void land(int count, int apart)
    {
        fingers.clear();
        for (int i = 0; i < count; ++i)
            fingers.push_back({pad.centre.x + (i * 2 - count + 1) * apart * pad.unitsPerMillimetre / 2, pad.centre.y});
        scan(3);
    }
    // The fingers move together, evenly, over `frames` scans.
    void glide(int rightMillimetres, int downMillimetres, int frames)
    {
        const std::vector<Finger> from = fingers;
        for (int frame = 1; frame <= frames; ++frame) {
            for (std::size_t i = 0; i < fingers.size(); ++i) {
                fingers[i].x = from[i].x + rightMillimetres * pad.unitsPerMillimetre * frame / frames;
                fingers[i].y = from[i].y + downMillimetres * pad.unitsPerMillimetre * frame / frames;
            }
            scan(1);
        }
    }
    void press() { buttonDown = true, scan(1); }
    void release() { buttonDown = false, scan(1); }
    void rest(int frames) { scan(frames); }
    void lift()
    {
        fingers.clear();
        scan(1);
    }
    void nudgePointer()
    {
        land(1, 0);
        glide(3, 0, 10);
        lift();
    }

private:
    void scan(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // The pad counts its scan time in 100 µs.
            scanTime += 70;
            device.send(pad.report(fingers, buttonDown, scanTime));
            wait(7ms);
        }
    }

    UhidDevice& device;
    const Touchpad& pad;
    std::vector<Finger> fingers;
    bool buttonDown = false;
    int scanTime = 0;
};

// What libinput makes of a case on the hardware.
struct Expected {
    int presses = 0;
    int releases = 0;
    bool wheelScrolls = false;
    bool fingerScrolls = false;
};

struct MouseCase {
    std::string what;
    Mouse (*mouse)();
    std::function<void(MouseHand&)> act;
    Expected expected;
};

struct PadCase {
    std::string what;
    Touchpad (*pad)();
    std::function<void(PadHand&)> act;
    Expected expected;
};

// A worn switch: it opens for 3 ms before it closes for good, so the mouse
// reports press, release, press within 6 ms (libinput's debouncing takes
// such a bounce, within its 25 ms, for one press).
void bouncingClick(MouseHand& hand)
{
    hand.press();
    wait(3ms);
    hand.release();
    wait(3ms);
    hand.press();
    wait(120ms);
    hand.release();
}

void cleanClick(MouseHand& hand)
{
    hand.press();
    wait(120ms);
    hand.release();
}

const std::vector<MouseCase> mouseCases{
    {"a click", HidHardware::microsoftTransceiver, cleanClick, {.presses = 1, .releases = 1}},
    {"a click whose switch bounces for 3 ms", HidHardware::microsoftTransceiver, bouncingClick,
     {.presses = 1, .releases = 1}},
    {"the resting wheel touched by 1/12 of a detent", HidHardware::microsoftTransceiver,
     [](MouseHand& hand) { hand.turn(1, 20ms); }, {}},
    {"the wheel rolled a whole detent", HidHardware::microsoftTransceiver,
     [](MouseHand& hand) { hand.turn(12, 8ms); }, {.wheelScrolls = true}},
    {"a click whose switch bounces for 3 ms", HidHardware::mxMaster3, bouncingClick, {.presses = 1, .releases = 1}},
    // ModelScrollOnMiddleClick (libinput 1.30 on) keeps the MX Master's wheel
    // accumulating from rest for any movement; older libinput always did.
    {"the resting wheel turned by 5/15 of a detent", HidHardware::mxMaster3,
     [](MouseHand& hand) { hand.turn(5, 20ms); }, {}},
    {"the wheel rolled a whole detent", HidHardware::mxMaster3, [](MouseHand& hand) { hand.turn(15, 8ms); },
     {.wheelScrolls = true}},
};

// A touchpad's copy stands for hardware as well; libinput never debounced a
// touchpad's button, on the hardware or on a copy.
const std::vector<PadCase> padCases{
    {"two fingers swipe down", HidHardware::dellTouchpad,
     [](PadHand& hand) {
         hand.land(2, 20);
         hand.glide(0, 20, 40);
         hand.lift();
     },
     {.fingerScrolls = true}},
    {"a finger clicks the pad", HidHardware::dellTouchpad,
     [](PadHand& hand) {
         hand.land(1, 0);
         hand.rest(10);
         hand.press();
         hand.rest(15);
         hand.release();
         hand.rest(5);
         hand.lift();
     },
     {.presses = 1, .releases = 1}},
};

std::string firstLine(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

struct Outcome {
    bool read = false;
    LibinputLog::Summary summary;
};

// libinput reading one node while the hand plays. A nudge of the pointer
// closes the run: once libinput shows it, it has shown all that came before,
// and its 25 ms timers have long run out.
Outcome play(const std::string& node, const std::function<void()>& act, const std::function<void()>& nudge,
             const std::string& log)
{
    LibinputLog::DebugEvents events(node, LibinputLog::Reading::verbose, log);
    Outcome outcome;
    if (!events.waitUntilReading(60s))
        return outcome;
    // The wheel comes to rest in libinput's eyes after 500 ms without movement.
    wait(700ms);
    act();
    wait(300ms);
    nudge();
    outcome.read = eventually(30s, [&] { return events.summary().motion > 0; });
    outcome.summary = events.summary();
    return outcome;
}

bool matches(const Outcome& outcome, const Expected& expected)
{
    const LibinputLog::Summary& seen = outcome.summary;
    return outcome.read && seen.buttons == expected.presses && seen.releases == expected.releases
        && (seen.wheelScrolls > 0) == expected.wheelScrolls && (seen.verticalScrolls > 0) == expected.fingerScrolls;
}

std::string counts(const LibinputLog::Summary& summary)
{
    return "presses " + std::to_string(summary.buttons) + ", releases " + std::to_string(summary.releases)
         + ", wheel scrolls " + std::to_string(summary.wheelScrolls) + ", finger scrolls "
         + std::to_string(summary.verticalScrolls);
}

std::string describe(const Expected& expected)
{
    return "expected presses " + std::to_string(expected.presses) + ", releases " + std::to_string(expected.releases)
         + (expected.wheelScrolls ? ", wheel scrolls" : ", no wheel scroll")
         + (expected.fingerScrolls ? ", finger scrolls" : ", no finger scroll");
}

class Suite {
public:
    explicit Suite(std::string logs)
        : logDirectory(std::move(logs))
    {
    }

    void verdict(bool ok, const std::string& what, const std::string& detail = {})
    {
        verdicts.verdict(ok, what, detail);
    }

    // The case played on the device's node alone, then on the copy Brisko's
    // tap makes of it.
    void judge(const std::string& name, const std::string& node, const std::function<void()>& act,
               const std::function<void()>& nudge, const Expected& expected)
    {
        const std::string prefix = logDirectory + "/hardware-" + std::to_string(++cases);
        const Outcome alone = play(node, act, nudge, prefix + "-alone.log");

        auto services = std::make_shared<LinuxEventServices>(LinuxEventServices::Options{});
        auto worker = TapWorker::create(services);
        if (!worker->start()) {
            verdict(false, name + ": Brisko's tap started");
            return;
        }
        const std::string kernelName = firstLine("/sys/class/input/" + InputNodes::sysname(node) + "/device/name");
        const bool taken = eventually(10s, [&] { return !InputNodes::copyOf(kernelName).empty(); });
        run("udevadm settle --timeout=60");
        const std::string copy = taken ? InputNodes::copyOf(kernelName) : std::string();
        if (taken)
            run("libinput quirks list " + copy + " > " + prefix + "-copy-quirks.txt 2>&1");
        const Outcome copied = taken ? play(copy, act, nudge, prefix + "-copy.log") : Outcome{};
        worker->stop();

        verdict(matches(alone, expected), name + ", without Brisko",
                (alone.read ? counts(alone.summary) : "libinput read nothing") + " (" + describe(expected) + ")");
        verdict(taken && matches(copied, expected), name + ", through Brisko's copy",
                (!taken ? "not taken" : copied.read ? counts(copied.summary) : "libinput read nothing") + " ("
                    + describe(expected) + ")");
    }

    int finish() { return verdicts.finish() == 0 ? 0 : 1; }

    const std::string& platformName() const { return verdicts.platform(); }

private:
    const std::string logDirectory;
    Verdicts verdicts{std::cout};
    int cases = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: hardware_copies_desktop_tests PACKAGE_FILES COPY_PROPERTIES_PROGRAM\n";
        return 2;
    }
    Suite suite(std::getenv("VM_LOGS") ? std::getenv("VM_LOGS") : "/vm-out");
    std::cout << "      " << suite.platformName() << ", libinput " << output("libinput --version") << std::flush;
    // What real parents give the originals: udev's bus from the USB path.
    std::ofstream("/etc/udev/rules.d/60-zz-test-parents.rules")
        << R"(SUBSYSTEM=="input", KERNEL=="event*", ENV{ID_BUS}=="", ATTRS{phys}=="usb-*", ENV{ID_BUS}="usb")" << '\n';
    if (!run("udevadm control --reload-rules") || !run(std::string(argv[1]) + " install " + argv[2])) {
        suite.verdict(false, "the package's files installed");
        return 1;
    }
    // The package's postinst puts the copies' quirk in place exactly where
    // this libinput knows its keys.
    const bool knowsKeys = run("grep -qF AttrIsVirtual \"$(readlink -f /usr/lib/*/libinput.so.10)\"");
    const bool quirkInPlace = std::filesystem::exists("/usr/share/libinput/09-brisko-copies.quirks");
    suite.verdict(quirkInPlace == knowsKeys, std::string("the copies' quirk is ") + (quirkInPlace ? "" : "not ")
                                                 + "in libinput's folder; libinput " + (knowsKeys ? "knows" : "does not know")
                                                 + " AttrIsVirtual");
    for (const MouseCase& row : mouseCases) {
        const Mouse mouse = row.mouse();
        const std::string name = mouse.description.name + ": " + row.what;
        UhidDevice device(mouse.description);
        const std::string node = device.node();
        if (node.empty()) {
            suite.verdict(false, name + ": the kernel's driver made no node");
            continue;
        }
        run("udevadm settle --timeout=60");
        if (mouse.firmware && !eventually(30s, [&] { return mouse.firmware->highResolutionWheel(); })) {
            suite.verdict(false, name + ": the kernel switched the wheel to high resolution");
            continue;
        }
        MouseHand hand(device, mouse);
        suite.judge(name, node, [&] { row.act(hand); }, [&] { hand.nudgePointer(); }, row.expected);
    }
    for (const PadCase& row : padCases) {
        const Touchpad pad = row.pad();
        const std::string name = pad.description.name + ": " + row.what;
        UhidDevice device(pad.description);
        // hid-multitouch makes the pad's node and one for the mouse it also is.
        const std::string node = device.node(" Touchpad");
        if (node.empty()) {
            suite.verdict(false, name + ": the kernel's driver made no touchpad node");
            continue;
        }
        run("udevadm settle --timeout=60");
        PadHand hand(device, pad);
        suite.judge(name, node, [&] { row.act(hand); }, [&] { hand.nudgePointer(); }, row.expected);
    }
    run(std::string(argv[1]) + " remove");
    return suite.finish();
}
