// Real devices against the quirks files libinput 1.22 ships (Debian 12's, in
// libinput-1.22/): what libinput makes of each, section by section.

#include "CaseName.h"
#include "PrintQuirks.h"
#include "QuirksFolder.h"

#include "platform/linux/quirks/LibinputQuirks.h"

#include <gtest/gtest.h>

#include <linux/input.h>

namespace {

const std::string shipped = BRISKO_SHIPPED_QUIRKS;

const std::string x1Carbon6thDmi = "dmi:bvnLENOVO:bvrN23ET75W(1.50):bd10/13/2020:br1.50:efr1.22:svnLENOVO:"
                                   "pn20KHCTO1WW:pvrThinkPadX1Carbon6th:rvnLENOVO:rn20KHCTO1WW:rvrNotDefined:"
                                   "cvnLENOVO:ct10:cvrNone:";
const std::string x1Carbon5thDmi = "dmi:bvnLENOVO:bvrN1MET66W(1.51):bd05/13/2021:br1.51:efr1.17:svnLENOVO:"
                                   "pn20HRCTO1WW:pvrThinkPadX1Carbon5th:rvnLENOVO:rn20HRCTO1WW:rvrSDK0J40697WIN:"
                                   "cvnLENOVO:ct10:cvrNone:";
const std::string precision7550Dmi = "dmi:bvnDellInc.:bvr1.18.0:bd08/09/2022:br1.18:svnDellInc.:pnPrecision7550:pvr:"
                                     "rvnDellInc.:rn01PXFR:rvrA00:cvnDellInc.:ct10:cvr:";
const std::string inspironN5110Dmi = "dmi:bvnDellInc.:bvrA11:bd05/28/2012:svnDellInc.:pnInspironN5110:pvrNotSpecified:"
                                     "rvnDellInc.:rn0G1M6W:rvrA11:cvnDellInc.:ct8:cvr0.1:";

struct Case {
    const char* name;
    QuirkDevice device;
    DeviceQuirks quirks;

    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

const DeviceQuirks magicTrackpad2{.touchSizeRange = QuirkRange{20, 10},
                                  .palmPressureThreshold = 190,
                                  .palmSizeThreshold = 900,
                                  .thumbSizeThreshold = 800,
                                  .appleTouchpad = true};

const Case cases[] = {
    {"MagicTrackpad2OverBluetoothWithAppleNewVendorId",
     {.name = "Apple Inc. Magic Trackpad 2", .bus = BUS_BLUETOOTH, .vendor = 0x004c, .product = 0x0265,
      .udevTypes = {"touchpad"}},
     magicTrackpad2},
    // The USB section's touch size and palm size give way to the trackpad's own, further down.
    {"MagicTrackpad2OverUsb",
     {.name = "Apple Inc. Magic Trackpad 2", .bus = BUS_USB, .vendor = 0x05ac, .product = 0x0265,
      .udevTypes = {"touchpad"}},
     magicTrackpad2},
    {"OlderAppleTouchpadOverBluetooth",
     {.name = "Apple Wireless Trackpad", .bus = BUS_BLUETOOTH, .vendor = 0x05ac, .product = 0x030e,
      .udevTypes = {"touchpad"}},
     {.touchSizeRange = QuirkRange{20, 10}, .palmSizeThreshold = 900, .thumbSizeThreshold = 700,
      .appleTouchpad = true}},
    {"MagicMouseLosesItsTouchSurface",
     {.name = "Apple Magic Mouse", .bus = BUS_BLUETOOTH, .vendor = 0x05ac, .product = 0x030d, .udevTypes = {"mouse"}},
     {.disabledEventCodes = {{EV_ABS, 0xffff}}}},
    {"MxMaster3ThroughItsReceiver",
     {.name = "Logitech MX Master 3", .bus = BUS_USB, .vendor = 0x046d, .product = 0x4082, .udevTypes = {"mouse"}},
     {.invertHorizontalScrolling = true}},
    {"MxMaster3OverBluetooth",
     {.name = "MX Master 3 Mouse", .bus = BUS_BLUETOOTH, .vendor = 0x046d, .product = 0xb023, .udevTypes = {"mouse"}},
     {.invertHorizontalScrolling = true}},
    {"MxMaster3sIsNotInLibinput122",
     {.name = "MX Master 3S", .bus = BUS_BLUETOOTH, .vendor = 0x046d, .product = 0xb034, .udevTypes = {"mouse"}},
     {}},
    {"MarbleMouseHasNoMiddleButton",
     {.name = "Logitech USB Trackball", .bus = BUS_USB, .vendor = 0x046d, .product = 0xc408, .udevTypes = {"mouse"}},
     {.disabledEventCodes = {{EV_KEY, BTN_MIDDLE}}}},
    // Both the ThinkPads' section and the X1 Carbon 6th's own match.
    {"ThinkPadX1Carbon6thTouchpad",
     {.name = "Synaptics TM3288-011", .bus = BUS_RMI, .vendor = 0x06cb, .udevTypes = {"touchpad"},
      .dmiModalias = x1Carbon6thDmi},
     {.thumbPressureThreshold = 100, .disabledEventCodes = {{EV_ABS, ABS_MT_TOOL_TYPE}}}},
    {"SameTouchpadInAnX1Carbon5th",
     {.name = "Synaptics TM3288-011", .bus = BUS_RMI, .vendor = 0x06cb, .udevTypes = {"touchpad"},
      .dmiModalias = x1Carbon5thDmi},
     {.thumbPressureThreshold = 100}},
    {"Precision7550TouchpadIsNoClickpad",
     {.name = "DELL097D:00 04F3:311C Touchpad", .bus = BUS_I2C, .vendor = 0x04f3, .product = 0x311c,
      .udevTypes = {"touchpad"}, .dmiModalias = precision7550Dmi},
     {.disabledInputProperties = {INPUT_PROP_BUTTONPAD}}},
    {"InspironN5110AlpsTouchpadVersion3",
     {.name = "AlpsPS/2 ALPS GlidePoint", .bus = BUS_I8042, .vendor = 0x0002, .product = 0x0008, .version = 0x0300,
      .udevTypes = {"touchpad"}, .dmiModalias = inspironN5110Dmi},
     {.pressureRange = QuirkRange{100, 95}}},
    {"InspironN5110AlpsTouchpadOfAnotherVersion",
     {.name = "AlpsPS/2 ALPS GlidePoint", .bus = BUS_I8042, .vendor = 0x0002, .product = 0x0008, .version = 0x0200,
      .udevTypes = {"touchpad"}, .dmiModalias = inspironN5110Dmi},
     {}},
    {"PlainWheelMouse",
     {.name = "PixArt USB Optical Mouse", .bus = BUS_USB, .vendor = 0x093a, .product = 0x2510, .udevTypes = {"mouse"}},
     {}},
};

class ShippedQuirks : public testing::TestWithParam<Case> {};

TEST_P(ShippedQuirks, GiveTheDeviceWhatLibinputGivesIt)
{
    const LibinputQuirks quirks = LibinputQuirks::load(shipped, shipped + "/no-local-overrides.quirks");
    ASSERT_EQ(quirks.problem(), "");
    EXPECT_EQ(quirks.forDevice(GetParam().device), GetParam().quirks);
}

INSTANTIATE_TEST_SUITE_P(Devices, ShippedQuirks, testing::ValuesIn(cases), caseName<Case>);

const QuirkDevice mxMaster3{.name = "Logitech MX Master 3", .bus = BUS_USB, .vendor = 0x046d, .product = 0x4082,
                            .udevTypes = {"mouse"}};
const QuirkDevice mxAnywhere3{.name = "Logitech MX Anywhere 3", .bus = BUS_USB, .vendor = 0x046d, .product = 0x4090,
                              .udevTypes = {"mouse"}};
const QuirkDevice magicTrackpad2OverBluetooth = cases[0].device;

TEST(LocalQuirkOverrides, AddAQuirkToADeviceTheShippedFilesLeaveAlone)
{
    const QuirksFolder folder;
    const std::string overrides = folder.write("local-overrides.quirks", "[Logitech MX Anywhere 3]\n"
                                                                        "MatchVendor=0x046D\n"
                                                                        "MatchProduct=0x4090\n"
                                                                        "ModelInvertHorizontalScrolling=1\n");

    const LibinputQuirks quirks = LibinputQuirks::load(shipped, overrides);

    EXPECT_EQ(quirks.problem(), "");
    EXPECT_TRUE(quirks.forDevice(mxAnywhere3).invertHorizontalScrolling);
    EXPECT_TRUE(quirks.forDevice(mxMaster3).invertHorizontalScrolling);
}

TEST(LocalQuirkOverrides, ComeAfterEveryShippedFile)
{
    const QuirksFolder folder;
    const std::string overrides = folder.write("local-overrides.quirks", "[Magic Trackpad 2, lighter palms]\n"
                                                                        "MatchVendor=0x004C\n"
                                                                        "MatchProduct=0x0265\n"
                                                                        "AttrPalmPressureThreshold=250\n");

    const LibinputQuirks quirks = LibinputQuirks::load(shipped, overrides);

    DeviceQuirks expected = magicTrackpad2;
    expected.palmPressureThreshold = 250;
    EXPECT_EQ(quirks.forDevice(magicTrackpad2OverBluetooth), expected);
}

TEST(LocalQuirkOverrides, ThatLibinputRefusesTakeAwayEveryQuirk)
{
    const QuirksFolder folder;
    const std::string overrides = folder.write("local-overrides.quirks", "[Logitech MX Anywhere 3]\n"
                                                                        "MatchVendor=0x046D\n"
                                                                        "MatchProduct=0x4090\n"
                                                                        "ModelInvertHorizontalScroling=1\n");

    const LibinputQuirks quirks = LibinputQuirks::load(shipped, overrides);

    EXPECT_EQ(quirks.problem(), overrides + ":4: libinput cannot read \"ModelInvertHorizontalScroling=1\"");
    EXPECT_EQ(quirks.forDevice(mxMaster3), DeviceQuirks{});
    EXPECT_EQ(quirks.forDevice(magicTrackpad2OverBluetooth), DeviceQuirks{});
}

// The libinput of the platform the tests run on (Debian 12's 1.22, trixie's
// 1.28, sid's 1.31 with the keys it added): Brisko reads its quirks files as
// it does, or it loses every quirk where libinput keeps them, the MX
// Master's inverted side wheel among them.
TEST(SystemQuirks, ReadAsTheInstalledLibinputReadsThem)
{
    const LibinputQuirks quirks = LibinputQuirks::loadSystem();
    if (quirks.problem().ends_with(": no quirks files"))
        GTEST_SKIP() << "no libinput here";
    EXPECT_EQ(quirks.problem(), "");
    EXPECT_TRUE(quirks.forDevice(mxMaster3).invertHorizontalScrolling);
}

} // namespace
