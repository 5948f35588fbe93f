#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What a Logitech mouse answers over HID++ 2.0 (the feature access protocol,
// in long reports, report 0x11), as far as the kernel's hid-logitech-hidpp
// asks it when the mouse connects: the protocol version, where each feature
// sits, the device's name, its battery, and its wheel's resolution, which the
// driver switches to high resolution. Everything else is answered as the
// device answers a function it lacks.
//
// Threading: answer() runs on the device's answering thread; the wheel's
// mode may be read from any thread.
class HidppFirmware {
public:
    struct Setup {
        // Feature ids in the order the device lists them (index 0 is the root).
        std::vector<std::uint16_t> features;
        std::string name;            // feature 0x0005's name
        std::uint8_t deviceType = 0; // feature 0x0005's type (3: mouse)
        std::uint8_t batteryPercent = 0;
        std::uint8_t batteryNextPercent = 0;
        std::uint8_t wheelMultiplier = 1;   // 0x2121: units of the wheel a detent in high resolution
        std::uint8_t wheelCapabilities = 0; // 0x2121: invert (bit 3), ratchet switch (bit 2)
    };

    explicit HidppFirmware(Setup setup);

    std::vector<std::vector<std::uint8_t>> answer(std::span<const std::uint8_t> request);
    // Whether the host switched the wheel to high resolution (0x2121's mode, bit 1).
    bool highResolutionWheel() const;

private:
    std::vector<std::uint8_t> featureAnswer(std::uint16_t feature, std::uint8_t function,
                                            std::span<const std::uint8_t> params, bool& known);

    const Setup setup;
    std::atomic<std::uint8_t> wheelMode{0};
};
