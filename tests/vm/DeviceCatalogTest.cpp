// The reader of the device catalog: a small sample read field by field, the
// faults it must report with their line, and the checked-in catalog read whole.

#include "DeviceCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

using DeviceCatalog::Setting;

// Two devices as the converter writes them; the axis figures differ from
// field to field, so that a swapped fuzz, flat or resolution shows.
const char* const sample = R"(# a comment
device trackpoint
class pointingstick
name TPPS/2 IBM TrackPoint
id 0x0011 0x0002 0x000a 0x0000
event EV_KEY BTN_LEFT BTN_RIGHT BTN_MIDDLE
event EV_REL REL_X REL_Y
prop INPUT_PROP_POINTER INPUT_PROP_POINTING_STICK
end

device surface-cover
class mouse
name Evil %s %d Mouse
id 0x0003 0x045e 0x07a9 0x0111
event EV_KEY BTN_LEFT KEY_A 0x118 576
event EV_LED LED_CAPSL
event EV_MSC MSC_SCAN
abs ABS_MT_POSITION_X 0 1022 3 7 12
udev MOUSE_DPI=
udev ID_INPUT_TOUCHPAD_INTEGRATION=external
quirk ModelTouchpadVisibleMarker=1
end
)";

// Reads the sample and checks the two entries against its text. The first is a plain pointer
// device; the second gathers the less usual forms: numeric codes, an event type without its own
// list, an absolute axis, an empty setting value and a quirk.
TEST(DeviceCatalog, readsEveryFieldOfEachDevice)
{
    std::istringstream text(sample);
    const auto entries = DeviceCatalog::read(text);
    // An assertion that stops the test, because the entries are indexed below.
    ASSERT_EQ(entries.size(), 2u);

    const auto& stick = entries[0];
    EXPECT_EQ(stick.shortName, "trackpoint");
    EXPECT_EQ(stick.deviceClass, "pointingstick");
    EXPECT_EQ(stick.description.name, "TPPS/2 IBM TrackPoint");
    EXPECT_EQ(stick.description.bus, BUS_I8042);
    EXPECT_EQ(stick.description.product, 0x000a);
    EXPECT_EQ(stick.description.keys, (std::vector<std::uint16_t>{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}));
    EXPECT_EQ(stick.description.relativeAxes, (std::vector<std::uint16_t>{REL_X, REL_Y}));
    EXPECT_EQ(stick.description.properties,
              (std::vector<std::uint16_t>{INPUT_PROP_POINTER, INPUT_PROP_POINTING_STICK}));

    const auto& cover = entries[1];
    // The name must come through as written, with its spaces and percent signs.
    EXPECT_EQ(cover.description.name, "Evil %s %d Mouse");
    EXPECT_EQ(cover.description.vendor, 0x045e);
    EXPECT_EQ(cover.description.version, 0x0111);
    // Names, hexadecimal and decimal numbers may share a line, and the codes keep the order they
    // have there.
    EXPECT_EQ(cover.description.keys, (std::vector<std::uint16_t>{BTN_LEFT, KEY_A, 0x118, 576}));
    EXPECT_EQ(cover.description.miscCodes, (std::vector<std::uint16_t>{MSC_SCAN}));
    EXPECT_EQ(cover.description.otherCodes, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{EV_LED, LED_CAPSL}}));
    ASSERT_EQ(cover.description.absoluteAxes.size(), 1u);
    const auto& axis = cover.description.absoluteAxes[0];
    EXPECT_EQ(axis.code, ABS_MT_POSITION_X);
    EXPECT_EQ(axis.minimum, 0);
    EXPECT_EQ(axis.maximum, 1022);
    EXPECT_EQ(axis.fuzz, 3);
    EXPECT_EQ(axis.flat, 7);
    EXPECT_EQ(axis.resolution, 12);
    // "MOUSE_DPI=" is a setting with an empty value, unlike a line with no equals sign, which the
    // next test expects to be refused.
    EXPECT_EQ(cover.udevProperties,
              (std::vector<Setting>{{"MOUSE_DPI", ""}, {"ID_INPUT_TOUCHPAD_INTEGRATION", "external"}}));
    EXPECT_EQ(cover.quirks, (std::vector<Setting>{{"ModelTouchpadVisibleMarker", "1"}}));
}

TEST(DeviceCatalog, reportsTheLineItCannotTake)
{
    const std::string head = "device pad\nname Pad\nid 0x18 0x6cb 0x76ad 0x100\n";
    struct Case {
        const char* fault;
        std::string text;
        int line;
    };
    // Each text holds one fault. Where something is absent, the error belongs to the line at which
    // that becomes certain: the end line for missing ids or a missing name, the next device line
    // for a missing end, or the last line read when the text just stops.
    const std::vector<Case> cases{
        {"an unknown keyword", head + "colour red\nend\n", 4},
        {"an unknown code", head + "event EV_KEY BTN_LEFTISH\nend\n", 4},
        {"a code number beyond the type's last", head + "event EV_REL 0x10\nend\n", 4},
        {"an unknown event type", head + "event EV_SMELL BTN_LEFT\nend\n", 4},
        {"an axis on an event line, without its range", head + "event EV_ABS ABS_X\nend\n", 4},
        {"an axis short of its resolution", head + "abs ABS_X 0 100 0 0\nend\n", 4},
        {"a range that is not a number", head + "abs ABS_X 0 1e3 0 0 10\nend\n", 4},
        {"ids that are not hexadecimal", "device pad\nname Pad\nid 0x18 0x6cb 0x76ag 0x100\nend\n", 3},
        {"an id beyond 16 bits", "device pad\nname Pad\nid 0x18 0x6cb 0x176ad 0x100\nend\n", 3},
        {"a device without ids", "device pad\nname Pad\nend\n", 3},
        {"a device without a name", "device pad\nid 0x18 0x6cb 0x76ad 0x100\nend\n", 3},
        {"a udev line without a value", head + "udev MOUSE_DPI\nend\n", 4},
        {"a device left open by the next", head + "device other\n", 4},
        {"a device left open at the end", head, 3},
        {"a line outside any device", "name Pad\n", 1},
    };
    // read must throw for every case; if it returns, ADD_FAILURE records that and the loop goes
    // on. Only ParseError is caught, so another exception type would fail the test instead of
    // passing for a report.
    for (const Case& c : cases) {
        std::istringstream text(c.text);
        try {
            DeviceCatalog::read(text);
            ADD_FAILURE() << c.fault << ": read without complaint";
        } catch (const DeviceCatalog::ParseError& error) {
            EXPECT_EQ(error.line(), c.line) << c.fault << ": " << error.what();
        }
    }
}

TEST(DeviceCatalog, readsTheCheckedInCatalogWhole)
{
    std::ifstream file(BRISKO_DEVICE_CATALOG);
    ASSERT_TRUE(file) << BRISKO_DEVICE_CATALOG;
    std::stringstream whole;
    whole << file.rdbuf();
    std::smatch count;
    // The text needs a variable of its own, as the match refers into the string and is still read
    // after the search.
    const std::string text = whole.str();
    // The catalog states its own number of devices in a comment line such as "# 12 devices.",
    // which must follow a line break and so cannot be the very first line. Comparing it with the
    // entries read shows a device lost or added without the count being changed.
    ASSERT_TRUE(std::regex_search(text, count, std::regex(R"(\n# (\d+) devices\.)")));

    std::istringstream lines(text);
    const auto entries = DeviceCatalog::read(lines);
    EXPECT_EQ(entries.size(), std::stoul(count[1]));
    const std::set<std::string> classes{"touchpad", "mouse", "trackball", "pointingstick", "absolute-pointer"};
    std::set<std::string> shortNames;
    // The checks in the loop do not stop the test, so one run names all the entries at fault.
    for (const auto& entry : entries) {
        EXPECT_TRUE(shortNames.insert(entry.shortName).second) << entry.shortName << " twice";
        // read stores the class text unchecked, so a misspelt or missing class shows up only here.
        EXPECT_TRUE(classes.contains(entry.deviceClass)) << entry.shortName << ": " << entry.deviceClass;
        // uinput makes no device without an event code.
        EXPECT_FALSE(entry.description.keys.empty() && entry.description.relativeAxes.empty()
                     && entry.description.absoluteAxes.empty())
            << entry.shortName;
    }
}

} // namespace
