// Which devices a section's Match lines pick out: every line must match.

#include "CaseName.h"
#include "QuirksFolder.h"

#include "platform/linux/quirks/LibinputQuirks.h"

#include <gtest/gtest.h>

#include <linux/input.h>

namespace {

const QuirkDevice touchpad{.name = "SynPS/2 Synaptics TouchPad",
                           .bus = BUS_I8042,
                           .vendor = 0x0002,
                           .product = 0x0007,
                           .version = 0x01b1,
                           .udevTypes = {"touchpad"},
                           .dmiModalias = "dmi:bvnLENOVO:bvrN22ET80W(1.57):svnLENOVO:pn20L8S0X500:pvrThinkPadT480s:"
                                          "rvnLENOVO:rn20L8S0X500:cvnLENOVO:ct10:cvrNone:"};

QuirkDevice onBus(std::uint16_t bus)
{
    QuirkDevice device = touchpad;
    device.bus = bus;
    return device;
}

QuirkDevice withTypes(std::vector<std::string> types)
{
    QuirkDevice device = touchpad;
    device.udevTypes = std::move(types);
    return device;
}

QuirkDevice withUniq(std::string uniq)
{
    QuirkDevice device = touchpad;
    device.uniq = std::move(uniq);
    return device;
}

QuirkDevice withDeviceTree(std::string compatible)
{
    QuirkDevice device = touchpad;
    device.deviceTreeCompatible = std::move(compatible);
    return device;
}

struct Case {
    const char* name;
    std::string matchLines;
    QuirkDevice device;
    bool matches;

    friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

const Case cases[] = {
    {"NameGlob", "MatchName=*Synaptics*", touchpad, true},
    {"NameWithWildcardForOneCharacter", "MatchName=SynPS?2 Synaptics TouchPad", touchpad, true},
    {"NameWithCharacterClass", "MatchName=[RS]ynPS/2*", touchpad, true},
    {"NameIsWholeNotPart", "MatchName=SynPS/2 Synaptics", touchpad, false},
    {"NameIsCaseSensitive", "MatchName=*synaptics*", touchpad, false},
    {"Bus", "MatchBus=ps2", touchpad, true},
    {"OtherBus", "MatchBus=usb", touchpad, false},
    {"BusQuirksCannotName", "MatchBus=usb", onBus(BUS_VIRTUAL), false},
    {"Vendor", "MatchVendor=0x0002", touchpad, true},
    {"OtherVendor", "MatchVendor=0x0003", touchpad, false},
    {"ProductInList", "MatchProduct=0x0006;0x0007", touchpad, true},
    {"ProductNotInList", "MatchProduct=0x0006;0x0008", touchpad, false},
    {"Version", "MatchVersion=0x01B1", touchpad, true},
    {"OtherVersion", "MatchVersion=0x01B2", touchpad, false},
    {"DmiGlob", "MatchDMIModalias=dmi:*svnLENOVO:*pvrThinkPadT480s:*", touchpad, true},
    {"OtherMachine", "MatchDMIModalias=dmi:*svnLENOVO:*pvrThinkPadT480:*", touchpad, false},
    {"UdevType", "MatchUdevType=touchpad", touchpad, true},
    {"OtherUdevType", "MatchUdevType=mouse", touchpad, false},
    {"OneOfSeveralUdevTypes", "MatchUdevType=pointingstick", withTypes({"mouse", "pointingstick"}), true},
    {"NoUdevType", "MatchUdevType=touchpad", withTypes({}), false},
    {"UniqGlob", "MatchUniq=brisko-*", withUniq("brisko-copy"), true},
    {"OtherUniq", "MatchUniq=brisko-*", withUniq("d0:ab:cd:44:55:66"), false},
    {"NoUniqMatchesNoUniqLine", "MatchUniq=*", touchpad, false},
    {"DeviceTreeGlob", "MatchDeviceTree=pine64,*", withDeviceTree("pine64,pinebook-pro"), true},
    {"NoDeviceTreeMatchesNoDeviceTreeLine", "MatchDeviceTree=*", touchpad, false},
    {"EveryLine", "MatchBus=ps2\nMatchVendor=0x0002\nMatchProduct=0x0007\nMatchUdevType=touchpad", touchpad, true},
    {"EveryLineButOne", "MatchBus=ps2\nMatchVendor=0x0002\nMatchProduct=0x0008\nMatchUdevType=touchpad", touchpad,
     false},
};

class QuirkMatches : public testing::TestWithParam<Case> {};

TEST_P(QuirkMatches, PickOutTheDevicesLibinputGivesTheSectionTo)
{
    const QuirksFolder folder;
    folder.write("data/10-case.quirks", "[Case]\n" + GetParam().matchLines + "\nModelInvertHorizontalScrolling=1\n");

    const LibinputQuirks quirks = LibinputQuirks::load(folder.path("data"), folder.path("none.quirks"));

    ASSERT_EQ(quirks.problem(), "");
    EXPECT_EQ(quirks.forDevice(GetParam().device).invertHorizontalScrolling, GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Sections, QuirkMatches, testing::ValuesIn(cases), caseName<Case>);

} // namespace
