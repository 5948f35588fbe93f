// Whether Brisko's copy of a device looks to the desktop as its original does,
// for every real device of the catalog (devices/litest-devices.txt), on the
// real udev and the desktop's own libinput in the test VM. Each original is
// made through uinput with the catalog's figures and a physical path of its
// bus, gets the udev properties and quirks the catalog gives it, and is left
// to Brisko's classifier; a device Brisko takes gets its copy as the tap makes
// it, and the copy must match its original line for line in
// `libinput list-devices` and property for property in what libinput and Xorg
// read from udev. A device Brisko leaves alone passes when the access rule
// leaves it alone too.
// Run inside the VM by fidelity-session.sh:
//   fidelity_sweep CATALOG PACKAGE_FILES COPY_PROPERTIES_PROGRAM LOG_DIR
// PACKAGE_FILES is tests/vm/guest/package-files.sh, which installs the
// program with the rules; each batch's listing is left in LOG_DIR as
// list-devices-N.txt.

#include "DeviceCatalog.h"
#include "GuestDevices.h"
#include "GuestShell.h"
#include "GuestUdev.h"
#include "InputNodes.h"
#include "LibinputDeviceList.h"
#include "Verdicts.h"

#include "platform/linux/input/DeviceClassifier.h"
#include "platform/linux/input/TakenDevice.h"
#include "platform/linux/quirks/LibinputQuirks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using DeviceCatalog::Entry;
using Kind = DeviceClassifier::Kind;
using GuestShell::output;
using GuestShell::run;

namespace {

// Devices listed at once: libinput list-devices takes seconds under emulation,
// and devices of one name (four Synaptics PS/2 pads) go into different batches,
// since the quirks and the hardware database tell them apart by name alone.
constexpr std::size_t batchSize = 10;

// Differences between a copy and its original that are right, each with why.
// The Kernel line of list-devices is left out when it is read: the copy's
// node is another node by construction.
struct Accepted {
    const char* what; // "libinput LINE" or "udev PROPERTY"
    const char* reason;
};
const std::vector<Accepted> accepted{};

// Devices of the catalog that uinput cannot make, each with why; they are
// skipped, and one that uinput makes after all fails, so that the table
// shrinks when the kernel allows more.
struct Unmakeable {
    const char* shortName;
    const char* reason;
};
const std::vector<Unmakeable> unmakeable{
    {"ms-surface-cover", "its ABS_MT_SLOT runs -127..127 (hid-generic gives the real cover such bogus axes), and "
                         "uinput refuses more than 100 slots since the kernel's 2024 limit, Debian 12's kernel among "
                         "them; a keyboard besides, which Brisko would not take"},
};

const Unmakeable* unmakeableEntry(const Entry& entry)
{
    const auto found = std::find_if(unmakeable.begin(), unmakeable.end(),
                                    [&](const Unmakeable& u) { return entry.shortName == u.shortName; });
    return found == unmakeable.end() ? nullptr : &*found;
}

// What libinput and Xorg read of a device from udev.
const std::array<const char*, 8> readPrefixes{"ID_INPUT", "ID_BUS", "ID_VENDOR", "ID_MODEL",
                                              "ID_INTEGRATION", "MOUSE_", "LIBINPUT_", "POINTINGSTICK_"};

// A physical path as the device's bus gives it, unique to the device, so that
// the test's rules can key on it: the copy's carries Brisko's mark in front.
std::string physFor(const GuestDevices::Description& device, std::size_t index)
{
    const std::string n = std::to_string(index + 1);
    switch (device.bus) {
    case BUS_USB:
        return "usb-0000:00:14.0-" + n + "/input0";
    case BUS_BLUETOOTH: {
        std::ostringstream mac;
        mac << "f4:4e:fc:12:34:" << std::hex << std::setw(2) << std::setfill('0') << index;
        return mac.str();
    }
    case BUS_I8042:
        return "isa0060/serio" + n + "/input0";
    case BUS_I2C:
        return "i2c-PNP0C50:" + n;
    case BUS_RMI:
        return "rmi4-0" + n + ".fn11/input0";
    default:
        return "virtual-" + n + "/input0";
    }
}

// The catalog's udev properties, for the originals only. udev's input_id
// decides ID_INPUT_* at 60 and the access rule reads them at 70, so those come
// right after input_id, as a real device's hardware database entry would give
// them; the rest come last, after the rules whose hardware database they
// stand for (70-mouse, 70-touchpad, 80-libinput-device-groups), as libinput's
// own test suite sets them.
void writeOriginalsRules(const std::vector<Entry>& catalog, const std::vector<std::string>& phys)
{
    std::ofstream early("/etc/udev/rules.d/62-zz-test-originals.rules");
    std::ofstream late("/etc/udev/rules.d/99-zz-test-originals.rules");
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        for (const auto& [key, value] : catalog[i].udevProperties) {
            std::ofstream& rules = key.starts_with("ID_INPUT") ? early : late;
            rules << "SUBSYSTEM==\"input\", KERNEL==\"event*\", ENV{BRISKO_COPY}!=\"1\", ATTRS{phys}==\"" << phys[i]
                  << "\", ENV{" << key << "}=\"" << value << "\"\n";
        }
    }
}

// The quirks go by name, as the shipped ones do: they reach the copy as well.
void writeQuirks(const std::vector<Entry>& catalog)
{
    std::filesystem::create_directories("/etc/libinput");
    std::ofstream quirks("/etc/libinput/local-overrides.quirks");
    for (const Entry& entry : catalog) {
        if (entry.quirks.empty())
            continue;
        quirks << "[" << entry.shortName << "]\nMatchName=" << entry.description.name << '\n';
        for (const auto& [key, value] : entry.quirks)
            quirks << key << '=' << value << '\n';
        quirks << '\n';
    }
}

// What libinput and Xorg read of the node.
std::map<std::string, std::string> readProperties(const GuestUdev& udev, const std::string& devnode)
{
    std::map<std::string, std::string> read = udev.properties(devnode);
    std::erase_if(read, [](const auto& property) {
        return std::none_of(readPrefixes.begin(), readPrefixes.end(),
                            [&](const char* prefix) { return property.first.starts_with(prefix); });
    });
    return read;
}

bool isAccepted(const std::string& what)
{
    return std::any_of(accepted.begin(), accepted.end(), [&](const Accepted& a) { return what == a.what; });
}

std::string quoted(const std::optional<std::string>& value)
{
    return value ? '"' + *value + '"' : std::string("absent");
}

// Differences between two sets of named values, "what: original X, copy Y".
void compare(const std::string& source, const std::map<std::string, std::string>& original,
             const std::map<std::string, std::string>& copy, std::vector<std::string>& differences)
{
    std::set<std::string> names;
    for (const auto& [name, value] : original)
        names.insert(name);
    for (const auto& [name, value] : copy)
        names.insert(name);
    for (const std::string& name : names) {
        const auto inOriginal = original.find(name);
        const auto inCopy = copy.find(name);
        const std::optional<std::string> a =
            inOriginal == original.end() ? std::nullopt : std::optional<std::string>(inOriginal->second);
        const std::optional<std::string> b =
            inCopy == copy.end() ? std::nullopt : std::optional<std::string>(inCopy->second);
        if (a != b && !isAccepted(source + ' ' + name))
            differences.push_back(source + ' ' + name + ": original " + quoted(a) + ", copy " + quoted(b));
    }
}

std::map<std::string, std::string> asMap(const std::vector<LibinputDeviceList::Line>& lines)
{
    return {lines.begin(), lines.end()};
}

struct Plugged {
    const Entry* entry;
    std::unique_ptr<GuestDevices::Device> original;
    Kind kind = Kind::other;
    bool granted = false;
    TakenDevice::Opened taken;
};

std::vector<std::vector<std::size_t>> batches(const std::vector<Entry>& catalog)
{
    std::vector<std::vector<std::size_t>> found;
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        const auto fits = std::find_if(found.begin(), found.end(), [&](const std::vector<std::size_t>& batch) {
            return batch.size() < batchSize && std::none_of(batch.begin(), batch.end(), [&](std::size_t j) {
                       return catalog[j].description.name == catalog[i].description.name;
                   });
        });
        if (fits == found.end())
            found.push_back({i});
        else
            fits->push_back(i);
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: fidelity_sweep CATALOG PACKAGE_FILES COPY_PROPERTIES_PROGRAM LOG_DIR\n";
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    Verdicts verdicts(std::cout);
    std::vector<Entry> catalog;
    try {
        std::ifstream file(argv[1]);
        catalog = DeviceCatalog::read(file);
    } catch (const DeviceCatalog::ParseError& error) {
        verdicts.verdict(false, std::string("the catalog: ") + error.what());
        verdicts.finish();
        return 1;
    }
    std::vector<std::string> phys;
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        phys.push_back(physFor(catalog[i].description, i));
        catalog[i].description.phys = phys.back();
    }
    std::ofstream("/etc/udev/rules.d/60-zz-test-parents.rules") << GuestUdev::parentRules;
    writeOriginalsRules(catalog, phys);
    writeQuirks(catalog);
    const std::string packageFiles = argv[2];
    if (!run("udevadm control --reload-rules") || !run(packageFiles + " install " + argv[3])
        || !run("udevadm settle --timeout=60")) {
        verdicts.verdict(false, "udev took the test's rules and the package's");
        verdicts.finish();
        return 1;
    }

    const GuestUdev udev;
    int batchNumber = 0;
    for (const std::vector<std::size_t>& batch : batches(catalog)) {
        ++batchNumber;
        const auto batchStarted = std::chrono::steady_clock::now();
        std::vector<Plugged> plugged;
        for (std::size_t i : batch) {
            const Unmakeable* cannot = unmakeableEntry(catalog[i]);
            try {
                plugged.push_back({&catalog[i], std::make_unique<GuestDevices::Device>(catalog[i].description)});
            } catch (const std::exception& error) {
                if (cannot)
                    verdicts.skip(catalog[i].shortName + ": " + cannot->reason);
                else
                    verdicts.verdict(false, catalog[i].shortName + ": " + error.what());
                continue;
            }
            if (cannot)
                verdicts.verdict(false, catalog[i].shortName + ": uinput makes it now; take it off the table of devices it "
                                                      "cannot make");
        }
        run("udevadm settle --timeout=60");
        for (Plugged& device : plugged) {
            const std::string& node = device.original->devnode();
            const auto traits = DeviceTraits::fromSysfs("/sys", InputNodes::sysname(node));
            device.kind = traits ? DeviceClassifier::classify(*traits) : Kind::other;
            device.granted = udev.property(node, "BRISKO_ACCESS") == "1";
            if (traits && DeviceClassifier::isTaken(device.kind))
                device.taken = TakenDevice::open(node, *traits, device.kind, LibinputQuirks::loadSystem());
        }
        run("udevadm settle --timeout=60");
        const std::string listing = output("libinput list-devices 2>/dev/null");
        std::ofstream(std::string(argv[4]) + "/list-devices-" + std::to_string(batchNumber) + ".txt") << listing;
        const auto listed = LibinputDeviceList::read(listing);
        for (const Plugged& device : plugged) {
            const std::string name = device.entry->shortName + " (" + device.entry->description.name + ")";
            const std::string kind = DeviceClassifier::name(device.kind);
            if (DeviceClassifier::isTaken(device.kind) != device.granted) {
                verdicts.verdict(false, name + ": the classifier says " + kind + ", yet the access rule "
                                   + (device.granted ? "grants it" : "does not grant it"));
                continue;
            }
            if (!DeviceClassifier::isTaken(device.kind)) {
                verdicts.verdict(true, name + ": not taken (" + kind + "), and the access rule grants nothing either");
                continue;
            }
            if (device.taken.probe != TakenDevice::Probe::taken) {
                verdicts.verdict(false, name + ": Brisko did not take it (" + kind + ")");
                continue;
            }
            const std::string& original = device.original->devnode();
            const std::string& copy = device.taken.device->cloneDevnode();
            std::vector<std::string> differences;
            const auto listedOriginal = listed.find(original);
            const auto listedCopy = listed.find(copy);
            const bool ignored = udev.property(original, "LIBINPUT_IGNORE_DEVICE") == "1";
            if (listedOriginal == listed.end() && listedCopy == listed.end() && !ignored)
                differences.push_back("libinput lists neither, though nothing tells it to ignore them");
            else if ((listedOriginal == listed.end()) != (listedCopy == listed.end()))
                differences.push_back(std::string("libinput lists only the ")
                                      + (listedCopy == listed.end() ? "original" : "copy"));
            else if (listedOriginal != listed.end())
                compare("libinput", asMap(listedOriginal->second), asMap(listedCopy->second), differences);
            compare("udev", readProperties(udev, original), readProperties(udev, copy), differences);
            std::string what = name + ": ";
            for (std::size_t i = 0; i < differences.size(); ++i)
                what += (i ? "; " : "") + differences[i];
            verdicts.verdict(differences.empty(), what + (differences.empty() ? "copy matches (" + kind + ")" : ""));
        }
        plugged.clear();
        run("udevadm settle --timeout=60");
        std::cout << "      batch of " << batch.size() << " in "
                  << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - batchStarted)
                         .count()
                  << " s" << std::endl;
    }
    run(packageFiles + " remove");
    std::cout << "      the sweep took "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
              << " s under software emulation\n";
    return verdicts.finish() == 0 ? 0 : 1;
}
