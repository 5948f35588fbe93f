// What Brisko takes for a finger on real pads (their kernel figures, as
// libinput's test devices record them), with the quirks libinput 1.22 has for
// them.

#include "platform/linux/touchpad/TouchpadStart.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// A pad held in memory: a fixture or test fills in the fields, and the overrides hand them to
// TouchpadStart through the TouchpadNode interface. It is a plain value, so each table row keeps
// its own copy. A fresh one is a clickpad on I2C with five slots and no axes.
class PadNode : public TouchpadNode {
public:
    std::uint16_t busType = BUS_I2C;
    std::uint16_t vendorId = 0;
    int slots = 5;
    std::map<unsigned, input_absinfo> axes;
    std::set<unsigned> properties{INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD};

    // Null means the pad does not report the axis, which is how the XPS fixture shows that it has
    // no pressure. The pointer reaches into the map, so it holds only while this pad lives and the
    // entry stays.
    const input_absinfo* axis(unsigned code) const override
    {
        const auto found = axes.find(code);
        return found == axes.end() ? nullptr : &found->second;
    }
    int slotCount() const override { return slots; }
    // Reads as 0 for every slot and code, so no contact state can tell one case from another.
    std::int32_t slotValue(int, unsigned) const override { return 0; }
    bool hasProperty(unsigned property) const override { return properties.count(property) > 0; }
    std::uint16_t bus() const override { return busType; }
    std::uint16_t vendor() const override { return vendorId; }
};

// On position axes the resolution is in units per millimetre: 0 to 1936 at 20 is 96.8 mm. The
// default of 0 is the kernel's way of saying that it is unknown.
input_absinfo range(std::int32_t minimum, std::int32_t maximum, std::int32_t resolution = 0)
{
    return {.value = 0, .minimum = minimum, .maximum = maximum, .fuzz = 0, .flat = 0, .resolution = resolution};
}

// A Lenovo ThinkPad X1 Carbon 6th's Synaptics pad over SMBus (RMI4), which
// reports a tool type that lies, and pressure.
PadNode x1Carbon6()
{
    PadNode pad;
    pad.busType = BUS_RMI;
    pad.vendorId = 0x06cb;
    // Both signs of a palm are present, pressure and tool type, so the two X1 rows can get
    // different rules from the same axes.
    pad.axes = {{ABS_MT_POSITION_X, range(0, 1936, 20)}, {ABS_MT_POSITION_Y, range(0, 1077, 20)},
                {ABS_MT_PRESSURE, range(0, 255)}, {ABS_MT_TOOL_TYPE, range(0, 2)}};
    return pad;
}

// A Dell XPS 15's I2C pad: tool types, no pressure.
PadNode xps15()
{
    PadNode pad;
    pad.vendorId = 0x04f3;
    pad.axes = {{ABS_MT_POSITION_X, range(0, 4654, 31)}, {ABS_MT_POSITION_Y, range(0, 2730, 31)},
                {ABS_MT_TOOL_TYPE, range(0, 2)}};
    return pad;
}

// Apple's Magic Trackpad 2 over Bluetooth: pressure and touch size, 16 slots.
PadNode magicTrackpad2()
{
    PadNode pad;
    pad.busType = BUS_BLUETOOTH;
    pad.vendorId = 0x004c;
    pad.slots = 16;
    // Positions run through zero, so a width has to be taken as maximum minus minimum: 3934 + 3678
    // is 7612 units, about 162 mm at 47 units a millimetre.
    pad.axes = {{ABS_MT_POSITION_X, range(-3678, 3934, 47)}, {ABS_MT_POSITION_Y, range(-2478, 2587, 44)},
                {ABS_MT_PRESSURE, range(0, 253)}, {ABS_MT_TOUCH_MAJOR, range(0, 1020, 4)},
                {ABS_MT_TOUCH_MINOR, range(0, 1020, 4)}};
    return pad;
}

TEST(TouchpadStart, FingerRulesFollowThePadAndItsQuirks)
{
    // One pad with what is known about it, followed by the rules expected for it. An empty
    // optional means that the rule must be absent, not that it goes unchecked.
    struct Case {
        const char* what;
        PadNode pad;
        std::string integration;
        DeviceQuirks quirks;
        bool external;
        std::optional<FingerRules::Range> pressureTouch;
        std::optional<FingerRules::Range> sizeTouch;
        bool toolPalm;
        std::optional<std::int32_t> palmPressure;
        std::optional<std::int32_t> palmSize;
        bool thumbs;
        std::optional<std::int32_t> thumbPressure;
    };
    // libinput 1.22's quirks for the pads (50-system-lenovo, 50-system-apple).
    DeviceQuirks x1Quirks;
    // The node still lists the axis, so this entry alone turns tool-type palms off: toolPalm is
    // false in the first row and true in the row without quirks.
    x1Quirks.disabledEventCodes = {{EV_ABS, ABS_MT_TOOL_TYPE}};
    x1Quirks.thumbPressureThreshold = 100;
    DeviceQuirks appleQuirks;
    // High is 20 and low is 10. With this range the pad is expected to touch by size, and its
    // pressure range stays empty although it reports pressure.
    appleQuirks.touchSizeRange = QuirkRange{20, 10};
    appleQuirks.palmSizeThreshold = 900;
    appleQuirks.thumbSizeThreshold = 800;
    appleQuirks.palmPressureThreshold = 190;
    // The X1 rows expect 30 to 25 and a palm pressure of 130 with or without quirks, so those do
    // not come from the quirks, while the thumb pressure of 100 does. The two Apple rows share pad
    // and quirks: 190 and 900 appear only when the pad counts as built in.
    const std::vector<Case> cases{
        {"X1 Carbon 6th: its tool type is not honoured, the pressure is", x1Carbon6(), "internal", x1Quirks, false,
         FingerRules::Range{30, 25}, std::nullopt, false, 130, std::nullopt, true, 100},
        {"X1 Carbon 6th without its quirks", x1Carbon6(), "", {}, false, FingerRules::Range{30, 25}, std::nullopt, true,
         130, std::nullopt, true, std::nullopt},
        {"XPS 15: palms by tool type, everything touches", xps15(), "", {}, false, std::nullopt, std::nullopt, true,
         std::nullopt, std::nullopt, true, std::nullopt},
        {"Magic Trackpad 2: touching by size, no palm detection on an external pad", magicTrackpad2(), "", appleQuirks,
         true, std::nullopt, FingerRules::Range{20, 10}, false, std::nullopt, std::nullopt, true, std::nullopt},
        {"the same pad said by udev to be built in", magicTrackpad2(), "internal", appleQuirks, false, std::nullopt,
         FingerRules::Range{20, 10}, false, 190, 900, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool external = TouchpadStart::isExternal(c.pad, c.integration, c.quirks);
        EXPECT_EQ(external, c.external);
        // Takes the computed answer rather than the expected one, so a wrong isExternal can also
        // show up as wrong palm rules below.
        const FingerRules rules = TouchpadStart::fingerRules(c.pad, external, c.quirks);
        // Two empty ranges are equal. Once both are known to be present or absent together,
        // testing a alone makes it safe to read both.
        const auto same = [](const std::optional<FingerRules::Range>& a, const std::optional<FingerRules::Range>& b) {
            return a.has_value() == b.has_value() && (!a || (a->high == b->high && a->low == b->low));
        };
        EXPECT_TRUE(same(rules.pressureTouch, c.pressureTouch));
        EXPECT_TRUE(same(rules.sizeTouch, c.sizeTouch));
        EXPECT_EQ(rules.toolPalm, c.toolPalm);
        EXPECT_EQ(rules.palmPressure, c.palmPressure);
        EXPECT_EQ(rules.palmSize, c.palmSize);
        // An assertion that fails here leaves the whole test, so the later rows do not run.
        ASSERT_EQ(rules.thumbs.has_value(), c.thumbs);
        if (rules.thumbs) {
            EXPECT_EQ(rules.thumbs->pressure, c.thumbPressure);
        }
    }
}

TEST(TouchpadStart, ExternalByUdevElseByBusAndMaker)
{
    struct Case {
        const char* what;
        std::uint16_t bus;
        std::uint16_t vendor;
        bool appleTouchpad;
        std::string integration;
        bool external;
    };
    // The first and fifth rows differ only in the vendor, which is enough to make an I2C pad
    // external. The second and sixth differ only in udev's word, which overrules the bus, and the
    // last row shows it overruling in the other direction.
    const std::vector<Case> cases{
        {"I2C", BUS_I2C, 0x06cb, false, "", false},
        {"Bluetooth", BUS_BLUETOOTH, 0x004c, false, "", true},
        {"USB", BUS_USB, 0x1234, false, "", true},
        {"a MacBook's USB pad", BUS_USB, 0x05ac, true, "", false},
        {"Logitech on any bus", BUS_I2C, 0x046d, false, "", true},
        {"udev says built in", BUS_BLUETOOTH, 0x004c, false, "internal", false},
        {"udev says external", BUS_I2C, 0x06cb, false, "external", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has no axes: bus, vendor, quirk and udev's word are all that varies here.
        PadNode pad;
        pad.busType = c.bus;
        pad.vendorId = c.vendor;
        DeviceQuirks quirks;
        quirks.appleTouchpad = c.appleTouchpad;
        EXPECT_EQ(TouchpadStart::isExternal(pad, c.integration, quirks), c.external);
    }
}

} // namespace
