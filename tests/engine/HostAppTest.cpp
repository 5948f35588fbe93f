#include "engine/HostApp.h"
#include "engine/HostAppSet.h"
#include "engine/InputDevice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct BundleCase {
    std::optional<std::string> bundleID;
    std::optional<HostApp> expected;

    friend void PrintTo(const BundleCase& c, std::ostream* out) { *out << (c.bundleID ? *c.bundleID : "<none>"); }
};

class HostAppFromBundleID : public testing::TestWithParam<BundleCase> {};

TEST_P(HostAppFromBundleID, AppliesTheRulesInOrder)
{
    const BundleCase& c = GetParam();
    const std::optional<std::string_view> id = c.bundleID ? std::optional<std::string_view>(*c.bundleID) : std::nullopt;
    EXPECT_EQ(hostAppFrom(id), c.expected) << (c.bundleID ? *c.bundleID : "<none>");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HostAppFromBundleID,
    testing::Values(BundleCase{std::nullopt, std::nullopt}, BundleCase{"", std::nullopt},
                    BundleCase{"com.apple.finder", std::nullopt},
                    BundleCase{"com.blackmagic-design.DaVinciResolve", HostApp::resolve},
                    BundleCase{"com.blackmagic-design.DaVinciResolveLite", HostApp::resolve},
                    BundleCase{"com.blackmagic-design.DaVinciResolveStudio", std::nullopt},
                    BundleCase{"com.blackmagic-design.DaVinciResolveLite2", std::nullopt},
                    BundleCase{"com.blackmagic-design.davinciresolve", std::nullopt},
                    BundleCase{"com.adobe.AfterEffects", HostApp::afterEffects},
                    BundleCase{"com.adobe.AfterEffects.application", HostApp::afterEffects},
                    BundleCase{"com.adobe.AfterEffectsRenderEngine", std::nullopt},
                    BundleCase{"com.adobe.AfterEffects.x.RenderEngine.y", std::nullopt},
                    BundleCase{"com.adobe.aftereffects", std::nullopt},
                    BundleCase{"x.com.adobe.AfterEffects", std::nullopt}));

TEST(HostApp, RawValuesAndNamesAreExact)
{
    EXPECT_EQ(hostAppFromRawValue("resolve"), HostApp::resolve);
    EXPECT_EQ(hostAppFromRawValue("afterEffects"), HostApp::afterEffects);
    EXPECT_EQ(hostAppFromRawValue("Resolve"), std::nullopt);
    EXPECT_EQ(displayName(HostApp::resolve), "DaVinci Resolve");
    EXPECT_EQ(displayName(HostApp::afterEffects), "After Effects");
    EXPECT_EQ(allHostApps.front(), HostApp::resolve);

    EXPECT_EQ(inputDeviceFromRawValue("Trackpad"), InputDevice::trackpad);
    EXPECT_EQ(inputDeviceFromRawValue("Mouse"), InputDevice::mouse);
    EXPECT_EQ(inputDeviceFromRawValue("trackpad"), std::nullopt);
}

TEST(HostAppSet, HoldsEachAppIndependently)
{
    HostAppSet set;
    EXPECT_TRUE(set.empty());
    set.insert(HostApp::afterEffects);
    EXPECT_FALSE(set.contains(HostApp::resolve));
    EXPECT_TRUE(set.contains(HostApp::afterEffects));
    set.insert(HostApp::resolve);
    set.erase(HostApp::afterEffects);
    EXPECT_EQ(set, HostAppSet{HostApp::resolve});
}

} // namespace
