// Two-finger scrubbing on the whole desktop input stack: touchpads with real
// pads' figures through the kernel, Brisko's copies, udev and libinput (the
// desktop's own, as `libinput debug-events` and the X server's driver) into
// real windows. Every gesture runs first with no Brisko at all, which is the
// baseline the runs with Brisko are held to outside Resolve.
// Run inside the test VM by touchpad-session.sh:
//   touchpad_desktop_tests BRISKO LOGS NAME ID PID [NAME ID PID...]
// with the windows "Resolve" (Resolve's class) and "Browser".

#include "DesktopSession.h"
#include "Eventually.h"
#include "GuestDevices.h"
#include "GuestShell.h"
#include "InputNodes.h"
#include "LibinputLog.h"
#include "TouchpadCases.h"
#include "Verdicts.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <linux/input.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using GuestDevices::Touchpad;
using GuestShell::output;
using LibinputLog::Reading;

namespace {

const std::string clickpad = "I2C clickpad";
const std::string xps = "XPS 15 pad";
const std::string magic = "Magic Trackpad 2";

std::map<std::string, std::string> udevProperties(const std::string& node)
{
    std::map<std::string, std::string> properties;
    std::istringstream lines(output("udevadm info --query=property --name=" + node));
    for (std::string line; std::getline(lines, line);) {
        if (const auto equals = line.find('='); equals != std::string::npos)
            properties[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return properties;
}

// Every axis's range, resolution and fuzz, as the kernel holds them now.
std::string axesOf(const std::string& node)
{
    std::ostringstream text;
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "unreadable";
    for (unsigned code = 0; code < ABS_CNT; ++code) {
        input_absinfo info{};
        if (::ioctl(fd, EVIOCGABS(code), &info) == 0)
            text << std::hex << code << std::dec << ':' << info.minimum << ".." << info.maximum << '/'
                 << info.resolution << '~' << info.fuzz << ' ';
    }
    ::close(fd);
    return text.str();
}

// The udev properties by which the desktop treats a device, among them the
// fuzz libinput's rule moved out of the kernel.
const std::vector<std::string> propertiesThatMatter{"ID_INPUT", "ID_INPUT_TOUCHPAD", "ID_INPUT_TOUCHPAD_INTEGRATION",
                                                    "ID_INPUT_MOUSE", "ID_BUS", "MOUSE_DPI"};

// What a copy does not keep of its source that the desktop would notice.
std::string differences(const std::string& source, const std::string& copy,
                        const std::vector<LibinputLog::DeviceEntry>& entries, std::string& compared)
{
    std::ostringstream problems;
    const auto entryOf = [&](const std::string& node) -> const LibinputLog::DeviceEntry* {
        for (const LibinputLog::DeviceEntry& entry : entries) {
            if (const auto kernel = entry.find("Kernel"); kernel != entry.end() && kernel->second == node)
                return &entry;
        }
        return nullptr;
    };
    const LibinputLog::DeviceEntry* sourceEntry = entryOf(source);
    const LibinputLog::DeviceEntry* copyEntry = entryOf(copy);
    if (!sourceEntry || !copyEntry) {
        problems << "libinput list-devices lists " << (sourceEntry ? "" : "not the source ")
                 << (copyEntry ? "" : "not the copy") << "; ";
    } else {
        for (const auto& [field, value] : *sourceEntry) {
            // The node and the group number are the copy's own.
            if (field == "Kernel" || field == "Group")
                continue;
            const auto other = copyEntry->find(field);
            if (other == copyEntry->end() || other->second != value)
                problems << field << " \"" << (other == copyEntry->end() ? "" : other->second) << "\", not \"" << value
                         << "\"; ";
        }
        for (const char* field : {"Size", "Capabilities"}) {
            if (const auto value = sourceEntry->find(field); value != sourceEntry->end())
                compared += std::string(compared.empty() ? "" : ", ") + field + " " + value->second;
        }
    }
    const auto sourceProperties = udevProperties(source);
    const auto copyProperties = udevProperties(copy);
    std::vector<std::string> names = propertiesThatMatter;
    for (const auto* properties : {&sourceProperties, &copyProperties}) {
        for (const auto& [name, value] : *properties) {
            if (name.starts_with("LIBINPUT_FUZZ_") && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    for (const std::string& name : names) {
        const auto a = sourceProperties.find(name);
        const auto b = copyProperties.find(name);
        const std::string was = a == sourceProperties.end() ? "" : a->second;
        const std::string is = b == copyProperties.end() ? "" : b->second;
        if (was != is)
            problems << name << "=\"" << is << "\", not \"" << was << "\"; ";
        else if (!was.empty())
            compared += ", " + name + "=" + was;
    }
    if (const std::string was = axesOf(source), is = axesOf(copy); was != is)
        problems << "axes (code:range/resolution~fuzz) " << is << "not " << was << "; ";
    return problems.str();
}

// The copies of the pads, of a first Magic Trackpad (whose driver sets a fuzz)
// and of a mouse the hardware database knows, each against its source.
void copiesAreFaithful(TouchpadRig& rig, TestPad*, Verdicts& report)
{
    Touchpad firstMagic(GuestDevices::magicTrackpad());
    GuestDevices::Mouse mouse(GuestDevices::g502());
    std::vector<std::string> names;
    for (const TestPad& pad : rig.pads)
        names.push_back(pad.description.name);
    names.push_back(firstMagic.name());
    names.push_back(mouse.name());
    for (const std::string& name : names)
        rig.session.waitForCopy(name);
    output("udevadm settle --timeout=30");
    const std::string listed = output("libinput list-devices 2>/dev/null");
    std::ofstream(rig.logs() + "/libinput-list-devices.txt") << listed;
    const auto entries = LibinputLog::parseDeviceList(listed);
    for (const std::string& name : names) {
        const std::string what = "the copy of " + name + " is what the desktop would make of the device itself";
        const std::string source = InputNodes::original(name);
        const std::string copy = InputNodes::copyOf(name);
        if (copy.empty()) {
            report.verdict(false, what, "Brisko holds no copy of it");
            continue;
        }
        std::string compared;
        const std::string problems = differences(source, copy, entries, compared);
        report.verdict(problems.empty(), what, problems.empty() ? compared : compared + "\n      " + problems);
    }
}

// A swipe in Resolve after the pad was taken again; the frame keys it made.
Outcome scrubOnce(TouchpadRig& rig, Touchpad& pad, std::ostream& problems)
{
    Outcome outcome;
    problems << rig.prepare(TouchpadRig::host);
    rig.act([&] { pad.twoFingerSwipe(-25, 0, 300ms); }, outcome);
    rig.settle(outcome);
    return outcome;
}

void replugWithFingerResting(TouchpadRig& rig, TestPad* pad, Verdicts& report)
{
    const std::string what = "unplug the pad, plug it in again with a finger resting: taken once the finger lifts, "
                             "and it scrubs [" + pad->label + "]";
    const std::string name = pad->description.name;
    pad->device.reset();
    rig.forgetReaders();
    if (!eventually(5s, [&] { return InputNodes::original(name).empty(); })) {
        report.verdict(false, what, "the pad did not go away");
        return;
    }
    pad->device = std::make_unique<Touchpad>(pad->description);
    // Down before udev has even announced the pad.
    pad->device->land({{0, 0}});
    // Past udev's word and Brisko's periodic check (every 2 s).
    pad->device->rest(2500ms);
    std::ostringstream problems;
    if (!InputNodes::copyOf(name).empty() || InputNodes::isGrabbed(InputNodes::original(name)))
        problems << "taken with the finger down; ";
    pad->device->liftAll();
    const auto lifted = std::chrono::steady_clock::now();
    const bool taken = rig.session.waitForCopy(name);
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lifted);
    if (!taken) {
        report.verdict(false, what, problems.str() + "not taken within 10 s of the lift");
        return;
    }
    const Outcome outcome = scrubOnce(rig, *pad->device, problems);
    Expect::stepsForwardAtAll()(outcome, problems);
    report.verdict(problems.str().empty(), what,
                   "taken " + std::to_string(after.count()) + " ms after the lift; frame keys: "
                       + frameKeysText(outcome) + (problems.str().empty() ? "" : "\n      " + problems.str()));
}

const char* const momentumOn = "[General]\ntrackpad.momentum=true\n";

// Brisko starts while two fingers rest on the pad; they lift, and two land
// again, the second on the very spot where it lay: the kernel reports no
// position for it then, since its slot held that one last, and the copy must
// still put it there.
void startWithFingersResting(TouchpadRig& rig, TestPad* pad, Verdicts& report)
{
    const std::string what = "start Brisko with momentum on while two fingers rest on the pad: taken once they lift ["
                             + pad->label + "]";
    const std::string name = pad->description.name;
    rig.session.endBrisko(SIGTERM);
    const GuestDevices::Point first{-10, 5};
    const GuestDevices::Point second{8, 6};
    pad->device->land({first, second});
    std::ostringstream problems;
    if (!rig.startBrisko(momentumOn))
        problems << "Brisko did not take the other pads; ";
    pad->device->rest(2500ms);
    if (!InputNodes::copyOf(name).empty() || InputNodes::isGrabbed(InputNodes::original(name)))
        problems << "taken with fingers down; ";
    pad->device->liftAll();
    if (!rig.session.waitForCopy(name)) {
        report.verdict(false, what, problems.str() + "not taken within 10 s of the lift; ");
        return;
    }
    report.verdict(problems.str().empty(), what, problems.str());

    problems.str("");
    const Outcome outcome = rig.perform(*pad, TouchpadRig::elsewhere, InputNodes::copyOf(name), Reading::verbose,
                                        [&](Touchpad& touchpad) {
                                            touchpad.land({{first.x + 1, first.y}, second});
                                            touchpad.glide({{first.x + 1, first.y - 20}, {second.x, second.y - 20}},
                                                           400ms);
                                            touchpad.liftAll();
                                        },
                                        problems);
    Expect::all({Expect::kindsAre("scroll-v"), Expect::noTouchJumpOrOutOfRange()})(outcome, problems);
    report.verdict(problems.str().empty(),
                   "then two fingers land, one where it lay before, and swipe up: the desktop scrolls ["
                       + pad->label + ", Browser in front]",
                   "libinput: " + LibinputLog::describe(outcome.seen)
                       + (problems.str().empty() ? "" : "\n      " + problems.str()));
}

// A flick with momentum on: the frames of the travel, and more while the
// fingers are off the pad; a finger landing stops them; outside Resolve none.
void momentum(TouchpadRig& rig, TestPad* pad, Verdicts& report)
{
    const std::string name = pad->description.name;
    if (InputNodes::copyOf(name).empty()) {
        report.verdict(false, "momentum [" + pad->label + "]", "Brisko holds no copy of " + name);
        return;
    }
    const double travel = -25;
    const auto flickTime = 80ms;
    const int travelFrames = framesFor(travel);
    const auto detail = [](const std::string& text, const std::ostringstream& problems) {
        return text + (problems.str().empty() ? "" : "\n      " + problems.str());
    };

    std::ostringstream problems;
    problems << rig.prepare(TouchpadRig::host);
    Outcome coasting;
    rig.act([&] { pad->device->flick(travel, flickTime); }, coasting);
    rig.settle(coasting, 600ms, 10s);
    if (coasting.forward <= travelFrames + 2 || coasting.backward != 0)
        problems << "no more frames than the travel's own; ";
    report.verdict(problems.str().empty(),
                   "momentum on: a flick keeps stepping after the fingers lift [" + pad->label + ", Resolve in front]",
                   detail("frame keys: " + frameKeysText(coasting) + " (the travel alone: Right*"
                              + std::to_string(travelFrames) + ")",
                          problems));

    problems.str("");
    problems << rig.prepare(TouchpadRig::host);
    Outcome stopped;
    Outcome later;
    rig.act(
        [&] {
            pad->device->flick(travel, flickTime);
            std::this_thread::sleep_for(150ms);
            pad->device->land({{4, -3}});
        },
        stopped);
    // What was on its way when the finger landed may still arrive.
    rig.act([&] { std::this_thread::sleep_for(200ms); }, stopped);
    rig.act([&] { pad->device->rest(800ms); }, later);
    pad->device->liftAll();
    if (later.forward + later.backward != 0)
        problems << "it stepped on with the finger down; ";
    if (stopped.forward >= coasting.forward)
        problems << "as many frames as a flick left to coast; ";
    report.verdict(problems.str().empty(),
                   "momentum on: a finger landing stops it [" + pad->label + ", Resolve in front]",
                   detail("frame keys until the landing: " + frameKeysText(stopped) + ", with the finger down: "
                              + frameKeysText(later),
                          problems));

    problems.str("");
    problems << rig.prepare(TouchpadRig::elsewhere);
    Outcome outside;
    rig.act([&] { pad->device->flick(travel, flickTime); }, outside);
    rig.settle(outside, 600ms, 10s);
    Expect::noFrameKeys()(outside, problems);
    report.verdict(problems.str().empty(), "momentum on: a flick outside Resolve steps nothing [" + pad->label + "]",
                   problems.str());
}

// Busy processes, as many as asked for, spinning until the object ends: a
// machine loaded by something else while the hand moves.
class CpuHogs {
public:
    explicit CpuHogs(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (child > 0)
                children.push_back(child);
        }
        // Long enough for the scheduler to share the CPU out among them.
        std::this_thread::sleep_for(100ms);
    }
    ~CpuHogs()
    {
        for (const pid_t child : children)
            ::kill(child, SIGKILL);
        for (const pid_t child : children)
            ::waitpid(child, nullptr, 0);
    }
    CpuHogs(const CpuHogs&) = delete;
    CpuHogs& operator=(const CpuHogs&) = delete;

private:
    std::vector<pid_t> children;
};

std::vector<TouchpadCase> cases(TouchpadRig& rig)
{
    using namespace Expect;
    const std::string resolve = TouchpadRig::host;
    const std::string browser = TouchpadRig::elsewhere;
    const Check unchanged = all({sameKindsAsWithoutBrisko(), noFrameKeys()});
    // What the desktop may see of a scrub: no sideways scroll, no tap, and no
    // held contact let go with a jump (before the decision a vertical part
    // passes, by design).
    const Check scrubbedAway = all({noHorizontalScroll(), noButton(), noTouchJumpOrOutOfRange()});
    return {
        // Sideways swipes with tapping on: in Resolve, frames and nothing else
        // for the desktop (no sideways scroll, no tap); elsewhere what the
        // desktop makes of them without Brisko.
        {.what = "swipe two fingers left 40 mm, slowly (800 ms), straight",
         .gesture = [](Touchpad& pad) { pad.twoFingerSwipe(-40, 0, 800ms); },
         .withoutBrisko = all({scrollsHorizontally(), noButton(), onlyWindowScrollsAsASwipeLeft(resolve)}),
         .inHost = all({stepsForward(framesFor(40)), scrubbedAway, windowStepsAsSent(resolve)}),
         .elsewhere = all({unchanged, onlyWindowScrollsAsASwipeLeft(browser)})},
        {.what = "swipe two fingers right 40 mm at 20°, at medium speed (400 ms)",
         .gesture = [](Touchpad& pad) { pad.twoFingerSwipe(40, 20, 400ms); },
         .withoutBrisko = all({scrollsHorizontally(), noButton()}),
         .inHost = all({stepsBackward(framesFor(40, 20)), scrubbedAway}),
         .elsewhere = unchanged},
        {.what = "swipe two fingers left 40 mm at 35°, fast (150 ms)",
         .gesture = [](Touchpad& pad) { pad.twoFingerSwipe(-40, 35, 150ms); },
         .withoutBrisko = all({scrollsHorizontally(), noButton()}),
         .inHost = all({stepsForward(framesFor(40, 35)), scrubbedAway}),
         .elsewhere = unchanged},
        // Two fingers down and up within libinput's tap time are a right click
        // unless they moved: a scrub must not leave them still.
        {.what = "flick two fingers left 12 mm in 60 ms",
         .gesture = [](Touchpad& pad) { pad.flick(-12, 60ms); },
         .withoutBrisko = noButton(),
         .inHost = all({stepsForwardAtAll(), scrubbedAway}),
         .elsewhere = all({unchanged, noButton()})},
        {.what = "flick two fingers right 20 mm in 170 ms",
         .gesture = [](Touchpad& pad) { pad.flick(20, 170ms); },
         .withoutBrisko = noButton(),
         .inHost = all({stepsBackwardAtAll(), scrubbedAway}),
         .elsewhere = all({unchanged, noButton()})},
        // A tap is no scrub: it must reach the desktop as it is (and shows
        // that the reader sees the buttons the cases above must not make).
        {.what = "tap two fingers (a right click)",
         .gesture = [](Touchpad& pad) { pad.tap(2); },
         .withoutBrisko = pressesAButton(),
         .inHost = unchanged,
         .elsewhere = unchanged},
        // Libinput's defaults.
        {.what = "swipe two fingers up 30 mm (400 ms)",
         .reading = Reading::plain,
         .gesture = [](Touchpad& pad) { pad.twoFingerVerticalSwipe(-30, 400ms); },
         .withoutBrisko = all({scrollsVertically(), noHorizontalScroll()}),
         .inHost = all({scrollsVertically(), noHorizontalScroll(), noFrameKeys()}),
         .elsewhere = unchanged},
        // A pinch is two fingers moving, as a scrub is: where contacts carry
        // a tool type and where lifts may be held back.
        {.what = "pinch out 30 mm (400 ms)",
         .pads = {xps, magic},
         .reading = Reading::plain,
         .gesture = [](Touchpad& pad) { pad.pinch(30, 400ms); },
         .withoutBrisko = gesture("PINCH2"),
         .inHost = unchanged,
         .elsewhere = unchanged},
        // Three fingers where the pad has slots for only two, and where it
        // has five.
        {.what = "swipe three fingers left 40 mm (400 ms)",
         .pads = {clickpad, xps},
         .reading = Reading::plain,
         .gesture = [](Touchpad& pad) { pad.threeFingerSwipe(-40, 400ms); },
         .withoutBrisko = gesture("SWIPE3"),
         .inHost = unchanged,
         .elsewhere = unchanged},
        // Where Brisko held a contact still, the finger left alone must not
        // jump to where it really is.
        {.what = "scrub left 30 mm, lift one finger, move the other 20 mm",
         .reading = Reading::verbose,
         .gesture = [](Touchpad& pad) { pad.liftOneThenMove(-30, 20); },
         .withoutBrisko = all({movesThePointer(), noTouchJumpOrOutOfRange()}),
         .inHost = all({movesThePointer(), noTouchJumpOrOutOfRange(), stepsForwardAtAll()}),
         .elsewhere = all({movesThePointer(), noTouchJumpOrOutOfRange(), unchanged})},
        // A hand goes on at once after a flick: lifts, taps and clicks that
        // follow it within libinput's tap time are the hand's own.
        {.what = "flick two fingers left 12 mm in 60 ms, then tap one finger 60 ms after the lift",
         .gesture =
             [](Touchpad& pad) {
                 pad.flick(-12, 60ms);
                 std::this_thread::sleep_for(60ms);
                 pad.tap(1);
             },
         .withoutBrisko = all({pressesAButton(), windowReceives(resolve, "b1")}),
         .inHost = all({stepsForwardAtAll(), noHorizontalScroll(), noTouchJumpOrOutOfRange(),
                        sameButtonsAsWithoutBrisko(), windowStepsAsSent(resolve, {"b1"})}),
         .elsewhere = all({unchanged, sameButtonsAsWithoutBrisko(), frontWindowAsWithoutBrisko()})},
        {.what = "flick two fingers left 12 mm in 60 ms, then click the pad 50 ms after the lift",
         .gesture =
             [](Touchpad& pad) {
                 pad.flick(-12, 60ms);
                 std::this_thread::sleep_for(20ms);
                 pad.click();
             },
         .withoutBrisko = all({pressesAButton(), windowReceives(resolve, "b1")}),
         .inHost = all({stepsForwardAtAll(), noHorizontalScroll(), noTouchJumpOrOutOfRange(),
                        sameButtonsAsWithoutBrisko(), windowStepsAsSent(resolve, {"b1"})}),
         .elsewhere = all({unchanged, sameButtonsAsWithoutBrisko(), frontWindowAsWithoutBrisko()})},
        // The second flick's first finger lands in the slot the first flick's
        // first finger left, within libinput's tap time of the first landing,
        // and lifts after it: the desktop must see the first touch end before
        // the next begins.
        {.what = "flick two fingers left 12 mm in 60 ms, then 50 ms after the lift 20 mm in 170 ms",
         .gesture =
             [](Touchpad& pad) {
                 pad.flick(-12, 60ms);
                 std::this_thread::sleep_for(50ms);
                 pad.flick(-20, 170ms);
             },
         .withoutBrisko = all({noButton(), noTouchJumpOrOutOfRange()}),
         .inHost = all({stepsForward(framesFor(12) + framesFor(20)), scrubbedAway, windowStepsAsSent(resolve)}),
         .elsewhere = all({unchanged, noButton(), noTouchJumpOrOutOfRange(), frontWindowAsWithoutBrisko()})},
        // A thumb resting where it lies while two fingers swipe, on the pads
        // that can tell it by its place (the five-slot pad) and by its size
        // (the Magic Trackpad): where libinput leaves it out and scrolls, a
        // scrub leaves it out too. libinput finds the thumb out only once the
        // fingers have moved 6 mm while it rested, and that travel scrolls
        // nothing without Brisko: so it steps nothing with Brisko.
        {.what = "a thumb rests low on the pad while two fingers swipe left 40 mm (400 ms)",
         .pads = {magic},
         .gesture = [](Touchpad& pad) { pad.swipeBesideResting(GuestDevices::Touch::thumb, -40, 400ms); },
         .withoutBrisko = all({noButton(), noTouchJumpOrOutOfRange()}),
         .inHost = whereItScrollsSidewaysWithoutBrisko(
             all({stepsForward(framesFor(40 - 6)), scrubbedAway, windowStepsAsSent(resolve)}), unchanged),
         .elsewhere = all({unchanged, frontWindowAsWithoutBrisko()})},
        {.what = "a thumb rests low on the pad while two fingers swipe left 40 mm (400 ms)",
         .pads = {xps},
         .gesture = [](Touchpad& pad) { pad.swipeBesideResting(GuestDevices::Touch::thumb, -40, 400ms); },
         .withoutBrisko = all({noButton(), noTouchJumpOrOutOfRange()}),
         .inHost = whereItScrollsSidewaysWithoutBrisko(
             all({stepsForward(framesFor(40 - 6)), scrubbedAway, windowStepsAsSent(resolve)}), unchanged),
         .elsewhere = all({unchanged, frontWindowAsWithoutBrisko()}),
         .knownFaultInHost = "on the pad that tells a thumb only by its place, a few sideways scroll events reach "
                             "Resolve while libinput and Brisko find the thumb out (seen: b6*3 before Right*13)"},
        {.what = "a palm (MT_TOOL_PALM) rests on the pad while two fingers swipe left 40 mm (400 ms)",
         .pads = {xps},
         .gesture = [](Touchpad& pad) { pad.swipeBesideResting(GuestDevices::Touch::palm, -40, 400ms); },
         .withoutBrisko = all({scrollsHorizontally(), noButton(), onlyWindowScrollsAsASwipeLeft(resolve)}),
         .inHost = all({stepsForward(framesFor(40)), scrubbedAway, windowStepsAsSent(resolve)}),
         .elsewhere = all({unchanged, frontWindowAsWithoutBrisko()})},
        // Frames that waited in the pad's queue reach the copy one right
        // after the other: the desktop must not read the catching up as a
        // jump.
        {.what = "Brisko's process stops for 40 ms in the middle of a swipe left 40 mm (400 ms)",
         .gesture =
             [&rig](Touchpad& pad) {
                 std::jthread pause([&rig] {
                     std::this_thread::sleep_for(230ms);
                     rig.pauseBrisko(40ms);
                 });
                 pad.twoFingerSwipe(-40, 0, 400ms);
             },
         .withoutBrisko = all({scrollsHorizontally(), noTouchJumpOrOutOfRange()}),
         .elsewhere = all({unchanged, noTouchJumpOrOutOfRange(), frontWindowAsWithoutBrisko()})},
        {.what = "two busy processes load the CPU during a swipe left 40 mm (400 ms)",
         .gesture =
             [](Touchpad& pad) {
                 CpuHogs hogs(2);
                 pad.twoFingerSwipe(-40, 0, 400ms);
             },
         .withoutBrisko = all({scrollsHorizontally(), noTouchJumpOrOutOfRange()}),
         .inHost = all({stepsForward(framesFor(40)), scrubbedAway, windowStepsAsSent(resolve)}),
         .elsewhere = all({unchanged, noTouchJumpOrOutOfRange(), frontWindowAsWithoutBrisko()})},
        {.what = "copy fidelity", .step = copiesAreFaithful, .once = true},
        {.what = "unplug and plug in again", .pads = {clickpad, magic}, .step = replugWithFingerResting},
        {.what = "start with fingers resting", .pads = {xps}, .step = startWithFingersResting},
        {.what = "momentum", .pads = {clickpad, magic}, .step = momentum},
    };
}

// A figure, not a verdict: how many of `swipes` swipes over the browser with
// the CPU saturated libinput found a touch jump in, on each pad, without
// Brisko and with it (libinput logs five jumps a reader at most, so a swipe
// counts as one with a jump or not).
void countJumpsUnderLoad(TouchpadRig& rig, int swipes, std::ostream& out)
{
    for (const bool brisko : {false, true}) {
        if (brisko)
            rig.startBrisko("");
        else
            rig.session.endBrisko(SIGTERM);
        rig.forgetReaders();
        for (TestPad& pad : rig.pads) {
            int withJumps = 0;
            int jumps = 0;
            int unjudged = 0;
            for (int swipe = 0; swipe < swipes; ++swipe) {
                std::ostringstream problems;
                const Outcome outcome = rig.perform(pad, TouchpadRig::elsewhere, rig.desktopNode(pad), Reading::plain,
                                                    [](Touchpad& touchpad) {
                                                        CpuHogs hogs(2);
                                                        touchpad.twoFingerSwipe(-40, 0, 400ms);
                                                    },
                                                    problems);
                if (outcome.seen.horizontalScrolls == 0)
                    ++unjudged;
                withJumps += outcome.seen.touchJumps > 0;
                jumps += outcome.seen.touchJumps;
            }
            out << "MEASURE  touch jumps with two busy processes [" << pad.label << ", "
                << (brisko ? "Brisko running" : "without Brisko") << "]: " << withJumps << " of " << swipes
                << " swipes with a jump, " << jumps << " jumps logged";
            if (unjudged > 0)
                out << ", " << unjudged << " swipes that did not scroll";
            out << '\n' << std::flush;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::cerr << "usage: touchpad_desktop_tests BRISKO LOGS NAME ID PID [NAME ID PID...]\n";
        return 2;
    }
    try {
        DesktopSession session(argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc));
        std::vector<TestPad> pads;
        for (const auto& [label, description] : {std::pair{clickpad, GuestDevices::synapticsI2cClickpad()},
                                                 std::pair{xps, GuestDevices::dellXps15Touchpad()},
                                                 std::pair{magic, GuestDevices::magicTrackpad2()}})
            pads.push_back({label, description, std::make_unique<Touchpad>(description)});
        TouchpadRig rig(session, argv[2], std::move(pads));
        for (const TestPad& pad : rig.pads) {
            if (!session.waitForServer(pad.description.name))
                return failedToStart(std::cout, "the X server took " + pad.description.name);
        }
        // DESKTOP_CASES narrows the run to the cases whose text contains it,
        // and DESKTOP_RECORD keeps each device's own events beside what
        // libinput made of them: for chasing a fault (run-in-vm.sh ... env
        // DESKTOP_CASES=... touchpad-session.sh ...).
        std::vector<TouchpadCase> chosen;
        const char* only = std::getenv("DESKTOP_CASES");
        for (const TouchpadCase& c : cases(rig)) {
            if (!only || c.what.find(only) != std::string::npos)
                chosen.push_back(c);
        }
        const int failed = runTouchpadCases(rig, chosen, std::cout);
        // DESKTOP_SATURATED_SWIPES=N adds countJumpsUnderLoad's figures.
        if (const char* swipes = std::getenv("DESKTOP_SATURATED_SWIPES"))
            countJumpsUnderLoad(rig, std::atoi(swipes), std::cout);
        session.endBrisko(SIGTERM);
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        return failedToStart(std::cout, error.what());
    }
}
