// The reader of `libinput list-devices`: lines as libinput 1.22 prints them.

#include "LibinputDeviceList.h"

#include <gtest/gtest.h>

namespace {

using LibinputDeviceList::Line;

TEST(LibinputDeviceList, keysEachDeviceByItsKernelNode)
{
    const std::string output = "Device:           HID 04b3:3109\n"
                               "Kernel:           /dev/input/event4\n"
                               "Group:            3\n"
                               "Seat:             seat0, default\n"
                               "Capabilities:     pointer \n"
                               "Accel profiles:   flat *adaptive\n"
                               "\n"
                               "Device:           SynPS/2 Synaptics TouchPad\n"
                               "Kernel:           /dev/input/event7\n"
                               "Size:             97x62mm\n"
                               "Disable-w-trackpointing: enabled\n"
                               "\n";
    const auto devices = LibinputDeviceList::read(output);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices.at("/dev/input/event4"),
              (std::vector<Line>{{"Device", "HID 04b3:3109"}, {"Group", "3"}, {"Seat", "seat0, default"},
                                 {"Capabilities", "pointer"}, {"Accel profiles", "flat *adaptive"}}));
    EXPECT_EQ(devices.at("/dev/input/event7"),
              (std::vector<Line>{{"Device", "SynPS/2 Synaptics TouchPad"}, {"Size", "97x62mm"},
                                 {"Disable-w-trackpointing", "enabled"}}));
}

TEST(LibinputDeviceList, keepsTheLastDeviceWithoutATrailingBlankLine)
{
    const auto devices = LibinputDeviceList::read("Device: Mouse\nKernel: /dev/input/event2\nRotation: n/a");
    EXPECT_EQ(devices.at("/dev/input/event2"), (std::vector<Line>{{"Device", "Mouse"}, {"Rotation", "n/a"}}));
}

} // namespace
