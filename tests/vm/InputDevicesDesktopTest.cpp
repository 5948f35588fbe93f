// Which devices Brisko takes, asked of the real udev in the test VM: for real
// devices' descriptions, what Brisko's classifier says, what the access rule
// grants (the "uaccess" tag) and what the access check requires must agree;
// a copy must get the same hardware-database entries as its original, and
// every udev property it carries must be its original's, the seat left
// behind; and a mouse plugged in is taken on udev's word, with no check to
// wait for.
// The rules are the Debian package's, installed while the devices and
// /dev/uinput are present, so the grants come from its maintainer script;
// removing the package takes them back.
// Run inside the VM by devices-session.sh:
//   input_devices_desktop_tests PACKAGE_FILES COPY_PROPERTIES_PROGRAM
// (tests/vm/guest/package-files.sh and the built brisko-copy-properties)

#include "Eventually.h"
#include "GuestDevices.h"
#include "GuestShell.h"
#include "GuestUdev.h"
#include "InputNodes.h"
#include "Verdicts.h"

#include "platform/linux/access/InputAccessCheck.h"
#include "platform/linux/copies/CarriedProperties.h"
#include "platform/linux/input/DeviceClassifier.h"
#include "platform/linux/input/LinuxEventServices.h"
#include "platform/linux/input/TakenDevice.h"
#include "platform/linux/quirks/LibinputQuirks.h"
#include "tap/TapWorker.h"

#include <libudev.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using GuestDevices::AbsoluteAxis;
using GuestShell::run;
using GuestDevices::Description;
using Kind = DeviceClassifier::Kind;

namespace {

Description consumerControl()
{
    return {.name = "Logitech USB Receiver Consumer Control",
            .vendor = 0x046d,
            .product = 0xc52b,
            .phys = "usb-0000:00:14.0-4/input2",
            .keys = {KEY_MUTE, KEY_VOLUMEDOWN, KEY_VOLUMEUP, KEY_NEXTSONG, KEY_PLAYPAUSE, KEY_PREVIOUSSONG, KEY_CALC},
            .relativeAxes = {REL_HWHEEL, REL_HWHEEL_HI_RES},
            .miscCodes = {MSC_SCAN}};
}

Description keyboardWithTouchpad()
{
    Description keyboard = GuestDevices::usbKeyboard();
    keyboard.name = "Logitech K400 Plus";
    keyboard.vendor = 0x046d;
    keyboard.product = 0x404d;
    keyboard.phys = "usb-0000:00:14.0-5/input2:1";
    keyboard.keys.insert(keyboard.keys.end(), {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE});
    keyboard.relativeAxes = {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL};
    return keyboard;
}

Description trackball()
{
    Description ball = GuestDevices::mxMaster3S();
    ball.name = "Logitech MX Ergo";
    ball.product = 0xb01d;
    ball.keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};
    return ball;
}

Description plainMouse()
{
    return {.name = "Logitech M100",
            .vendor = 0x046d,
            .product = 0xc077,
            .phys = "usb-0000:00:14.0-6/input0",
            .keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE},
            .relativeAxes = {REL_X, REL_Y, REL_WHEEL, REL_WHEEL_HI_RES}};
}

Description touchscreen()
{
    return {.name = "ELAN Touchscreen",
            .vendor = 0x04f3,
            .product = 0x2a1c,
            .phys = "usb-0000:00:14.0-7/input0",
            .keys = {BTN_TOUCH},
            .absoluteAxes = {{ABS_X, 0, 3200, 13}, {ABS_Y, 0, 1800, 13}, {ABS_MT_SLOT, 0, 9},
                             {ABS_MT_POSITION_X, 0, 3200, 13}, {ABS_MT_POSITION_Y, 0, 1800, 13},
                             {ABS_MT_TRACKING_ID, 0, 65535}},
            .properties = {INPUT_PROP_DIRECT}};
}

Description touchpad()
{
    return {.name = "SynPS/2 Synaptics TouchPad",
            .bus = BUS_I8042,
            .vendor = 0x0002,
            .product = 0x0007,
            .phys = "isa0060/serio1/input0",
            .keys = {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOOL_QUINTTAP, BTN_TOUCH, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP,
                     BTN_TOOL_QUADTAP},
            .absoluteAxes = {{ABS_X, 1266, 5676, 40}, {ABS_Y, 1096, 4758, 62}, {ABS_PRESSURE, 0, 255},
                             {ABS_MT_SLOT, 0, 4}, {ABS_MT_POSITION_X, 1266, 5676, 40},
                             {ABS_MT_POSITION_Y, 1096, 4758, 62}, {ABS_MT_TRACKING_ID, 0, 65535}},
            .properties = {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD}};
}

// An old single-touch pad: udev calls it a touchpad, but without slots two
// fingers cannot be told apart.
Description singleTouchPad()
{
    return {.name = "AlpsPS/2 ALPS GlidePoint",
            .bus = BUS_I8042,
            .vendor = 0x0002,
            .product = 0x0008,
            .phys = "isa0060/serio1/input0",
            .keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_TOOL_FINGER, BTN_TOUCH, BTN_TOOL_DOUBLETAP,
                     BTN_TOOL_TRIPLETAP},
            .absoluteAxes = {{ABS_X, 0, 1023}, {ABS_Y, 0, 767}, {ABS_PRESSURE, 0, 127}},
            .properties = {INPUT_PROP_POINTER}};
}

// A Logitech wheel mouse on a PS/2 port, as the kernel's psmouse driver
// presents it in the IntelliMouse Explorer protocol, tilt wheel included.
Description ps2WheelMouse()
{
    return {.name = "ImExPS/2 Logitech Wheel Mouse",
            .bus = BUS_I8042,
            .vendor = 0x0002,
            .product = 0x0006,
            .phys = "isa0060/serio1/input0",
            .keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA},
            .relativeAxes = {REL_X, REL_Y, REL_HWHEEL, REL_WHEEL}};
}

Description gamepad()
{
    return {.name = "Microsoft X-Box 360 pad",
            .vendor = 0x045e,
            .product = 0x028e,
            .phys = "usb-0000:00:14.0-8/input0",
            .keys = {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE},
            .absoluteAxes = {{ABS_X, -32768, 32767}, {ABS_Y, -32768, 32767}, {ABS_Z, 0, 255},
                             {ABS_RX, -32768, 32767}, {ABS_RY, -32768, 32767}, {ABS_RZ, 0, 255},
                             {ABS_HAT0X, -1, 1}, {ABS_HAT0Y, -1, 1}}};
}

Description penTablet()
{
    return {.name = "Wacom Intuos S Pen",
            .vendor = 0x056a,
            .product = 0x0374,
            .phys = "usb-0000:00:14.0-9/input0",
            .keys = {BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_STYLUS, BTN_STYLUS2, BTN_TOUCH},
            .absoluteAxes = {{ABS_X, 0, 15200, 100}, {ABS_Y, 0, 9500, 100}, {ABS_PRESSURE, 0, 4095},
                             {ABS_DISTANCE, 0, 63}},
            .properties = {INPUT_PROP_POINTER}};
}

// A wheel mouse its owner hid from the desktop with LIBINPUT_IGNORE_DEVICE
// (the test's rule below marks it by name).
Description ignoredMouse()
{
    Description mouse = GuestDevices::g502();
    mouse.name = "Logitech G305";
    mouse.product = 0xc53f;
    mouse.phys = "usb-0000:00:14.0-11/input0";
    return mouse;
}

struct Row {
    Description device;
    Kind kind;
};

// The owner's rule that hides one mouse from the desktop.
const char* const ignoreRule =
    R"(SUBSYSTEM=="input", KERNEL=="event*", ATTRS{name}=="Logitech G305", ENV{LIBINPUT_IGNORE_DEVICE}="1")";

// Values that only the originals get, after the system's rules that would
// give a copy its own (the mouse and touchpad hardware database at 70) and
// before libinput's group rule: only the copies' properties rule can bring
// them across, and it must leave the seat behind. Keyed by physical path,
// which on a copy starts with Brisko's mark, so no copy matches.
struct OriginalExtra {
    std::string phys;
    const char* property;
    const char* value;
};
const std::vector<OriginalExtra> originalExtras{
    {"usb-0000:00:14.0-10/input1", "ID_INTEGRATION", "external"},
    {"usb-0000:00:14.0-10/input1", "LIBINPUT_CALIBRATION_MATRIX", "1.02 0 -0.01 0 1.02 -0.01"},
    {"usb-0000:00:14.0-10/input1", "LIBINPUT_FUZZ_00", "8"},
    {"usb-0000:00:14.0-3/input0", "MOUSE_DPI", "800@1000 *1600@1000 3200@1000"},
    {"isa0060/serio1/input0", "ID_INTEGRATION", "internal"},
    {"i2c-DLL0704:01", "ID_INTEGRATION", "internal"},
    {"i2c-DLL0704:01", "LIBINPUT_ATTR_PRESSURE_RANGE", "10:8"},
    {"f4:4e:fc:12:34:56", "ID_VENDOR_FROM_DATABASE", "Apple, Inc."},
    {"usb-0000:00:14.0-1/input0", "ID_INTEGRATION", "internal"},
};
// Moves to another seat, which no copy may take along.
const std::vector<OriginalExtra> originalSeat{
    {"usb-0000:00:14.0-10/input1", "ID_SEAT", "seat1"},
    {"usb-0000:00:14.0-10/input1", "WL_SEAT", "tablet"},
};

std::string originalRules()
{
    std::string rules;
    for (const auto* extras : {&originalExtras, &originalSeat}) {
        for (const OriginalExtra& extra : *extras) {
            rules += R"(SUBSYSTEM=="input", KERNEL=="event*", ATTRS{phys}==")" + extra.phys + R"(", ENV{)"
                   + extra.property + R"(}=")" + extra.value + "\"\n";
        }
    }
    return rules;
}

// A copy made by Brisko's own code, as the tap makes it.
TakenDevice::Opened take(const std::string& node)
{
    const auto traits = DeviceTraits::fromSysfs("/sys", InputNodes::sysname(node));
    if (!traits)
        return {};
    return TakenDevice::open(node, *traits, DeviceClassifier::classify(*traits), LibinputQuirks::loadSystem());
}

std::string describe(const std::vector<std::string>& differences)
{
    std::string text;
    for (const std::string& difference : differences)
        text += (text.empty() ? "" : ", ") + difference;
    return text;
}

// The check as a user without privileges, to whom only the nodes with mode
// bits for others are open, as logind's ACLs open them to the user at the seat.
bool trustedAsUser()
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(InputAccessCheck::isTrusted() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Opens to others exactly what the rule tags, and closes the rest.
void grantAsLogindWould(const GuestUdev& udev)
{
    for (const auto& entry : std::filesystem::directory_iterator("/dev/input")) {
        const std::string node = entry.path();
        if (node.find("event") == std::string::npos)
            continue;
        ::chmod(node.c_str(), udev.tagged(node, "uaccess") ? 0604 : 0600);
    }
    ::chmod("/dev/uinput", 0606);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: input_devices_desktop_tests PACKAGE_FILES COPY_PROPERTIES_PROGRAM\n";
        return 2;
    }
    const std::string packageFiles = argv[1];
    const std::string copyProperties = argv[2];
    Verdicts verdicts(std::cout);

    std::ofstream("/etc/udev/rules.d/60-zz-test-parents.rules") << GuestUdev::parentRules << ignoreRule << '\n';
    std::ofstream("/etc/udev/rules.d/79-zz-test-originals.rules") << originalRules();
    if (!run("udevadm control --reload-rules")) {
        verdicts.verdict(false, "udev read the test's rules");
        verdicts.finish();
        return 1;
    }

    const std::vector<Row> rows{
        {GuestDevices::mxMaster3S(), Kind::wheelPointer},  {GuestDevices::g502(), Kind::wheelPointer},
        {trackball(), Kind::wheelPointer},                 {plainMouse(), Kind::pointer},
        {consumerControl(), Kind::consumerControl},        {keyboardWithTouchpad(), Kind::keyboard},
        {GuestDevices::usbKeyboard(), Kind::keyboard},     {touchscreen(), Kind::touchscreen},
        {touchpad(), Kind::touchpad},                      {gamepad(), Kind::joystick},
        {penTablet(), Kind::tablet},                       {ps2WheelMouse(), Kind::wheelPointer},
        {GuestDevices::synapticsI2cClickpad(), Kind::touchpad},
        {GuestDevices::magicTrackpad2(), Kind::touchpad},
        {singleTouchPad(), Kind::slotlessTouchpad},
        {GuestDevices::intuos5Finger(), Kind::touchpad},                 {GuestDevices::intuos5Pen(), Kind::tablet},
        {ignoredMouse(), Kind::ignored},
    };
    std::vector<std::unique_ptr<GuestDevices::Device>> plugged;
    for (const Row& row : rows)
        plugged.push_back(std::make_unique<GuestDevices::Device>(row.device));
    run("udevadm settle --timeout=60");

    const GuestUdev udev;
    const std::string wheelMouse = InputNodes::original(GuestDevices::g502().name);
    const std::string pad = InputNodes::original(touchpad().name);
    verdicts.verdict(!udev.tagged("/dev/uinput", "uaccess") && !udev.tagged(wheelMouse, "uaccess"),
            "before the package: /dev/uinput and a wheel mouse carry no uaccess tag");
    if (!run(packageFiles + " install " + copyProperties) || !run("udevadm settle --timeout=60")) {
        verdicts.verdict(false, "the package's files installed and its postinst ran");
        verdicts.finish();
        return 1;
    }
    verdicts.verdict(udev.taggedNow("/dev/uinput", "uaccess"), "the package's postinst gave /dev/uinput the uaccess tag");
    for (const Row& row : rows) {
        if (row.kind != Kind::keyboard && row.kind != Kind::consumerControl)
            continue;
        verdicts.verdict(!udev.tagged(InputNodes::original(row.device.name), "uaccess"),
                row.device.name + ": no uaccess tag, from any rule");
    }
    std::cout << "device                                   classifier        rule grants\n";
    for (const Row& row : rows) {
        const std::string node = InputNodes::original(row.device.name);
        const auto traits = DeviceTraits::fromSysfs("/sys", InputNodes::sysname(node));
        const Kind kind = traits ? DeviceClassifier::classify(*traits) : Kind::other;
        // The system grants some devices of its own accord (joysticks): what
        // counts is what Brisko's rule grants, which it marks.
        const bool granted = udev.property(node, "BRISKO_ACCESS") == "1" && udev.tagged(node, "uaccess");
        const bool agree = kind == row.kind && granted == DeviceClassifier::isTaken(kind) && traits && traits->udev;
        verdicts.verdict(agree, row.device.name + ": " + DeviceClassifier::name(kind) + (granted ? ", granted" : ", not granted")
                           + (traits && traits->udev ? "" : " (udev had not seen it)"));
    }

    grantAsLogindWould(udev);
    verdicts.verdict(trustedAsUser(), "the access check passes with exactly what the rule grants");
    const std::string& g502 = wheelMouse;
    ::chmod(g502.c_str(), 0600);
    verdicts.verdict(!trustedAsUser(), "and fails when a mouse the rule grants stays unreadable");

    const TakenDevice::Opened opened = take(g502);
    run("udevadm settle --timeout=60");
    const std::string copy = InputNodes::copyOf(GuestDevices::g502().name);
    if (opened.probe != TakenDevice::Probe::taken || copy.empty()) {
        verdicts.verdict(false, "Brisko took the G502 and made its copy");
    } else {
        for (const char* property : {"ID_INPUT_MOUSE", "ID_BUS"}) {
            const std::string source = udev.property(g502, property);
            const std::string copied = udev.property(copy, property);
            verdicts.verdict(!source.empty() && source == copied,
                    std::string("the copy's ") + property + " is its source's: \"" + copied + "\" / \"" + source + '"');
        }
        verdicts.verdict(!udev.tagged(copy, "uaccess"), "the rule grants no one Brisko's copy");
    }

    // Copies of touchpads and of a PS/2 mouse, made the same way, get what udev
    // gives a real original of each: the bus as udev names it, and what udev
    // finds through the bus. A mouse's DPI comes from the hardware database on
    // every release; a touchpad's integration from the database by bus on
    // Debian 12, from nowhere on Debian 13, from a rule by bus on sid, so there
    // the original, which udev took for the real thing, is the measure (an I2C
    // pad gets no bus, so no integration, real or copied).
    struct Inherited {
        Description device;
        std::string bus;
        const char* property;
        std::optional<std::string> value; // a real one's; none: the original's
    };
    const char* const integration = "ID_INPUT_TOUCHPAD_INTEGRATION";
    const std::vector<Inherited> inherited{
        {touchpad(), "i8042", integration, {}},
        {GuestDevices::synapticsI2cClickpad(), "", integration, ""},
        {GuestDevices::magicTrackpad2(), "bluetooth", integration, {}},
        {ps2WheelMouse(), "i8042", "MOUSE_DPI", "400@250"},
        {GuestDevices::intuos5Finger(), "usb", integration, {}},
    };
    std::vector<TakenDevice::Opened> takenCopies;
    for (const Inherited& row : inherited)
        takenCopies.push_back(take(InputNodes::original(row.device.name)));
    run("udevadm settle --timeout=60");
    for (std::size_t i = 0; i < inherited.size(); ++i) {
        const Inherited& row = inherited[i];
        const std::string node = InputNodes::original(row.device.name);
        const std::string copyNode = InputNodes::copyOf(row.device.name);
        if (takenCopies[i].probe != TakenDevice::Probe::taken || copyNode.empty()) {
            verdicts.verdict(false, "Brisko took " + row.device.name + " and made its copy");
            continue;
        }
        using Property = std::pair<const char*, std::optional<std::string>>;
        const std::initializer_list<Property> properties{{"ID_BUS", row.bus}, {row.property, row.value}};
        for (const auto& [property, value] : properties) {
            const std::string source = udev.property(node, property);
            const std::string copied = udev.property(copyNode, property);
            verdicts.verdict(copied == source && source == value.value_or(source),
                             row.device.name + ": the copy's " + property + " is \"" + copied + "\", its original's \""
                                 + source + "\"" + (value ? " (a real one's \"" + *value + "\")" : ""));
        }
        verdicts.verdict(!udev.tagged(copyNode, "uaccess"), row.device.name + ": the rule grants no one the copy");
    }

    // Everything a copy carries is its original's, word for word, whichever
    // rule gave the original its value: libinput's device group (computed
    // from the physical path, which on a copy carries Brisko's mark), the
    // values only the originals got, the hardware database's entries.
    for (const Description& device : {GuestDevices::g502(), touchpad(), GuestDevices::synapticsI2cClickpad(),
                                      GuestDevices::magicTrackpad2(), ps2WheelMouse(), GuestDevices::intuos5Finger()}) {
        const std::string copyNode = InputNodes::copyOf(device.name);
        const auto original = udev.properties(InputNodes::original(device.name));
        const auto copied = udev.properties(copyNode);
        std::set<std::string> carried;
        for (const auto* properties : {&original, &copied}) {
            for (const auto& [key, value] : *properties) {
                if (CarriedProperties::carries(key))
                    carried.insert(key);
            }
        }
        std::vector<std::string> differences;
        for (const std::string& key : carried) {
            const auto valueIn = [&](const std::map<std::string, std::string>& properties) {
                const auto found = properties.find(key);
                return found == properties.end() ? std::string("(none)") : '"' + found->second + '"';
            };
            if (valueIn(original) != valueIn(copied))
                differences.push_back(key + " " + valueIn(copied) + " for " + valueIn(original));
        }
        verdicts.verdict(!copyNode.empty() && differences.empty(),
                device.name + ": the copy carries its original's " + std::to_string(carried.size())
                    + " properties" + (differences.empty() ? "" : ", but differs in " + describe(differences)));
        const std::string group = udev.property(copyNode, "LIBINPUT_DEVICE_GROUP");
        verdicts.verdict(!group.empty() && group.find(DeviceClassifier::copyPhysPrefix) == std::string::npos,
                device.name + ": the copy's LIBINPUT_DEVICE_GROUP \"" + group + "\" has no mark of Brisko's in it");
    }
    const std::string fingerCopy = InputNodes::copyOf(GuestDevices::intuos5Finger().name);
    const std::string pen = InputNodes::original(GuestDevices::intuos5Pen().name);
    verdicts.verdict(!udev.property(pen, "LIBINPUT_DEVICE_GROUP").empty()
                && udev.property(fingerCopy, "LIBINPUT_DEVICE_GROUP") == udev.property(pen, "LIBINPUT_DEVICE_GROUP"),
            "the Wacom's touch copy shares its pen's device group \""
                + udev.property(pen, "LIBINPUT_DEVICE_GROUP") + "\", so libinput pairs them");
    for (const auto* extras : {&originalExtras, &originalSeat}) {
        for (const OriginalExtra& extra : *extras) {
            for (const Row& row : rows) {
                const std::string& name = row.device.name;
                if (row.device.phys != extra.phys || InputNodes::copyOf(name).empty())
                    continue;
                const std::string source = udev.property(InputNodes::original(name), extra.property);
                const std::string copied = udev.property(InputNodes::copyOf(name), extra.property);
                const bool stays = extras == &originalSeat;
                verdicts.verdict(source == extra.value && copied == (stays ? "" : extra.value),
                        name + ": " + extra.property + " \"" + source + "\" " + (stays ? "stays behind" : "travels")
                            + ", the copy's is \"" + copied + '"');
            }
        }
    }
    {
        // Anyone with /dev/uinput can claim to be a copy: a keyboard's
        // properties are never lent, though the claim names it exactly.
        Description fake = GuestDevices::usbKeyboard();
        fake.phys = DeviceClassifier::copyPhysPrefix + fake.phys;
        const GuestDevices::Device claim(fake);
        run("udevadm settle --timeout=60");
        const std::string keyboard = InputNodes::original(fake.name);
        const std::string claimed = InputNodes::copyOf(fake.name);
        verdicts.verdict(!claimed.empty() && udev.property(claimed, "BRISKO_COPY") == "1"
                    && udev.property(keyboard, "ID_INTEGRATION") == "internal"
                    && udev.property(claimed, "ID_INTEGRATION").empty()
                    && udev.property(claimed, "LIBINPUT_DEVICE_GROUP")
                           != udev.property(keyboard, "LIBINPUT_DEVICE_GROUP"),
                "a made-up copy of a keyboard gets none of its properties: ID_INTEGRATION \""
                    + udev.property(claimed, "ID_INTEGRATION") + "\", LIBINPUT_DEVICE_GROUP \""
                    + udev.property(claimed, "LIBINPUT_DEVICE_GROUP") + '"');
    }
    // The tap alone, with no controller to run its periodic check: only udev's
    // word can make it take a mouse plugged in later.
    auto services = std::make_shared<LinuxEventServices>(LinuxEventServices::Options{});
    auto worker = TapWorker::create(services);
    if (!worker->start()) {
        verdicts.verdict(false, "the tap started");
    } else {
        run("udevadm settle --timeout=60");
        std::this_thread::sleep_for(500ms);
        const int rescansBefore = services->currentTap()->rescans();
        Description late = GuestDevices::mxMaster3S();
        late.name = "Logitech MX Anywhere 3S";
        late.product = 0xb037;
        const auto pluggedAt = std::chrono::steady_clock::now();
        GuestDevices::Mouse mouse(late);
        const bool taken = eventually(10s, [&] { return InputNodes::isGrabbed(mouse.devnode()); });
        const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pluggedAt);
        verdicts.verdict(taken, "a mouse plugged in is taken on udev's word, " + std::to_string(after.count())
                           + " ms after it appeared (under software emulation)");
        run("udevadm settle --timeout=60");
        std::this_thread::sleep_for(500ms);
        const int rescans = services->currentTap()->rescans() - rescansBefore;
        verdicts.verdict(rescans == 1, "its copy made no more work: the tap looked " + std::to_string(rescans) + " time(s)");
        const std::string ignored = InputNodes::original(ignoredMouse().name);
        verdicts.verdict(!ignored.empty() && !InputNodes::isGrabbed(ignored) && InputNodes::copyOf(ignoredMouse().name).empty(),
                "the tap leaves the mouse the desktop ignores alone: no grab, no copy");
        worker->stop();
    }

    if (!run(packageFiles + " remove") || !run("udevadm settle --timeout=60"))
        verdicts.verdict(false, "the package's files removed and its postrm ran");
    else
        verdicts.verdict(!udev.taggedNow("/dev/uinput", "uaccess") && !udev.taggedNow(wheelMouse, "uaccess")
                    && !udev.taggedNow(pad, "uaccess"),
                "the package removed: /dev/uinput, the wheel mouse and the touchpad lose the uaccess tag");
    return verdicts.finish() == 0 ? 0 : 1;
}
