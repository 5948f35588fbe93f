/*
 * Plays the device's side of HID++ 2.0. answer() splits a request into its header and parameters,
 * finds the feature id at the requested index in the setup's list and lets featureAnswer() work
 * out the reply's parameters; then it wraps them, or an error, in one 20-byte long report. Only
 * the wheel's mode changes after construction: a host's request writes it, and
 * highResolutionWheel() reads it, atomically since that may happen on another thread.
 */
#include "HidppFirmware.h"

#include <algorithm>

namespace {

constexpr std::uint8_t longReport = 0x11;
constexpr std::size_t longLength = 20;
constexpr std::size_t paramsAt = 4;

// HID++ 2.0 errors, as the device reports them in place of an answer.
constexpr std::uint8_t errorMark = 0xff;
constexpr std::uint8_t invalidFeatureIndex = 0x06;
constexpr std::uint8_t invalidFunction = 0x07;

constexpr std::uint16_t root = 0x0000;
constexpr std::uint16_t deviceName = 0x0005;
constexpr std::uint16_t batteryStatus = 0x1000;
constexpr std::uint16_t hiresWheel = 0x2121;

// HID++ 2.0's protocol version, 4.5, as every recent mouse answers it.
constexpr std::uint8_t protocolMajor = 4;
constexpr std::uint8_t protocolMinor = 5;

constexpr std::uint8_t highResolutionMode = 0x02;

} // namespace

HidppFirmware::HidppFirmware(Setup device)
    : setup(std::move(device))
{
}

bool HidppFirmware::highResolutionWheel() const
{
    return (wheelMode.load() & highResolutionMode) != 0;
}

std::vector<std::vector<std::uint8_t>> HidppFirmware::answer(std::span<const std::uint8_t> request)
{
    // Too short or not a long report: no reply at all, not even an error. The length check also
    // keeps the header reads and the subspan below in bounds.
    if (request.size() < paramsAt || request[0] != longReport)
        return {};
    const std::uint8_t device = request[1];
    const std::uint8_t index = request[2];
    const std::uint8_t functionAndClient = request[3];
    const std::span<const std::uint8_t> params = request.subspan(paramsAt);
    std::vector<std::uint8_t> reply(longLength, 0);
    reply[0] = longReport;
    reply[1] = device;
    bool known = index < setup.features.size();
    std::vector<std::uint8_t> answered;
    // The high four bits are the function, the low four the client's own mark: 0x21 is function 2
    // from client 1. The reply repeats the whole byte.
    if (known)
        answered = featureAnswer(setup.features[index], functionAndClient >> 4, params, known);
    if (!known) {
        reply[2] = errorMark;
        reply[3] = index;
        reply[4] = functionAndClient;
        reply[5] = index < setup.features.size() ? invalidFunction : invalidFeatureIndex;
        return {reply};
    }
    reply[2] = index;
    reply[3] = functionAndClient;
    // At most 16 bytes fit after the header, so a longer name is cut here and the host asks again
    // from a later offset. Unused bytes stay 0.
    std::copy_n(answered.begin(), std::min(answered.size(), longLength - paramsAt), reply.begin() + paramsAt);
    return {reply};
}

std::vector<std::uint8_t> HidppFirmware::featureAnswer(std::uint16_t feature, std::uint8_t function,
                                                       std::span<const std::uint8_t> params, bool& known)
{
    const auto param = [&](std::size_t i) -> std::uint8_t { return i < params.size() ? params[i] : 0; };
    switch (feature) {
    case root:
        if (function == 0) { // getFeature: its index, or 0 when the device lacks it
            const std::uint16_t wanted = static_cast<std::uint16_t>(param(0) << 8 | param(1));
            // The search skips the root, whose index 0 doubles as "not found". Stepping past the
            // first entry is valid because answer() gets here only through an entry of this list.
            const auto found = std::find(setup.features.begin() + 1, setup.features.end(), wanted);
            const std::uint8_t at = found == setup.features.end() ? 0 : static_cast<std::uint8_t>(found - setup.features.begin());
            return {at, 0, 0};
        }
        if (function == 1) // getProtocolVersion, echoing the ping
            return {protocolMajor, protocolMinor, param(2)};
        break;
    case deviceName:
        if (function == 0)
            return {static_cast<std::uint8_t>(setup.name.size())};
        if (function == 1) {
            // An offset past the name's end is clamped, giving an empty piece instead of an
            // invalid range.
            const std::size_t from = std::min<std::size_t>(param(0), setup.name.size());
            return {setup.name.begin() + static_cast<std::ptrdiff_t>(from), setup.name.end()};
        }
        if (function == 2)
            return {setup.deviceType};
        break;
    case batteryStatus:
        if (function == 0) // level, next level, discharging
            return {setup.batteryPercent, setup.batteryNextPercent, 0};
        if (function == 1) // four levels, no mileage
            return {4, 0};
        break;
    case hiresWheel:
        if (function == 0)
            return {setup.wheelMultiplier, setup.wheelCapabilities};
        if (function == 1)
            return {wheelMode.load()};
        if (function == 2) {
            wheelMode = param(0);
            return {wheelMode.load()};
        }
        if (function == 3) // the ratchet engaged
            return {1};
        break;
    default:
        break;
    }
    // Only functions without an answer get here; answer() then sends invalidFunction.
    known = false;
    return {};
}
