// What a copy takes of its original's udev properties, and that udev reads
// each printed line back as the value it was.

#include "platform/linux/copies/CarriedProperties.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

namespace {

using CarriedProperties::Property;

// udev's reading of one line of a program's output (systemd 252,
// get_property_from_string): the key and value around the first "=", white
// space trimmed from both, a value in matching quotes taken without them, an
// empty key or bare empty value refused. An empty value between quotes takes
// the property away (as tried in the VM), read here as an empty value.
std::optional<Property> readAsUdev(std::string line)
{
    const auto trim = [](std::string text) {
        const char* space = " \t\n\r";
        const std::size_t first = text.find_first_not_of(space);
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find_last_not_of(space) - first + 1);
    };
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    const std::string key = trim(line.substr(0, equals));
    std::string value = trim(line.substr(equals + 1));
    if (key.empty() || value.empty())
        return std::nullopt;
    if (value == "''" || value == "\"\"")
        return Property{key, ""};
    if (value.front() == '"' || value.front() == '\'') {
        if (value.size() == 1 || value.back() != value.front())
            return std::nullopt;
        value = value.substr(1, value.size() - 2);
    }
    return Property{key, value};
}

std::vector<Property> readAllAsUdev(const std::string& text)
{
    std::vector<Property> read;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (const auto property = readAsUdev(line))
            read.push_back(*property);
        else
            ADD_FAILURE() << "udev refuses the line \"" << line << '"';
    }
    return read;
}

// A Synaptics touchpad on a ThinkPad's PS/2 port as udev 252 describes it, with
// what other rules may add: seat, service and ignore hints, Brisko's marks,
// a unique id set on the node.
const std::vector<Property> touchpadOnSeat1{
    {"DEVPATH", "/devices/platform/i8042/serio1/input/input6/event5"},
    {"DEVNAME", "/dev/input/event5"},
    {"MAJOR", "13"},
    {"MINOR", "69"},
    {"SUBSYSTEM", "input"},
    {"USEC_INITIALIZED", "2204117"},
    {"UNIQ", "brisko-copy"},
    {"ID_INPUT", "1"},
    {"ID_INPUT_TOUCHPAD", "1"},
    {"ID_INPUT_WIDTH_MM", "69"},
    {"ID_INPUT_HEIGHT_MM", "39"},
    {"ID_BUS", "i8042"},
    {"ID_INPUT_TOUCHPAD_INTEGRATION", "internal"},
    {"ID_INTEGRATION", "internal"},
    {"LIBINPUT_DEVICE_GROUP", "11/2/7:isa0060/serio1"},
    {"LIBINPUT_FUZZ_00", "8"},
    {"LIBINPUT_FUZZ_35", "8"},
    {"LIBINPUT_MODEL_LENOVO_T450_TOUCHPAD", "1"},
    {"LIBINPUT_ATTR_PRESSURE_RANGE", "10:8"},
    {"LIBINPUT_CALIBRATION_MATRIX", "1 0 0 0 1 0"},
    {"ID_PATH", "platform-i8042-serio-1"},
    {"ID_PATH_TAG", "platform-i8042-serio-1"},
    {"ID_FOR_SEAT", "input-platform-i8042-serio-1"},
    {"ID_SEAT", "seat1"},
    {"ID_AUTOSEAT", "1"},
    {"WL_SEAT", "second"},
    {"LIBINPUT_IGNORE_DEVICE", "1"},
    {"SYSTEMD_WANTS", "touchpad-helper.service"},
    {"SYSTEMD_USER_WANTS", "touchpad-helper.service"},
    {"BRISKO_ACCESS", "1"},
    {"DEVLINKS", "/dev/input/by-path/platform-i8042-serio-1-event-mouse"},
    {"TAGS", ":seat:uaccess:"},
    {"CURRENT_TAGS", ":seat:uaccess:"},
};

TEST(CarriedProperties, EverythingTravelsButTheNodesIdentityAndItsPlace)
{
    const CarriedProperties::Import import = CarriedProperties::render(touchpadOnSeat1);
    EXPECT_EQ(import.text,
              "ID_INPUT=1\n"
              "ID_INPUT_TOUCHPAD=1\n"
              "ID_INPUT_WIDTH_MM=69\n"
              "ID_INPUT_HEIGHT_MM=39\n"
              "ID_BUS=i8042\n"
              "ID_INPUT_TOUCHPAD_INTEGRATION=internal\n"
              "ID_INTEGRATION=internal\n"
              "LIBINPUT_DEVICE_GROUP=11/2/7:isa0060/serio1\n"
              "LIBINPUT_FUZZ_00=8\n"
              "LIBINPUT_FUZZ_35=8\n"
              "LIBINPUT_MODEL_LENOVO_T450_TOUCHPAD=1\n"
              "LIBINPUT_ATTR_PRESSURE_RANGE=10:8\n"
              "LIBINPUT_CALIBRATION_MATRIX=1 0 0 0 1 0\n");
    EXPECT_TRUE(import.left.empty()) << import.left.front();
}

// Values as udev and the hardware database write them, and the ones a line
// cannot carry: each value either comes back from udev's reading exactly as
// it was, or stays out (and the log says so).
TEST(CarriedProperties, AValueTravelsExactlyOrNotAtAll)
{
    const struct {
        const char* what;
        std::string value;
        bool carried;
    } cases[] = {
        {"a vendor name with spaces and a comma", "Logitech, Inc.", true},
        {"udev's escapes, which it never undoes", "Logitech\\x20USB\\x20Receiver", true},
        {"a hardware database's DPI list", "1000@125 *2400@125 4000@125", true},
        {"a quoted model", "\"Pro\" Mouse", true},
        {"a leading single quote", "'70s mouse", true},
        {"quotes at both ends", "\"quoted\"", true},
        {"a lone quote", "\"", true},
        {"a quote at the end only", "12\"", true},
        {"an inner tab", "a\tb", true},
        {"an equals sign", "a=b", true},
        {"a line break", "one\nFAKE=two", false},
        {"a carriage return", "one\rtwo", false},
        {"a leading space", " 400@125", false},
        {"a trailing space", "400@125 ", false},
        {"a trailing tab", "400@125\t", false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        const CarriedProperties::Import import = CarriedProperties::render({{"ID_MODEL_FROM_DATABASE", c.value}});
        const std::vector<Property> read = readAllAsUdev(import.text);
        if (c.carried) {
            ASSERT_EQ(read.size(), 1U) << c.what << ": " << import.text;
            EXPECT_EQ(read.front(), (Property{"ID_MODEL_FROM_DATABASE", c.value})) << c.what;
        } else {
            EXPECT_TRUE(import.text.empty()) << c.what << ": " << import.text;
            EXPECT_EQ(import.left.size(), 1U) << c.what;
        }
    }
}

TEST(CarriedProperties, OnlyKeysOfCapitalsDigitsAndUnderscoresTravel)
{
    const struct {
        std::string key;
        bool carried;
    } cases[] = {
        {"MOUSE_WHEEL_CLICK_ANGLE_HORIZONTAL", true},
        {"POINTINGSTICK_SENSITIVITY", true},
        {"LIBINPUT_FUZZ_00", true},
        {"ID_INPUT_TRACKBALL", true},
        {"id_input", false},
        {".INPUT_CLASS", false},
        {"ID INPUT", false},
        {"ID=INPUT", false},
        {"ID_INPUT\nID_SEAT", false},
        {"ID_SEAT\n", false},
        {"ÜBER", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CarriedProperties::carries(c.key), c.carried) << c.key;
        const CarriedProperties::Import import = CarriedProperties::render({{c.key, "1"}});
        EXPECT_EQ(import.text.empty(), !c.carried) << c.key;
        EXPECT_EQ(import.left.size(), c.carried ? 0U : 1U) << c.key;
    }
}

// The copy's own rules found values its original has not got, or no longer
// has: the hardware database's DPI for a Bluetooth mouse whose entry a local
// rule removed, a bus the copy's rule named. They go; the copy's marks, seat
// and identity stay, whatever the original says of them.
TEST(CarriedProperties, WhatTheOriginalLacksIsTakenFromTheCopy)
{
    const std::vector<Property> magicMouse{{"ID_INPUT", "1"}, {"ID_INPUT_MOUSE", "1"}, {"ID_BUS", "bluetooth"}};
    const std::vector<std::string> copyKeys{"ID_INPUT",     "ID_INPUT_MOUSE", "ID_BUS",    "MOUSE_DPI",
                                            "BRISKO_COPY",  "DEVNAME",        "ID_SEAT",   "ID_PATH",
                                            "SYSTEMD_WANTS", "lower_case",    "ID_INPUT_TRACKBALL"};
    const CarriedProperties::Import import = CarriedProperties::render(magicMouse, copyKeys);
    EXPECT_EQ(readAllAsUdev(import.text),
              (std::vector<Property>{{"ID_INPUT", "1"},
                                     {"ID_INPUT_MOUSE", "1"},
                                     {"ID_BUS", "bluetooth"},
                                     {"MOUSE_DPI", ""},
                                     {"ID_INPUT_TRACKBALL", ""}}));
}

// udev reads 16 KiB of a program's output and drops the rest: every line
// printed must be whole, and what does not fit is named in the log.
TEST(CarriedProperties, TheOutputFitsUdevsBuffer)
{
    std::vector<Property> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({"LIBINPUT_ATTR_" + std::to_string(i), std::string(100, 'x')});
    const CarriedProperties::Import import = CarriedProperties::render(many);
    EXPECT_LT(import.text.size(), 16U * 1024);
    EXPECT_TRUE(import.text.ends_with('\n'));
    const std::vector<Property> read = readAllAsUdev(import.text);
    EXPECT_EQ(read.size() + import.left.size(), many.size());
    EXPECT_GT(read.size(), 100U);
    EXPECT_FALSE(import.left.empty());
}

} // namespace
