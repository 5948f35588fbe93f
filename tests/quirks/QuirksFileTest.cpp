// Which files libinput takes and which it refuses, refusing every quirk with
// them. Each case's verdict is that of libinput 1.22's own check
// (`libinput quirks validate`), except where a case says a later libinput
// takes it.

#include "CaseName.h"
#include "PrintQuirks.h"
#include "QuirksFolder.h"

#include "platform/linux/quirks/LibinputQuirks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct Case {
    const char* name;
    std::string text;
    bool taken;

    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

const std::string section = "[Logitech]\nMatchVendor=0x046D\n";

std::string withLine(const std::string& line)
{
    return section + line + "\n";
}

std::string eventCodes(int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += "EV_KEY:" + std::to_string(0x100 + i) + ";";
    return withLine("AttrEventCodeDisable=" + list);
}

const Case cases[] = {
    {"OneSection", withLine("ModelTrackball=1"), true},
    {"CommentsAfterLines", "[Logitech] # mice\nMatchVendor=0x046D # Logitech\nModelTrackball=1\t# yes\n", true},
    {"HashInAGlobStartsAComment", withLine("ModelTrackball=1") + "[B]\nMatchName=*Foo#bar\nModelTrackball=1\n", true},
    {"BlankLinesAndComments", "# intro\n\n" + withLine("ModelTrackball=1") + "\n# end\n", true},
    {"TwoSections", withLine("ModelTrackball=1") + "[Two]\nMatchBus=spi\nMatchUdevType=tablet-pad\nModelTrackball=0\n",
     true},
    {"AnyTextInTheSectionName", "[A]x]\nMatchVendor=0x046D\nModelTrackball=1\n", true},
    {"AValueSetTwice", withLine("AttrSizeHint=10x20\nAttrSizeHint=10x30"), true},
    {"RunOfEqualSigns", "[A]\nMatchName==Mouse\nModelTrackball=1=\n", true},
    {"ShortHexId", "[A]\nMatchVendor=0x46D\nModelTrackball=1\n", true},
    {"BusRmi", "[A]\nMatchBus=rmi\nModelTrackball=1\n", true},
    {"DeviceTreeGlob", "[A]\nMatchDeviceTree=*\nModelTrackball=1\n", true},
    {"RangeNone", withLine("AttrPressureRange=none"), true},
    {"RangeBelowZero", withLine("AttrPressureRange=10:-5"), true},
    {"RangeWithTextAfter", withLine("AttrPressureRange=+10: 5abc"), true},
    {"CountWithPlusAndBlank", withLine("AttrPalmSizeThreshold= +5"), true},
    {"CountCutTo32Bits", withLine("AttrPalmSizeThreshold=4294967296"), true},
    {"DimensionWithTextAfter", withLine("AttrSizeHint= 10x 20mm"), true},
    {"NegativeDecimal", withLine("AttrTrackpointMultiplier=-1.5"), true},
    {"LidSwitchUnreliable", withLine("AttrLidSwitchReliability=unreliable"), true},
    {"EventCodesWithEmptyEntries", withLine("AttrEventCodeDisable=ABS_X;;EV_REL;"), true},
    {"EventCodeInHex", withLine("AttrEventCodeDisable=EV_KEY:0x2ff;EV_KEY:2FF;EV_KEY: +110;EV_REP:0x1"), true},
    {"EventCodeNamesLibevdevKnows",
     withLine("AttrEventCodeDisable=BTN_A;KEY_MAX;KEY_RESERVED;EV_MAX;EV_PWR;SW_MAX"), true},
    {"ThirtyTwoEventCodes", eventCodes(32), true},
    {"InputPropertiesByNameAndHex",
     withLine("AttrInputPropDisable=INPUT_PROP_BUTTONPAD;0x5;1F;+2;INPUT_PROP_MAX"), true},
    {"LaterLibinputProductList", "[A]\nMatchVendor=0x046D\nMatchProduct=0x4082;0xB023\nModelTrackball=1\n", true},
    {"LaterLibinputEventCodes", withLine("AttrEventCode=-ABS_X;+BTN_LEFT;-EV_KEY:0x110"), true},
    {"LaterLibinputInputProperties", withLine("AttrInputProp=+INPUT_PROP_BUTTONPAD;-0x0"), true},
    {"LaterLibinputModel", withLine("ModelPressurePad=1"), true},
    {"LaterLibinputScrollOnMiddleClick", withLine("ModelScrollOnMiddleClick=1"), true},
    {"LaterLibinputVirtualOrNot", withLine("AttrIsVirtual=1") + "[B]\nMatchName=*Copy*\nAttrIsVirtual=0\n", true},
    {"LaterLibinputMxMaster", withLine("ModelLogitechMXMaster3=1"), true},
    {"LaterLibinputUniq", "[A]\nMatchUniq=brisko-copy\nAttrIsVirtual=0\n", true},

    {"EmptyFile", "", false},
    {"OnlyComments", "# nothing\n", false},
    {"NoSection", "MatchVendor=0x046D\nModelTrackball=1\n", false},
    {"SectionWithoutMatch", "[A]\nModelTrackball=1\n", false},
    {"SectionWithoutProperty", section, false},
    {"SectionWithoutPropertyBeforeAnother", section + withLine("ModelTrackball=1"), false},
    {"SectionWithNothing", "[A]\n" + withLine("ModelTrackball=1"), false},
    {"MatchAfterProperty", withLine("ModelTrackball=1\nMatchBus=usb"), false},
    {"SameMatchTwice", withLine("MatchVendor=0x046D\nModelTrackball=1"), false},
    {"TrailingBlank", withLine("ModelTrackball=1 "), false},
    {"LeadingBlank", " " + withLine("ModelTrackball=1"), false},
    {"WindowsLineEnds", "[A]\r\nMatchVendor=0x046D\r\nModelTrackball=1\r\n", false},
    {"NoClosingBracket", "[A\nMatchVendor=0x046D\nModelTrackball=1\n", false},
    {"LowerCaseKey", "[A]\nmatchVendor=0x046D\nModelTrackball=1\n", false},
    {"QuotedValue", "[A]\nMatchName=\"Mouse\"\nModelTrackball=1\n", false},
    {"TwoEqualSigns", "[A]\nMatchName=a=b\nModelTrackball=1\n", false},
    {"EmptyValue", withLine("ModelTrackball="), false},
    {"UnknownPrefix", withLine("FooBar=1"), false},
    {"UnknownMatch", "[A]\nMatchFoo=1\nModelTrackball=1\n", false},
    {"UnknownModel", withLine("ModelFooBar=1"), false},
    {"UnknownAttr", withLine("AttrFooBar=1"), false},
    {"LowerCaseHexId", "[A]\nMatchVendor=0x046d\nModelTrackball=1\n", false},
    {"HexIdWithoutDigits", "[A]\nMatchVendor=0x\nModelTrackball=1\n", false},
    {"HexIdAbove16Bits", "[A]\nMatchVendor=0x10000\nModelTrackball=1\n", false},
    {"ProductListWithBadEntry", "[A]\nMatchProduct=0x4082;0xb023\nModelTrackball=1\n", false},
    {"UnknownBus", "[A]\nMatchBus=virtual\nModelTrackball=1\n", false},
    {"TouchscreenUdevType", "[A]\nMatchUdevType=touchscreen\nModelTrackball=1\n", false},
    {"DmiWithoutPrefix", "[A]\nMatchDMIModalias=*svnLENOVO*\nModelTrackball=1\n", false},
    {"ModelTrue", withLine("ModelTrackball=true"), false},
    {"BooleanTwo", withLine("AttrUseVelocityAveraging=2"), false},
    {"RangeEqual", withLine("AttrPressureRange=10:10"), false},
    {"RangeUpsideDown", withLine("AttrTouchSizeRange=5:10"), false},
    {"NegativeCount", withLine("AttrPalmSizeThreshold=-5"), false},
    {"CountWithText", withLine("AttrPalmSizeThreshold=5x"), false},
    {"CountInHex", withLine("AttrPalmSizeThreshold=0x10"), false},
    {"DimensionZero", withLine("AttrSizeHint=0x20"), false},
    {"DecimalComma", withLine("AttrTrackpointMultiplier=1,5"), false},
    {"DecimalExponent", withLine("AttrTrackpointMultiplier=1e2"), false},
    {"DecimalInfinity", withLine("AttrTrackpointMultiplier=inf"), false},
    {"UnknownChoice", withLine("AttrKeyboardIntegration=builtin"), false},
    {"EventCodeAboveTheTypesMaximum", withLine("AttrEventCodeDisable=EV_KEY:0x300"), false},
    {"EventCodeOfATypeWithoutMaximum", withLine("AttrEventCodeDisable=EV_PWR:0x0"), false},
    {"EventCodeWithUnlookedUpPrefix", withLine("AttrEventCodeDisable=MSC_TIMESTAMP"), false},
    {"EventCodeMarkerName", withLine("AttrEventCodeDisable=BTN_MISC"), false},
    {"EventCodeAliasName", withLine("AttrEventCodeDisable=KEY_HANGUEL"), false},
    {"EventCodeCount", withLine("AttrEventCodeDisable=KEY_CNT"), false},
    {"ThirtyThreeEventCodes", eventCodes(33), false},
    {"SignInLibinput122List", withLine("AttrEventCodeDisable=-ABS_X"), false},
    {"NoSignInLaterList", withLine("AttrEventCode=ABS_X"), false},
    {"InputPropertyCount", withLine("AttrInputPropDisable=INPUT_PROP_CNT"), false},
    {"InputPropertyAboveMaximum", withLine("AttrInputPropDisable=0x20"), false},
};

class QuirksFiles : public testing::TestWithParam<Case> {};

TEST_P(QuirksFiles, AreTakenOrRefusedAsLibinputDoes)
{
    const QuirksFolder folder;
    folder.write("data/10-case.quirks", GetParam().text);

    const LibinputQuirks quirks = LibinputQuirks::load(folder.path("data"), folder.path("none.quirks"));

    EXPECT_EQ(quirks.problem().empty(), GetParam().taken) << quirks.problem();
}

INSTANTIATE_TEST_SUITE_P(Files, QuirksFiles, testing::ValuesIn(cases), caseName<Case>);

const QuirkDevice mouse{.name = "Logitech Mouse", .bus = 0x03, .vendor = 0x046d, .product = 0x4082};

TEST(RefusedQuirksFile, TakesAwayTheQuirksOfTheFilesBeforeIt)
{
    const QuirksFolder folder;
    folder.write("data/10-good.quirks", withLine("ModelInvertHorizontalScrolling=1"));
    const std::string broken = folder.write("data/20-broken.quirks", withLine("ModelInvertHorizontalScrolling=yes"));

    const LibinputQuirks quirks = LibinputQuirks::load(folder.path("data"), folder.path("none.quirks"));

    EXPECT_EQ(quirks.problem(), broken + ":3: libinput cannot read \"ModelInvertHorizontalScrolling=yes\"");
    EXPECT_EQ(quirks.forDevice(mouse), DeviceQuirks{});
}

TEST(RefusedQuirksFile, StopsTheReadingBeforeTheFilesAfterIt)
{
    const QuirksFolder folder;
    const std::string broken = folder.write("data/10-broken.quirks", "[A]\n");
    folder.write("data/20-good.quirks", withLine("ModelInvertHorizontalScrolling=1"));

    const LibinputQuirks quirks = LibinputQuirks::load(folder.path("data"), folder.path("none.quirks"));

    EXPECT_EQ(quirks.problem(),
              broken + ": the file has no section, or its last has no Match line or no Model or Attr line");
    EXPECT_EQ(quirks.forDevice(mouse), DeviceQuirks{});
}

TEST(QuirksDataFolder, WithoutQuirksFilesIsRefused)
{
    const QuirksFolder folder;
    folder.write("data/README", "no quirks here\n");

    EXPECT_EQ(LibinputQuirks::load(folder.path("data"), folder.path("none.quirks")).problem(),
              folder.path("data") + ": no quirks files");
    EXPECT_EQ(LibinputQuirks::load(folder.path("missing"), folder.path("none.quirks")).problem(),
              folder.path("missing") + ": no quirks files");
}

// The files of the libinput installed here, as Brisko reads them at start: a
// key that a newer libinput brought and this reader does not know would drop
// every quirk of the system, the side wheels it inverts among them.
TEST(SystemQuirksFiles, AreTakenWhole)
{
    if (!std::filesystem::is_directory("/usr/share/libinput"))
        GTEST_SKIP() << "no libinput installed here";

    EXPECT_EQ(LibinputQuirks::loadSystem().problem(), "");
}

} // namespace
