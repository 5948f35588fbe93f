// What a device is given when several sections match it: libinput reads the
// files in version order, the local override last, and a later value wins.

#include "CaseName.h"
#include "PrintQuirks.h"
#include "QuirksFolder.h"

#include "platform/linux/quirks/LibinputQuirks.h"

#include <gtest/gtest.h>

#include <linux/input.h>

namespace {

const QuirkDevice mouse{.name = "Logitech MX Master 3", .bus = BUS_USB, .vendor = 0x046d, .product = 0x4082,
                        .udevTypes = {"mouse"}};

std::string section(const std::string& lines)
{
    return "[MX Master 3]\nMatchVendor=0x046D\nMatchProduct=0x4082\n" + lines + "\n";
}

TEST(QuirkSectionOrder, LaterSectionOfAFileReplacesAnEarlierValue)
{
    const QuirksFolder folder;
    folder.write("data/10-mice.quirks",
                 section("AttrPalmSizeThreshold=800\nAttrPressureRange=20:10\nModelInvertHorizontalScrolling=1")
                     + section("AttrPalmSizeThreshold=900\nModelInvertHorizontalScrolling=0"));

    const DeviceQuirks quirks = LibinputQuirks::load(folder.path("data"), folder.path("none.quirks")).forDevice(mouse);

    EXPECT_EQ(quirks, (DeviceQuirks{.pressureRange = QuirkRange{20, 10}, .palmSizeThreshold = 900}));
}

TEST(QuirkSectionOrder, FilesAreReadInVersionOrder)
{
    const QuirksFolder folder;
    folder.write("data/9-early.quirks", section("AttrPalmSizeThreshold=800"));
    folder.write("data/10-late.quirks", section("AttrPalmSizeThreshold=900"));

    const DeviceQuirks quirks = LibinputQuirks::load(folder.path("data"), folder.path("none.quirks")).forDevice(mouse);

    EXPECT_EQ(quirks.palmSizeThreshold, 900u);
}

TEST(QuirkSectionOrder, OnlyQuirksFilesAreRead)
{
    const QuirksFolder folder;
    folder.write("data/10-mice.quirks", section("AttrPalmSizeThreshold=800"));
    folder.write("data/20-mice.quirks.orig", "not a quirks file\n");

    const LibinputQuirks quirks = LibinputQuirks::load(folder.path("data"), folder.path("none.quirks"));

    EXPECT_EQ(quirks.problem(), "");
    EXPECT_EQ(quirks.forDevice(mouse).palmSizeThreshold, 800u);
}

TEST(QuirkSectionOrder, TheLocalOverrideComesLastWhateverItsName)
{
    const QuirksFolder folder;
    folder.write("data/90-late.quirks", section("AttrPalmSizeThreshold=800"));
    const std::string overrides = folder.write("0-override.quirks", section("AttrPalmSizeThreshold=900"));

    EXPECT_EQ(LibinputQuirks::load(folder.path("data"), overrides).forDevice(mouse).palmSizeThreshold, 900u);
}

using Codes = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
using Properties = std::vector<std::uint16_t>;

struct ListCase {
    const char* name;
    std::vector<std::string> lines; // one section each, in order
    Codes codes;
    Properties properties;

    friend void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }
};

// libinput 1.22's lists replace each other whole; later libinput's add up,
// entry by entry.
const ListCase listCases[] = {
    {"DisableList", {"AttrEventCodeDisable=EV_ABS;BTN_MIDDLE"}, {{EV_ABS, 0xffff}, {EV_KEY, BTN_MIDDLE}}, {}},
    {"LaterDisableListReplaces",
     {"AttrEventCodeDisable=BTN_MIDDLE;BTN_SIDE", "AttrEventCodeDisable=BTN_EXTRA"},
     {{EV_KEY, BTN_EXTRA}},
     {}},
    {"EnableListTakesNothingAway",
     {"AttrEventCodeDisable=BTN_SIDE", "AttrEventCodeEnable=BTN_SIDE"},
     {{EV_KEY, BTN_SIDE}},
     {}},
    {"SignedListsAddUp",
     {"AttrEventCode=-BTN_MIDDLE;-BTN_SIDE", "AttrEventCode=-BTN_EXTRA;+BTN_SIDE"},
     {{EV_KEY, BTN_MIDDLE}, {EV_KEY, BTN_EXTRA}},
     {}},
    {"CodeGivenBackGivesBackItsType", {"AttrEventCode=-EV_ABS", "AttrEventCode=+ABS_X"}, {}, {}},
    {"TypeGivenBackKeepsCodesTakenOneByOne",
     {"AttrEventCode=-ABS_X;-EV_ABS", "AttrEventCode=+EV_ABS"},
     {{EV_ABS, ABS_X}},
     {}},
    {"PropertyDisableList",
     {"AttrInputPropDisable=INPUT_PROP_BUTTONPAD", "AttrInputPropDisable=INPUT_PROP_TOPBUTTONPAD;0x0"},
     {},
     {INPUT_PROP_TOPBUTTONPAD, INPUT_PROP_POINTER}},
    {"SignedPropertyListsAddUp",
     {"AttrInputProp=-INPUT_PROP_BUTTONPAD;-INPUT_PROP_POINTER", "AttrInputProp=+INPUT_PROP_BUTTONPAD"},
     {},
     {INPUT_PROP_POINTER}},
};

class QuirkCodeLists : public testing::TestWithParam<ListCase> {};

TEST_P(QuirkCodeLists, OfSeveralSectionsTakeAwayWhatLibinputTakesAway)
{
    std::string text;
    for (const std::string& line : GetParam().lines)
        text += section(line);
    const QuirksFolder folder;
    folder.write("data/10-mice.quirks", text);

    const LibinputQuirks quirks = LibinputQuirks::load(folder.path("data"), folder.path("none.quirks"));

    ASSERT_EQ(quirks.problem(), "");
    EXPECT_EQ(quirks.forDevice(mouse).disabledEventCodes, GetParam().codes);
    EXPECT_EQ(quirks.forDevice(mouse).disabledInputProperties, GetParam().properties);
}

INSTANTIATE_TEST_SUITE_P(Sections, QuirkCodeLists, testing::ValuesIn(listCases), caseName<ListCase>);

} // namespace
