#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

// A HID device made through /dev/uhid, as Bluetooth LE mice reach the kernel
// (BlueZ hands their reports to uhid) and as a USB device's interface would:
// the kernel's own HID drivers (hid-generic, hid-multitouch,
// hid-logitech-hidpp) parse its report descriptor and make its evdev node
// outside /sys/devices/virtual/input, so libinput treats it as hardware.
//
// Threading: made, fed and destroyed on one thread; the kernel's requests
// (feature reports, HID++ messages) are answered on a thread of its own,
// since a driver's probe waits for them.
class UhidDevice {
public:
    using Report = std::vector<std::uint8_t>;
    // What the device answers a report the host sends it (an output report,
    // or an output set through SET_REPORT): the input reports it sends back,
    // in order.
    using OutputAnswer = std::function<std::vector<Report>(std::span<const std::uint8_t> output)>;

    struct Description {
        std::string name;
        std::string phys;
        std::string uniq;
        std::uint16_t bus = 0;
        std::uint32_t vendor = 0;
        std::uint32_t product = 0;
        std::uint32_t version = 0;
        Report reportDescriptor;
        // Answers to GET_REPORT of a feature report, by report number (the
        // number first, as the device sends it). Any other read fails as an
        // unanswered request does.
        std::map<std::uint8_t, Report> featureReports;
        // Answers to output reports; none: the device takes them silently.
        OutputAnswer onOutput;
    };

    explicit UhidDevice(Description description);
    ~UhidDevice(); // an unplug
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    const Description& description() const { return description_; }
    // Sends one input report, timed by the kernel as it arrives.
    void send(const Report& report);
    // The event node the driver made whose name ends with `suffix` (the
    // kernel appends " Touchpad", " Mouse" when one device has several),
    // waiting for the driver to finish; empty when none appeared within a
    // minute.
    std::string node(const std::string& suffix = "") const;
    // The feature reports the host set: the last value of each, by number.
    std::map<std::uint8_t, Report> featuresSet() const;

private:
    void answerRequests();
    bool input(const Report& report);
    bool write(const void* event, std::size_t size);

    const Description description_;
    int fd = -1;
    int wake = -1;
    std::thread answering;
    mutable std::mutex settingsLock;
    std::map<std::uint8_t, Report> settings;
};
