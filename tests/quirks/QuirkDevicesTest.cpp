// The machine's side of what quirks match on, read from a /sys of the test's own.

#include "QuirksFolder.h"

#include "platform/linux/quirks/QuirkDevices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(QuirkDevices, ReadTheDmiModaliasWithoutItsNewline)
{
    const QuirksFolder sys;
    sys.write("class/dmi/id/modalias", "dmi:bvnLENOVO:svnLENOVO:pvrThinkPadX1Carbon6th:\n");

    EXPECT_EQ(QuirkDevices::dmiModalias(sys.path()), "dmi:bvnLENOVO:svnLENOVO:pvrThinkPadX1Carbon6th:");
}

TEST(QuirkDevices, GiveLibinputsStandInWithoutDmi)
{
    const QuirksFolder sys;

    EXPECT_EQ(QuirkDevices::dmiModalias(sys.path()), "dmi:*");
}

TEST(QuirkDevices, ReadTheFirstDeviceTreeCompatibleString)
{
    const QuirksFolder sys;
    sys.write("firmware/devicetree/base/compatible", "pine64,pinebook-pro\0rockchip,rk3399\0"s);

    EXPECT_EQ(QuirkDevices::deviceTreeCompatible(sys.path()), "pine64,pinebook-pro");
}

TEST(QuirkDevices, GiveNoDeviceTreeStringWithoutADeviceTree)
{
    const QuirksFolder sys;

    EXPECT_EQ(QuirkDevices::deviceTreeCompatible(sys.path()), "");
}

} // namespace
